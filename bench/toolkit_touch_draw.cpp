// The toolkit's two hot paths: a tap hit-tested against 10,000 colliders (next to the floor, a
// plain loop of ray-box tests over the same boxes packed in an array), and one drawn frame of
// 2,000 visible sprites on the headless renderer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "bench/figures.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "toolkit/collider_fit.h"
#include "toolkit/panel.h"
#include "toolkit/renderer.h"
#include "toolkit/root.h"
#include "toolkit/sprite.h"
#include "toolkit/touch_dispatcher.h"

namespace {

using keyhole::engine::Engine;
using keyhole::engine::EngineConfig;
using keyhole::engine::Node;
namespace toolkit = keyhole::toolkit;

constexpr int kColliders = 10000;
constexpr int kSprites = 2000;

EngineConfig BenchConfig() {
  EngineConfig config;
  config.backend = "headless";
  config.width = 1280;
  config.height = 720;
  config.contentDir = KEYHOLE_CONTENT_DIR;
  return config;
}

// A UI root with one event camera; returns the node widgets go under.
Node* BuildInterface(Engine& engine) {
  engine.scenes().RegisterBuilder("Bench", [](keyhole::engine::Scene& scene) {
    toolkit::InterfaceRoot ui = toolkit::CreateInterfaceRoot(scene);
    ui.cameraNode->CreateChild("Panel")->AddComponent<toolkit::Panel>();
  });
  engine.scenes().LoadSceneNow("Bench");
  return engine.scenes().FindNode("Panel");
}

// n sprites in a grid over the screen (world (0, 0) is its centre), each `size` units square.
void AddSprites(Node& parent, int n, int columns, float size, bool colliders) {
  int rows = (n + columns - 1) / columns;
  glm::vec2 step(1200.0f / columns, 680.0f / rows);
  for (int i = 0; i < n; ++i) {
    Node* node = parent.CreateChild("Item");
    glm::vec2 at =
        glm::vec2(-600.0f, -340.0f) + step * glm::vec2(i % columns + 0.5f, i / columns + 0.5f);
    node->transform().SetLocalPosition({at, 0.0f});
    auto* sprite = node->AddComponent<toolkit::Sprite>();
    sprite->spriteName = "key";
    sprite->SetDimensions(static_cast<int>(size), static_cast<int>(size));
    sprite->depth = i % 7;
    if (colliders) toolkit::AddWidgetCollider(*node);
  }
}

// Tap points spread over the screen, each landing on some box.
std::vector<glm::vec2> TapPoints() {
  std::vector<glm::vec2> points;
  for (int i = 0; i < 64; ++i)
    points.push_back({40.0f + (i * 197) % 1200, 20.0f + (i * 131) % 680});
  return points;
}

void BM_TapHitTest(benchmark::State& state) {
  Engine engine(BenchConfig());
  AddSprites(*BuildInterface(engine), kColliders, 125, 12.0f, true);
  engine.Step();
  if (engine.physics().colliderCount() != kColliders) state.SkipWithError("colliders missing");
  auto points = TapPoints();
  size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    auto hit = toolkit::TouchDispatcher::Get().Raycast(points[i++ % points.size()]);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  if (hits == 0) state.SkipWithError("no tap hit anything");
}
BENCHMARK(BM_TapHitTest)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The same tap when something moved since the last cast (a tween, a drag): the raycast first
// refreshes its packed world boxes.
void BM_TapAfterAMove(benchmark::State& state) {
  Engine engine(BenchConfig());
  Node* panel = BuildInterface(engine);
  AddSprites(*panel, kColliders, 125, 12.0f, true);
  engine.Step();
  Node* mover = panel->child(0);
  auto points = TapPoints();
  size_t i = 0;
  for (auto _ : state) {
    mover->transform().SetLocalPosition({static_cast<float>(i % 2), 0.0f, 0.0f});
    auto hit = toolkit::TouchDispatcher::Get().Raycast(points[i++ % points.size()]);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_TapAfterAMove)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The floor: the same boxes as world-space min/max pairs in one array, one slab test each
// (the engine's), keeping the nearest hit.
struct PackedBox {
  glm::vec3 lo, hi;
};

void BM_TapFloor(benchmark::State& state) {
  Engine engine(BenchConfig());
  AddSprites(*BuildInterface(engine), kColliders, 125, 12.0f, true);
  engine.Step();
  std::vector<PackedBox> boxes;
  for (auto* box : engine.scenes().FindObjectsOfType<keyhole::engine::BoxCollider>()) {
    glm::vec3 c = box->node().transform().TransformPoint(box->center());
    glm::vec3 half = box->size() * 0.5f;
    boxes.push_back({c - half, c + half});
  }
  keyhole::engine::Camera* camera = keyhole::engine::Camera::main();
  auto points = TapPoints();
  size_t i = 0;
  for (auto _ : state) {
    keyhole::engine::Ray ray = camera->ScreenPointToRay(points[i++ % points.size()]);
    float best = std::numeric_limits<float>::infinity();
    int bestIndex = -1;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (auto t = keyhole::engine::Physics::SlabTest(boxes[b].lo, boxes[b].hi, ray, 2000.0f);
          t && *t < best) {
        best = *t;
        bestIndex = static_cast<int>(b);
      }
    }
    benchmark::DoNotOptimize(bestIndex);
  }
}
BENCHMARK(BM_TapFloor)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_Draw2000Sprites(benchmark::State& state) {
  Engine engine(BenchConfig());
  AddSprites(*BuildInterface(engine), kSprites, 50, 24.0f, false);
  engine.Step();
  if (toolkit::CollectDrawList(*keyhole::engine::Camera::main()).size() != kSprites) {
    state.SkipWithError("sprites not visible");
  }
  for (auto _ : state) {
    engine.canvas().Clear(engine.clearColor);
    toolkit::DrawWidgets(engine.canvas());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Draw2000Sprites)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  double tap = collector.Median("BM_TapHitTest");
  double floor = collector.Median("BM_TapFloor");
  keyhole::bench::PrintFigure("tap_hit_test_10000", tap, "us", "none");
  keyhole::bench::PrintFigure("tap_hit_test_floor", floor, "us", "none");
  keyhole::bench::PrintFigure("tap_hit_test_after_a_move", collector.Median("BM_TapAfterAMove"),
                              "us", "none");
  keyhole::bench::PrintFigure("tap_hit_test_vs_floor", floor > 0 ? tap / floor : 0, "ratio", "3");
  keyhole::bench::PrintFigure("draw_2000_sprites", collector.Median("BM_Draw2000Sprites"), "ms",
                              "none");
  return 0;
}
