// Location switches and the idle frame of a level with locations.
//
// location_switch_vs_floor: a switch among 50 game locations with 4 LeaveLocation operations
// each (every switch to a room hides all 50, so all 200 operations fire), against the floor of
// the same work done directly: 50 active-flag toggles and 200 calls of the same actions.
//
// fixture_idle_frame_vs_floor: an idle frame of the manor fixture level (rooms, popup, buttons,
// mentor; frame logic only, no drawing) against its floor: the same level in the same engine with
// the location, navigation and mentor components taken away.
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/figures.h"
#include "engine/engine.h"
#include "game/locations/location.h"
#include "game/locations/location_manager.h"
#include "game/locations/location_navigation.h"
#include "game/logic/gameplay_action.h"
#include "game/mentor/mentor_controller.h"
#include "game/mentor/mentor_widgets.h"

namespace {

using namespace keyhole;

constexpr int kLocations = 50;
constexpr int kOperationsEach = 4;

engine::EngineConfig BenchConfig(std::filesystem::path content = KEYHOLE_CONTENT_DIR) {
  return bench::HeadlessGameConfig("locations", std::move(content));
}

// The cheapest honest action: it counts its runs.
class CountAction final : public GameplayAction {
 public:
  bool Invoke() override {
    ++runs;
    return true;
  }
  long runs = 0;
};

struct SwitchLevel {
  std::vector<GameLocation*> locations;
  std::vector<CountAction*> actions;
};

SwitchLevel BuildSwitchLevel(engine::Scene& scene) {
  SwitchLevel level;
  for (int i = 0; i < kLocations; ++i) {
    engine::Node* node = scene.CreateNode("Room" + std::to_string(i));
    auto* location = node->AddComponent<GameLocation>();
    for (int k = 0; k < kOperationsEach; ++k) {
      auto* action = static_cast<CountAction*>(scene.AddAsset(std::make_unique<CountAction>()));
      LocationOperation op;
      op.locationEvent = LocationEvent::LeaveLocation;
      op.locationAction = action;
      location->mutableOperations().push_back(op);
      level.actions.push_back(action);
    }
    level.locations.push_back(location);
  }
  return level;
}

void BM_LocationSwitch(benchmark::State& state) {
  engine::Engine engine(BenchConfig());
  SwitchLevel level = BuildSwitchLevel(*engine.scenes().activeScene());
  LocationManager* manager = LocationManager::Instance();
  int target = 0;
  for (auto _ : state) {
    manager->SwitchToLocation(level.locations[static_cast<size_t>(target)]);
    target = (target + 1) % 2;
  }
  if (level.actions.front()->runs == 0) state.SkipWithError("no operation ran");
}
BENCHMARK(BM_LocationSwitch)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_LocationSwitchFloor(benchmark::State& state) {
  engine::Engine engine(BenchConfig());
  SwitchLevel level = BuildSwitchLevel(*engine.scenes().activeScene());
  std::vector<engine::Node*> nodes;
  for (GameLocation* location : level.locations)
    nodes.push_back(&location->node());
  for (auto _ : state) {
    for (engine::Node* node : nodes)
      node->SetActive(!node->activeSelf());
    for (CountAction* action : level.actions)
      action->Invoke();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LocationSwitchFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

std::filesystem::path FixtureContent() {
  return std::filesystem::path(KEYHOLE_CONTENT_DIR).parent_path() / "tests" / "fixtures" /
         "locations";
}

void BM_FixtureIdleFrame(benchmark::State& state) {
  engine::Engine engine(BenchConfig(FixtureContent()));
  if (!engine.scenes().LoadSceneNow("Manor")) state.SkipWithError("the fixture did not load");
  for (int i = 0; i < 3; ++i)
    engine.Step();
  for (auto _ : state)
    engine.Step();
}
BENCHMARK(BM_FixtureIdleFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The floor: the same level with the components of the locations, navigation and mentor taken
// away, so what remains (the toolkit's root, widgets, colliders, gameplay objects, the game's
// managers) costs the same in both.
bool IsLocationsOrMentorPart(const engine::Component* c) {
  return dynamic_cast<const Location*>(c) || dynamic_cast<const LocationManager*>(c) ||
         dynamic_cast<const LocationTransitionController*>(c) ||
         dynamic_cast<const UIChangeLocationButtonController*>(c) ||
         dynamic_cast<const MentorController*>(c) ||
         dynamic_cast<const MentorLeftRightController*>(c) ||
         dynamic_cast<const MentorContinueButton*>(c) ||
         dynamic_cast<const MentorContinueLabel*>(c) || dynamic_cast<const MentorLockScreen*>(c) ||
         dynamic_cast<const MentorHiderController*>(c) || dynamic_cast<const MentorImageType*>(c);
}

void BM_IdleFrameFloor(benchmark::State& state) {
  engine::Engine engine(BenchConfig(FixtureContent()));
  if (!engine.scenes().LoadSceneNow("Manor")) state.SkipWithError("the fixture did not load");
  for (int i = 0; i < 3; ++i)
    engine.Step();
  std::vector<engine::Component*> parts;
  for (engine::Scene* scene : engine.scenes().loadedScenes()) {
    scene->VisitNodes(true, [&](const engine::Node& node) {
      for (const auto& component : node.components()) {
        if (IsLocationsOrMentorPart(component.get())) parts.push_back(component.get());
      }
      return true;
    });
  }
  if (parts.empty()) state.SkipWithError("nothing to take away");
  for (engine::Component* part : parts)
    engine::Destroy(part);
  for (int i = 0; i < 3; ++i)
    engine.Step();
  for (auto _ : state)
    engine.Step();
}
BENCHMARK(BM_IdleFrameFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  double swap = collector.Median("BM_LocationSwitch");
  double swapFloor = collector.Median("BM_LocationSwitchFloor");
  double idle = collector.Median("BM_FixtureIdleFrame");
  double idleFloor = collector.Median("BM_IdleFrameFloor");
  keyhole::bench::PrintFigure("location_switch", swap, "us", "none");
  keyhole::bench::PrintFigure("location_switch_floor", swapFloor, "us", "none");
  keyhole::bench::PrintFigure("location_switch_vs_floor", swapFloor > 0 ? swap / swapFloor : 0,
                              "ratio", "2");
  keyhole::bench::PrintFigure("fixture_idle_frame", idle, "us", "none");
  keyhole::bench::PrintFigure("fixture_idle_frame_floor", idleFloor, "us", "none");
  keyhole::bench::PrintFigure("fixture_idle_frame_vs_floor", idleFloor > 0 ? idle / idleFloor : 0,
                              "ratio", "1.1");
  return 0;
}
