// The cost of one idle frame of a scene with 10,000 nodes, 2,000 of whose components have an
// Update, next to a plain loop of virtual calls over the same 2,000 component objects (the
// floor: the same objects at the same addresses, without the engine around them).
#include <memory>
#include <vector>

#include "bench/figures.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace {

using namespace keyhole::engine;

constexpr int kNodes = 10000;
constexpr int kUpdaters = 2000;

class Ticker final : public Component {
 public:
  void Update() override { ++ticks; }
  long ticks = 0;
};

class Idle final : public Component {};

EngineConfig BenchConfig() {
  EngineConfig config;
  config.backend = "headless";
  config.width = 320;
  config.height = 240;
  config.renderFrames = false;
  config.installPlugins = false;
  config.dataDir = std::filesystem::temp_directory_path() / "keyhole-bench";
  return config;
}

// 100 roots with 99 descendants each, nested ten deep; every fifth node carries a Ticker (2,000
// in all), the others an idle component.
void AddComponentFor(Node* node, int index) {
  if (index % (kNodes / kUpdaters) == 0) {
    node->AddComponent<Ticker>();
  } else {
    node->AddComponent<Idle>();
  }
}

void BuildScene(Scene& scene) {
  int made = 0;
  while (made < kNodes) {
    Node* parent = scene.CreateNode("Root");
    AddComponentFor(parent, made++);
    for (int i = 0; i < 99 && made < kNodes; ++i) {
      Node* child = parent->CreateChild("Child");
      AddComponentFor(child, made++);
      if (i % 10 == 9) parent = child;
    }
  }
}

void BM_EngineIdleFrame(benchmark::State& state) {
  Engine engine(BenchConfig());
  BuildScene(*engine.scenes().activeScene());
  engine.Step();
  for (auto _ : state)
    engine.Step();
}
BENCHMARK(BM_EngineIdleFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_EmptyEngineFrame(benchmark::State& state) {
  Engine engine(BenchConfig());
  engine.Step();
  for (auto _ : state)
    engine.Step();
}
BENCHMARK(BM_EmptyEngineFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_VirtualCallFloor(benchmark::State& state) {
  Engine engine(BenchConfig());
  BuildScene(*engine.scenes().activeScene());
  std::vector<Component*> objects;
  for (Ticker* ticker : engine.scenes().FindObjectsOfType<Ticker>())
    objects.push_back(ticker);
  if (objects.size() != kUpdaters) state.SkipWithError("wrong number of updaters");
  for (auto _ : state) {
    for (Component* object : objects)
      object->Update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VirtualCallFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  double frame = collector.Median("BM_EngineIdleFrame");
  double floor = collector.Median("BM_VirtualCallFloor");
  keyhole::bench::PrintFigure("engine_idle_frame", frame, "us", "none");
  keyhole::bench::PrintFigure("engine_empty_frame", collector.Median("BM_EmptyEngineFrame"), "us",
                              "none");
  keyhole::bench::PrintFigure("engine_idle_frame_floor", floor, "us", "none");
  keyhole::bench::PrintFigure("engine_idle_frame_vs_floor", floor > 0 ? frame / floor : 0, "ratio",
                              "2");
  return 0;
}
