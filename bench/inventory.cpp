// Item flights.
//
// flights_vs_floor: a frame with 100 movers in flight against the floor of the same frame with
// 100 direct position writes (what any mover must do at least).
//
// panel_flights_vs_idle: a frame of the manor fixture level (its inventory panel included) with
// six items in flight under the panel, against the floor of the same level's idle frame with the
// same six nodes moved by direct position writes. The idle frame alone does less than the work
// measured: it moves nothing, and a headless frame that draws nothing is so short (about 0.15 us)
// that six position writes of nodes under a parent (each one inverts the parent's matrix) take
// longer than the whole allowance. It is printed on its own line (panel_idle_frame) to follow.
//
// flight_frame_allocations: heap allocations per frame while the six flights are in the air
// (none: a steady frame of flights must not allocate).
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "engine/engine.h"
#include "engine/transform.h"
#include "game/inventory/move_helper.h"

#include "tests/support/counting_new.h"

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

// The floor's work per frame: every node to a new position.
void WritePositions(const std::vector<engine::Node*>& nodes, float& x) {
  x += 0.001f;
  for (engine::Node* node : nodes)
    node->transform().SetPosition({x, x, 0.0f});
  benchmark::ClobberMemory();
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
    WritePositions(nodes, x);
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

enum class PanelWork { Idle, Writes, Flights };

// The manor level after its start, with six nodes under its inventory panel that fly, are
// written to, or stay where they are.
void PanelFrame(benchmark::State& state, PanelWork work) {
  engine::Engine engine(BenchConfig(FixtureContent()));
  if (!engine.scenes().LoadSceneNow("Manor")) state.SkipWithError("the fixture did not load");
  engine::Node* panel = engine.scenes().FindNode("InventoryPanel");
  if (!panel) state.SkipWithError("the fixture has no inventory panel");
  std::vector<engine::Node*> nodes;
  for (int i = 0; panel && i < kPanelFlights; ++i) {
    nodes.push_back(panel->CreateChild("Flyer" + std::to_string(i)));
  }
  if (work == PanelWork::Flights) StartFlights(nodes);
  for (int i = 0; i < 3; ++i)
    engine.Step();
  float x = 0.0f;
  for (auto _ : state) {
    engine.Step();
    if (work == PanelWork::Writes) WritePositions(nodes, x);
  }
}

void BM_PanelFlights(benchmark::State& state) {
  PanelFrame(state, PanelWork::Flights);
}
BENCHMARK(BM_PanelFlights)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_PanelWritesFloor(benchmark::State& state) {
  PanelFrame(state, PanelWork::Writes);
}
BENCHMARK(BM_PanelWritesFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_PanelIdle(benchmark::State& state) {
  PanelFrame(state, PanelWork::Idle);
}
BENCHMARK(BM_PanelIdle)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Heap allocations per frame over `frames` frames of the manor level with six flights in the air.
double FlightFrameAllocations(int frames) {
  engine::Engine engine(BenchConfig(FixtureContent()));
  if (!engine.scenes().LoadSceneNow("Manor")) return -1.0;
  engine::Node* panel = engine.scenes().FindNode("InventoryPanel");
  if (!panel) return -1.0;
  std::vector<engine::Node*> nodes;
  for (int i = 0; i < kPanelFlights; ++i)
    nodes.push_back(panel->CreateChild("Flyer" + std::to_string(i)));
  StartFlights(nodes);
  for (int i = 0; i < 5; ++i)
    engine.Step();
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < frames; ++i)
    engine.Step();
  gCounting = false;
  return static_cast<double>(gAllocations.load()) / frames;
}

}  // namespace

int main(int argc, char** argv) {
  // The flights and their floors run in turns, so that a change of the machine's load meets
  // both alike.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(count, args.data(), collector);
  double flights = collector.Median("BM_Flights");
  double floor = collector.Median("BM_FlightsFloor");
  double panel = collector.Median("BM_PanelFlights");
  double panelFloor = collector.Median("BM_PanelWritesFloor");
  double idle = collector.Median("BM_PanelIdle");
  double allocations = FlightFrameAllocations(100);
  keyhole::bench::PrintFigure("flights", flights, "us", "none");
  keyhole::bench::PrintFigure("flights_floor", floor, "us", "none");
  keyhole::bench::PrintFigure("flights_vs_floor", floor > 0 ? flights / floor : 0, "ratio", "1.5");
  keyhole::bench::PrintFigure("panel_flights", panel, "us", "none");
  keyhole::bench::PrintFigure("panel_writes_floor", panelFloor, "us", "none");
  keyhole::bench::PrintFigure("panel_idle_frame", idle, "us", "none");
  keyhole::bench::PrintFigure("panel_flights_vs_idle", panelFloor > 0 ? panel / panelFloor : 0,
                              "ratio", "1.1");
  keyhole::bench::PrintFigure("flight_frame_allocations", allocations, "count", "0");
  return 0;
}
