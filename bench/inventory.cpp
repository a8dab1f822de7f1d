// Item flights.
//
// flights_vs_floor: a frame with 100 movers in flight against the floor of the same frame with
// 100 direct position writes (what any mover must do at least).
//
// panel_flights_vs_idle: a frame of the manor fixture level (its inventory panel included) with
// six items in flight, against the idle frame of the same level.
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/figures.h"
#include "engine/engine.h"
#include "engine/transform.h"
#include "game/inventory/move_helper.h"

namespace {

using namespace keyhole;

constexpr int kFlights = 100;
constexpr int kPanelFlights = 6;
// Long enough that no flight lands while it is measured.
constexpr float kNeverLands = 1.0e9f;

// The default content is the game's own folder; the panel benchmarks pass the fixture folder
// instead. Both kinds share one data folder, named after "inventory".
engine::EngineConfig BenchConfig(std::filesystem::path content = KEYHOLE_CONTENT_DIR) {
  return bench::HeadlessGameConfig("inventory", std::move(content));
}

std::vector<engine::Node*> MakeNodes(engine::Scene& scene, int count) {
  std::vector<engine::Node*> nodes;
  for (int i = 0; i < count; ++i)
    nodes.push_back(scene.CreateNode("Item" + std::to_string(i)));
  return nodes;
}

void StartFlights(const std::vector<engine::Node*>& nodes) {
  for (engine::Node* node : nodes) {
    node->AddComponent<MoveHelper>()->StartMoveAnimation({0, 0, 0}, {500, 300, 0}, kNeverLands,
                                                         nullptr);
  }
}

void BM_Flights(benchmark::State& state) {
  engine::Engine engine(BenchConfig());
  auto nodes = MakeNodes(*engine.scenes().activeScene(), kFlights);
  StartFlights(nodes);
  // One untimed frame keeps one-time work after adding the movers out of the measurement.
  engine.Step();
  for (auto _ : state)
    engine.Step();
  // Flights start at x = 0 and head for x = 500, so a first node still at 0 means its mover never
  // ran, and the timing is rejected.
  if (nodes.front()->transform().position().x <= 0.0f) state.SkipWithError("nothing flew");
}
// The unit must agree with the "us" printed in main, and the repetitions supply the median
// aggregate that the collector picks up.
BENCHMARK(BM_Flights)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_FlightsFloor(benchmark::State& state) {
  engine::Engine engine(BenchConfig());
  auto nodes = MakeNodes(*engine.scenes().activeScene(), kFlights);
  float x = 0.0f;
  for (auto _ : state) {
    engine.Step();
    // Moving x a little each frame makes the writes carry changing positions; ClobberMemory then
    // keeps the compiler from treating them as dead stores.
    x += 0.001f;
    for (engine::Node* node : nodes)
      node->transform().SetPosition({x, x, 0.0f});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlightsFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

std::filesystem::path FixtureContent() {
  // A content folder of /repo/content gives /repo/tests/fixtures/locations. A trailing slash would
  // make parent_path strip only the slash.
  return std::filesystem::path(KEYHOLE_CONTENT_DIR).parent_path() / "tests" / "fixtures" /
         "locations";
}

// The manor level after its start; with `flights`, six items fly across the panel.
void PanelFrame(benchmark::State& state, bool flights) {
  engine::Engine engine(BenchConfig(FixtureContent()));
  // SkipWithError marks the run as failed but does not return, so the setup below still executes
  // and has to cope with a null panel.
  if (!engine.scenes().LoadSceneNow("Manor")) state.SkipWithError("the fixture did not load");
  engine::Node* panel = engine.scenes().FindNode("InventoryPanel");
  if (!panel) state.SkipWithError("the fixture has no inventory panel");
  std::vector<engine::Node*> nodes;
  for (int i = 0; panel && i < kPanelFlights; ++i) {
    // The six nodes are created in the idle case too, so the two benchmarks differ only in the
    // movers.
    nodes.push_back(panel->CreateChild("Flyer" + std::to_string(i)));
  }
  if (flights) StartFlights(nodes);
  for (int i = 0; i < 3; ++i)
    engine.Step();
  for (auto _ : state)
    engine.Step();
}

void BM_PanelFlights(benchmark::State& state) {
  PanelFrame(state, true);
}
BENCHMARK(BM_PanelFlights)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_PanelIdle(benchmark::State& state) {
  PanelFrame(state, false);
}
BENCHMARK(BM_PanelIdle)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  keyhole::bench::MedianCollector collector;
  // This has to run before the medians are read. Each lookup name must match its benchmark
  // function exactly, since an unknown name yields 0.
  keyhole::bench::RunAll(argc, argv, collector);
  double flights = collector.Median("BM_Flights");
  double floor = collector.Median("BM_FlightsFloor");
  double panel = collector.Median("BM_PanelFlights");
  double idle = collector.Median("BM_PanelIdle");
  keyhole::bench::PrintFigure("flights", flights, "us", "none");
  keyhole::bench::PrintFigure("flights_floor", floor, "us", "none");
  // Medians of 30 and 24 us give 1.25; a floor of 0, as when its median is missing, prints 0
  // instead of dividing by zero.
  keyhole::bench::PrintFigure("flights_vs_floor", floor > 0 ? flights / floor : 0, "ratio", "1.5");
  keyhole::bench::PrintFigure("panel_flights", panel, "us", "none");
  keyhole::bench::PrintFigure("panel_idle_frame", idle, "us", "none");
  keyhole::bench::PrintFigure("panel_flights_vs_idle", idle > 0 ? panel / idle : 0, "ratio", "1.1");
  return 0;
}
