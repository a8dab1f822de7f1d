// Scene objects per frame and per tap.
//
// An idle frame, drawing on (headless), of a level with 1,000 gameplay objects (sprite, collider,
// gameplay object; one in ten with an animation player that is not playing, so the per-frame
// animation checks run), next to the same level without the gameplay objects plus the per-frame
// work they must do: none, since a gameplay object has no Update and draws nothing of its own
// (an earlier floor gave every object an empty Update that the measured objects do not have, so
// the floor cost more than the frame it was the floor of). Also the cost of one tap's handler
// on an object with 50 operations.
//
// And loading a 10,000-item scene file of gameplay objects (sprite, collider, gameplay object with
// one operation) through the scene manager, going live, against the same file without the
// gameplay objects.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "engine/animation.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "game/logic/gameplay_action.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/ids/unique_goid_manager.h"
#include "toolkit/sprite.h"

namespace {

using namespace keyhole;
using engine::Node;

constexpr int kObjects = 1000;
constexpr int kOperations = 50;

class CountingAction final : public GameplayAction {
 public:
  bool Invoke() override {
    ++runs;
    return true;
  }
  long runs = 0;
};

engine::EngineConfig BenchConfig() {
  engine::EngineConfig config;
  config.backend = "headless";
  config.width = 1280;
  config.height = 720;
  config.renderFrames = false;
  config.dataDir = std::filesystem::temp_directory_path() / "keyhole-bench";
  return config;
}

// Ten rooms of 100 objects each.
template <class Make>
void BuildLevel(engine::Scene& scene, Make make) {
  for (int room = 0; room < kObjects / 100; ++room) {
    Node* roomNode = scene.CreateNode("Room");
    for (int i = 0; i < 100; ++i) {
      Node* node = roomNode->CreateChild("Object");
      node->SetLayer(engine::Layers::kUI);
      node->transform().SetLocalPosition({i * 10.0f - 500.0f, room * 60.0f - 300.0f, 0.0f});
      auto* sprite = node->AddComponent<toolkit::Sprite>();
      sprite->SetSpriteName("white");
      sprite->SetSize(8, 8);
      node->AddComponent<engine::BoxCollider>()->SetSize({8, 8, 1});
      if (i % 10 == 0) node->AddComponent<engine::ClipPlayer>()->autoPlay = false;  // idle
      make(*node);
    }
  }
}

// A drawn frame of the level, under a camera.
engine::EngineConfig DrawnConfig() {
  engine::EngineConfig config = BenchConfig();
  config.renderFrames = true;
  config.contentDir = KEYHOLE_CONTENT_DIR;
  return config;
}

void AddCamera(engine::Scene& scene) {
  scene.CreateNode("Camera")->AddComponent<engine::Camera>();
}

void BM_IdleFrameGameplayObjects(benchmark::State& state) {
  engine::Engine engine(DrawnConfig());
  AddCamera(*engine.scenes().activeScene());
  BuildLevel(*engine.scenes().activeScene(),
             [](Node& node) { node.AddComponent<GameplayObject>(); });
  engine.Step();
  for (auto _ : state)
    engine.Step();
}
BENCHMARK(BM_IdleFrameGameplayObjects)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_IdleFrameHonestFloor(benchmark::State& state) {
  engine::Engine engine(DrawnConfig());
  AddCamera(*engine.scenes().activeScene());
  BuildLevel(*engine.scenes().activeScene(), [](Node&) {});
  engine.Step();
  for (auto _ : state)
    engine.Step();
}
BENCHMARK(BM_IdleFrameHonestFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_TapFiftyOperations(benchmark::State& state) {
  engine::Engine engine(BenchConfig());
  engine::Scene& scene = *engine.scenes().activeScene();
  BuildLevel(scene, [](Node& node) { node.AddComponent<GameplayObject>(); });
  Node* node = scene.CreateNode("Tapped");
  node->AddComponent<toolkit::Sprite>();
  auto* object = node->AddComponent<GameplayObject>();
  auto* action = static_cast<CountingAction*>(scene.AddAsset(std::make_unique<CountingAction>()));
  for (int i = 0; i < kOperations; ++i) {
    GameplayOperation op;
    op.gameEvent = i % 2 == 0 ? GameplayEvent::SimpleClick : GameplayEvent::AnyClick;
    op.gameAction = action;
    object->mutableOperations().push_back(op);
  }
  engine.Step();
  object->OnClick();  // the first tap; later taps are the steady case
  for (auto _ : state)
    object->OnClick();
  if (action->runs < kOperations) state.SkipWithError("the operations did not run");
}
BENCHMARK(BM_TapFiftyOperations)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

constexpr int kSceneItems = 10000;

// 100 rooms of 100 items; with `gameplay`, each item is a gameplay object with one operation
// (all running one trace action).
std::string GenerateItems(bool gameplay) {
  std::string out = "{\"nodes\":[";
  for (int room = 0; room < kSceneItems / 100; ++room) {
    if (room) out += ",\n";
    out += "{\"name\":\"Room" + std::to_string(room) + "\",\"children\":[";
    for (int i = 0; i < 100; ++i) {
      int item = room * 100 + i;
      if (i) out += ",";
      out += "{\"id\":\"i" + std::to_string(item) +
             "\",\"layer\":\"UI\",\"transform\":{\"position\":[" + std::to_string(i * 10 - 500) +
             "," + std::to_string(room * 6 - 300) +
             ",0]},\"components\":[{\"type\":\"Sprite\",\"fields\":{\"spriteName\":\"white\","
             "\"width\":8,\"height\":8}},{\"type\":\"BoxCollider\",\"fields\":{\"size\":[8,8,1]}}";
      if (gameplay) {
        out +=
            ",{\"type\":\"GameplayObject\",\"fields\":{\"operationsList\":[{\"gameEvent\":"
            "\"SimpleClick\",\"gameAction\":\"look\"}]}}";
      }
      out += "]}";
    }
    out += "]}";
  }
  out +=
      "],\"assets\":[{\"id\":\"look\",\"type\":\"TraceAction\",\"fields\":{\"Message\":"
      "\"A look\"}}]}";
  return out;
}

struct SceneFiles {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("keyhole-bench-items-" + std::to_string(getpid()));
  SceneFiles() {
    std::filesystem::create_directories(folder / "Scenes");
    std::ofstream(folder / "Scenes" / "Gameplay.json", std::ios::binary) << GenerateItems(true);
    std::ofstream(folder / "Scenes" / "Plain.json", std::ios::binary) << GenerateItems(false);
  }
  ~SceneFiles() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// Loads the scene and goes live; the previous scene is torn down outside the timing.
void LoadItems(benchmark::State& state, const char* scene) {
  SceneFiles files;
  engine::EngineConfig config = BenchConfig();
  config.contentDir = files.folder;
  engine::Engine engine(config);
  engine.scenes().RegisterBuilder("Empty", [](engine::Scene&) {});
  for (auto _ : state) {
    if (!engine.scenes().LoadSceneNow(scene)) {
      state.SkipWithError("the scene did not load");
      break;
    }
    state.PauseTiming();
    engine.scenes().LoadSceneNow("Empty");
    state.ResumeTiming();
  }
}

void BM_LoadGameplayItems(benchmark::State& state) {
  LoadItems(state, "Gameplay");
}
BENCHMARK(BM_LoadGameplayItems)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_LoadPlainItems(benchmark::State& state) {
  LoadItems(state, "Plain");
}
BENCHMARK(BM_LoadPlainItems)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  double objects = collector.Median("BM_IdleFrameGameplayObjects");
  double floor = collector.Median("BM_IdleFrameHonestFloor");
  keyhole::bench::PrintFigure("idle_frame_1000_objects", objects, "us", "none");
  keyhole::bench::PrintFigure("idle_frame_1000_honest_floor", floor, "us", "none");
  keyhole::bench::PrintFigure("idle_frame_1000_objects_vs_honest_floor",
                              floor > 0 ? objects / floor : 0, "ratio", "1.5");
  keyhole::bench::PrintFigure("tap_50_operations", collector.Median("BM_TapFiftyOperations"), "us",
                              "none");
  double gameplay = collector.Median("BM_LoadGameplayItems");
  double plain = collector.Median("BM_LoadPlainItems");
  keyhole::bench::PrintFigure("gameplay_scene_load", gameplay, "ms", "none");
  keyhole::bench::PrintFigure("plain_scene_load", plain, "ms", "none");
  keyhole::bench::PrintFigure("gameplay_scene_load_vs_plain", plain > 0 ? gameplay / plain : 0,
                              "ratio", "2");
  return 0;
}
