// The level tools: level state capture and restore.
//
// state_capture_vs_memcpy: a restore of one state of the manor fixture and a capture of the
// result, alternating between two states a few moves apart (the hall at the start; the study
// with an item in the panel and the mentor shown), against its floor: copying the same bytes
// twice with memcpy (the capture out of the level, the restore back in).
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/figures.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/node.h"
#include "game/solve/level_state.h"
#include "toolkit/touch_dispatcher.h"

namespace {

using namespace keyhole;

std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(KEYHOLE_CONTENT_DIR).parent_path() / "tests" / "fixtures" / name;
}

void Tap(engine::Engine& engine, const char* nodeName) {
  engine::Node* node = engine.scenes().FindNode(nodeName);
  if (!node) return;
  auto point = toolkit::ScreenPointOf(*node);
  if (!point) return;
  engine.backend().Inject({engine::InputEvent::Type::PointerDown, 0, *point});
  engine.Step();
  engine.backend().Inject({engine::InputEvent::Type::PointerUp, 0, *point});
  for (int i = 0; i < 60; ++i)
    engine.Step();
}

// The manor with a plan and two of its states.
struct ManorStates {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<solve::LevelStatePlan> plan;
  std::string start;
  std::string later;
};

ManorStates MakeManorStates() {
  ManorStates m;
  m.engine =
      std::make_unique<engine::Engine>(bench::HeadlessGameConfig("solve", Fixture("locations")));
  if (!m.engine->scenes().LoadSceneNow("Manor")) return m;
  m.engine->Step();
  m.engine->Step();
  m.plan = std::make_unique<solve::LevelStatePlan>(*m.engine);
  m.plan->Capture(m.start);
  Tap(*m.engine, "Painting");
  Tap(*m.engine, "Key");
  Tap(*m.engine, "LeftButton");
  Tap(*m.engine, "RightButton");
  m.plan->Capture(m.later);
  return m;
}

void BM_StateCaptureRestore(benchmark::State& state) {
  ManorStates m = MakeManorStates();
  if (!m.plan || m.start == m.later) {
    state.SkipWithError("the manor states could not be made");
    return;
  }
  // The solver's step: the level is known to hold the state last captured.
  std::string captured = m.later;
  bool toStart = true;
  for (auto _ : state) {
    m.plan->Restore(toStart ? m.start : m.later, &captured);
    m.plan->Capture(captured);
    benchmark::DoNotOptimize(captured.data());
    toStart = !toStart;
  }
  state.counters["bytes"] = static_cast<double>(m.start.size());
  state.counters["entries"] = static_cast<double>(m.plan->EntryCount());
}
BENCHMARK(BM_StateCaptureRestore)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_StateMemcpy(benchmark::State& state) {
  ManorStates m = MakeManorStates();
  if (!m.plan) {
    state.SkipWithError("the manor states could not be made");
    return;
  }
  // The same bytes: out of the level into a state, and a state back into the level.
  std::string level = m.start;
  std::string captured(m.start.size(), '\0');
  bool toStart = true;
  for (auto _ : state) {
    const std::string& from = toStart ? m.start : m.later;
    std::memcpy(level.data(), from.data(), std::min(from.size(), level.size()));
    benchmark::ClobberMemory();
    std::memcpy(captured.data(), level.data(), level.size());
    benchmark::DoNotOptimize(captured.data());
    toStart = !toStart;
  }
}
BENCHMARK(BM_StateMemcpy)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  double capture = collector.Median("BM_StateCaptureRestore");
  double copy = collector.Median("BM_StateMemcpy");
  keyhole::bench::PrintFigure("state_capture_restore", capture, "us", "none");
  keyhole::bench::PrintFigure("state_memcpy", copy, "us", "none");
  keyhole::bench::PrintFigure("state_capture_vs_memcpy", copy > 0 ? capture / copy : 0, "ratio",
                              "20");
  return 0;
}
