// The toolkit's hot paths: a tap hit-tested against 10,000 colliders (next to two floors: a plain
// loop of ray-box tests over the same boxes packed in an array, and a plain uniform grid of them
// written here), a tap right after 100 of them moved, a frame of two fingers dragging 100 pieces
// (next to a plain loop moving the same nodes), and one drawn frame of 2,000 visible sprites on
// the headless renderer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "bench/figures.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "toolkit/collider_fit.h"
#include "toolkit/panel.h"
#include "toolkit/renderer.h"
#include "toolkit/root.h"
#include "toolkit/sprite.h"
#include "toolkit/touch_dispatcher.h"
#include "toolkit/touch_events.h"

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
    sprite->SetSpriteName("key");
    sprite->SetSize(static_cast<int>(size), static_cast<int>(size));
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

// The physics world's nearest hit for the same taps (the dispatcher's cast without the widget
// ordering on top), to set beside the grid floor.
void BM_TapPhysicsRaycast(benchmark::State& state) {
  Engine engine(BenchConfig());
  AddSprites(*BuildInterface(engine), kColliders, 125, 12.0f, true);
  engine.Step();
  keyhole::engine::Camera* camera = keyhole::engine::Camera::main();
  float reach = camera->farClipPlane - camera->nearClipPlane;
  auto points = TapPoints();
  size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    keyhole::engine::Ray ray = camera->ScreenPointToRay(points[i++ % points.size()]);
    auto hit = engine.physics().Raycast(ray, reach);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
  }
  if (hits == 0) state.SkipWithError("no tap hit anything");
}
BENCHMARK(BM_TapPhysicsRaycast)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The grid floor: the same world boxes in a plain uniform grid (cells as large as a box, each
// cell a list of box indices), the cell under the tap looked up and its boxes slab-tested.
void BM_TapGridFloor(benchmark::State& state) {
  Engine engine(BenchConfig());
  AddSprites(*BuildInterface(engine), kColliders, 125, 12.0f, true);
  engine.Step();
  std::vector<PackedBox> boxes;
  for (auto* box : engine.scenes().FindObjectsOfType<keyhole::engine::BoxCollider>()) {
    glm::vec3 c = box->node().transform().TransformPoint(box->center());
    glm::vec3 half = box->size() * 0.5f;
    boxes.push_back({c - half, c + half});
  }
  const glm::vec2 origin(-610.0f, -350.0f);
  const float cell = 12.0f;
  const int nx = 102, ny = 59;  // covers [-610, 614] x [-350, 358]
  std::vector<std::vector<int>> cells(nx * ny);
  auto cellOf = [&](float v, float o, int n) {
    return std::clamp(static_cast<int>(std::floor((v - o) / cell)), 0, n - 1);
  };
  for (size_t b = 0; b < boxes.size(); ++b) {
    for (int y = cellOf(boxes[b].lo.y, origin.y, ny); y <= cellOf(boxes[b].hi.y, origin.y, ny);
         ++y) {
      for (int x = cellOf(boxes[b].lo.x, origin.x, nx); x <= cellOf(boxes[b].hi.x, origin.x, nx);
           ++x)
        cells[y * nx + x].push_back(static_cast<int>(b));
    }
  }
  keyhole::engine::Camera* camera = keyhole::engine::Camera::main();
  auto points = TapPoints();
  size_t i = 0;
  for (auto _ : state) {
    keyhole::engine::Ray ray = camera->ScreenPointToRay(points[i++ % points.size()]);
    const std::vector<int>& candidates =
        cells[cellOf(ray.origin.y, origin.y, ny) * nx + cellOf(ray.origin.x, origin.x, nx)];
    float best = std::numeric_limits<float>::infinity();
    int bestIndex = -1;
    for (int b : candidates) {
      if (auto t = keyhole::engine::Physics::SlabTest(boxes[b].lo, boxes[b].hi, ray, 2000.0f);
          t && *t < best) {
        best = *t;
        bestIndex = b;
      }
    }
    benchmark::DoNotOptimize(bestIndex);
  }
}
BENCHMARK(BM_TapGridFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// One tap (the dispatcher's hit test) timed alone, in the frame after `moved` colliders moved
// (the frame files them again, as every frame does) or in a still scene.
void TapInTheNextFrame(benchmark::State& state, int moved) {
  EngineConfig config = BenchConfig();
  config.renderFrames = false;
  Engine engine(config);
  Node* panel = BuildInterface(engine);
  AddSprites(*panel, kColliders, 125, 12.0f, true);
  engine.Step();
  auto points = TapPoints();
  size_t i = 0;
  for (auto _ : state) {
    for (int m = 0; m < moved; ++m) {
      Node* node = panel->child(static_cast<size_t>(m) * 97 % kColliders);
      glm::vec3 at = node->transform().localPosition();
      node->transform().SetLocalPosition(at + glm::vec3(i % 2 ? 3.0f : -3.0f, 0.0f, 0.0f));
    }
    engine.Step();
    auto start = std::chrono::steady_clock::now();
    auto hit = toolkit::TouchDispatcher::Get().Raycast(points[i++ % points.size()]);
    auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(hit);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}

void BM_TapAfter100Moved(benchmark::State& state) {
  TapInTheNextFrame(state, 100);
}
BENCHMARK(BM_TapAfter100Moved)
    ->UseManualTime()
    ->Iterations(1000)  // a frame runs between taps: time-based iteration counts would run long
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_TapInAStillScene(benchmark::State& state) {
  TapInTheNextFrame(state, 0);
}
BENCHMARK(BM_TapInAStillScene)
    ->UseManualTime()
    ->Iterations(1000)  // a frame runs between taps: time-based iteration counts would run long
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// What filing 100 moved colliders again costs the frame: 100 moves and the physics world's sync,
// next to the same 100 moves alone.
void MoveHundred(benchmark::State& state, bool sync) {
  Engine engine(BenchConfig());
  Node* panel = BuildInterface(engine);
  AddSprites(*panel, kColliders, 125, 12.0f, true);
  engine.Step();
  size_t i = 0;
  for (auto _ : state) {
    for (int m = 0; m < 100; ++m) {
      Node* node = panel->child(static_cast<size_t>(m) * 97 % kColliders);
      glm::vec3 at = node->transform().localPosition();
      node->transform().SetLocalPosition(at + glm::vec3(i % 2 ? 3.0f : -3.0f, 0.0f, 0.0f));
      // The matrix the sync would compute, computed here too: the difference is the filing.
      benchmark::DoNotOptimize(node->transform().localToWorldMatrix());
    }
    ++i;
    if (sync) engine.physics().Sync();
  }
}
void BM_Move100AndFile(benchmark::State& state) {
  MoveHundred(state, true);
}
BENCHMARK(BM_Move100AndFile)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
void BM_Move100(benchmark::State& state) {
  MoveHundred(state, false);
}
BENCHMARK(BM_Move100)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// A row of pieces that move together with the finger dragging any one of them (the finger's own
// record gives its camera and position).
class RowDrag final : public keyhole::engine::Component, public toolkit::TouchHandler {
 public:
  std::vector<Node*>* row = nullptr;
  void OnDrag(glm::vec2 delta) override {
    const toolkit::TouchState* touch = toolkit::TouchDispatcher::Get().currentTouch();
    keyhole::engine::Camera* camera = touch->camera.get();
    glm::vec3 now = camera->ScreenToWorldPoint({touch->position, 0.0f});
    glm::vec3 before = camera->ScreenToWorldPoint({touch->position - delta, 0.0f});
    glm::vec3 step(glm::vec2(now - before), 0.0f);
    for (Node* piece : *row)
      piece->transform().SetLocalPosition(piece->transform().localPosition() + step);
  }
};

constexpr int kPieces = 100;

// 100 draggable pieces in two rows of 50 (a row follows the finger on any of its pieces).
struct DragScene {
  std::vector<Node*> rows[2];
};

void BuildDragScene(Engine& engine, DragScene& scene) {
  Node* panel = BuildInterface(engine);
  for (int i = 0; i < kPieces; ++i) {
    int row = i / (kPieces / 2);
    Node* node = panel->CreateChild("Piece");
    node->transform().SetLocalPosition({-500.0f + 20.0f * (i % 50), row ? -150.0f : 150.0f, 0});
    auto* sprite = node->AddComponent<toolkit::Sprite>();
    sprite->SetSpriteName("key");
    sprite->SetSize(16, 16);
    toolkit::AddWidgetCollider(*node);
    node->AddComponent<RowDrag>()->row = &scene.rows[row];
    scene.rows[row].push_back(node);
  }
}

// One frame (drawing off) in which two fingers each drag a row: input, the dispatcher's two hit
// tests and drag notifications, 100 pieces moved, their colliders filed again.
void BM_TwoFingerDragFrame(benchmark::State& state) {
  EngineConfig config = BenchConfig();
  config.renderFrames = false;
  Engine engine(config);
  DragScene scene;
  BuildDragScene(engine, scene);
  engine.Step();
  auto screenOf = [](Node* node) { return *toolkit::ScreenPointOf(*node); };
  glm::vec2 finger[2] = {screenOf(scene.rows[0][10]), screenOf(scene.rows[1][30])};
  for (int f = 0; f < 2; ++f)
    engine.backend().Inject({keyhole::engine::InputEvent::Type::PointerDown, f, finger[f]});
  engine.Step();
  // A first move beyond the drag threshold starts both drags (and moves the rows all of it).
  for (int f = 0; f < 2; ++f) {
    finger[f] += glm::vec2(0.0f, 20.0f);
    engine.backend().Inject({keyhole::engine::InputEvent::Type::PointerMove, f, finger[f]});
  }
  engine.Step();
  size_t i = 0;
  for (auto _ : state) {
    // Back and forth, so the rows stay on screen under their fingers.
    float dx = i % 40 < 20 ? 2.0f : -2.0f;
    float dy = i % 2 ? -1.0f : 1.0f;
    ++i;
    for (int f = 0; f < 2; ++f) {
      finger[f] += f ? -glm::vec2(dx, dy) : glm::vec2(dx, dy);
      engine.backend().Inject({keyhole::engine::InputEvent::Type::PointerMove, f, finger[f]});
    }
    engine.Step();
  }
  for (int f = 0; f < 2; ++f) {
    Node* held = scene.rows[f][f ? 30 : 10];
    if (glm::length(screenOf(held) - finger[f]) > 1.0f) {
      state.SkipWithError("a row did not follow its finger");
    }
  }
}
BENCHMARK(BM_TwoFingerDragFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The floor: a plain loop moving the same 100 nodes by a step, each one's world position then
// brought up to date (as anything that draws or hit-tests it needs).
void BM_Move100PiecesFloor(benchmark::State& state) {
  EngineConfig config = BenchConfig();
  config.renderFrames = false;
  Engine engine(config);
  DragScene scene;
  BuildDragScene(engine, scene);
  engine.Step();
  size_t i = 0;
  for (auto _ : state) {
    glm::vec3 step(i++ % 40 < 20 ? 2.0f : -2.0f, 0.0f, 0.0f);
    for (int row = 0; row < 2; ++row) {
      for (Node* piece : scene.rows[row]) {
        piece->transform().SetLocalPosition(piece->transform().localPosition() +
                                            (row ? -step : step));
        benchmark::DoNotOptimize(piece->transform().position());
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Move100PiecesFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_Draw2000Sprites(benchmark::State& state) {
  Engine engine(BenchConfig());
  AddSprites(*BuildInterface(engine), kSprites, 50, 24.0f, false);
  engine.Step();
  if (toolkit::CollectDrawList(*keyhole::engine::Camera::main()).size() != kSprites) {
    state.SkipWithError("sprites not visible");
  }
  keyhole::engine::DrawList list;
  keyhole::engine::Canvas canvas;
  for (auto _ : state) {
    list.Begin(engine.screenWidth(), engine.screenHeight(), engine.clearColor);
    toolkit::DrawWidgets(list);
    canvas.Draw(list);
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
  double physicsTap = collector.Median("BM_TapPhysicsRaycast");
  double grid = collector.Median("BM_TapGridFloor");
  keyhole::bench::PrintFigure("tap_hit_test_grid_floor", grid, "us", "none");
  keyhole::bench::PrintFigure("tap_hit_test_vs_grid", grid > 0 ? physicsTap / grid : 0, "ratio",
                              "2");
  double afterMove = collector.Median("BM_TapAfter100Moved");
  double still = collector.Median("BM_TapInAStillScene");
  keyhole::bench::PrintFigure("tap_after_move_vs_still", still > 0 ? afterMove / still : 0, "ratio",
                              "2");
  double filing = collector.Median("BM_Move100AndFile") - collector.Median("BM_Move100");
  keyhole::bench::PrintFigure("collider_refile_per_move", filing * 1000.0 / 100.0, "ns", "none");
  double drag = collector.Median("BM_TwoFingerDragFrame");
  double moveFloor = collector.Median("BM_Move100PiecesFloor");
  keyhole::bench::PrintFigure("two_finger_drag_vs_floor", moveFloor > 0 ? drag / moveFloor : 0,
                              "ratio", "3");
  return 0;
}
