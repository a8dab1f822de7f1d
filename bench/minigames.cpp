// The minigame mechanics per step.
//
// grid_drag_step_vs_floor: one drag step of a sliding piece among 10,000 obstacle colliders
// (layer 8, a lattice of 100 x 100, 150 units apart). The piece moves diagonally back and forth
// between two obstacles of its row and is stopped by the one ahead on every other step: each step
// casts its 18 rays, and on those steps the 9 horizontal ones hit. The floor is the same 18 rays
// cast straight through the engine's physics (its collider grid: the cheapest cast there is), the
// nearest hit per edge taken, and the piece's transform written.
//
// rule_drag_step_vs_floor: the same drag step (among four obstacles) on a piece that a position
// rule of 25 blocks watches, against the step with no rule. The dragged piece's block passes at
// both places the piece takes, and the last of the other blocks never passes, so every step
// reads all 25 positions (four listed positions each, the matching one last) whatever the order
// the rule reads its blocks in, and reports a loss.
//
// look_at_vs_floor: 100 look-at needles aimed at a target that moves 3 degrees around them per
// frame (every needle turns), against 100 atan2 calls plus angle writes on plain nodes that
// write only when the whole degree changes, as the needles do. A still frame must raise no
// rotation events (the benchmark fails otherwise).
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "game/minigames/drag_component.h"
#include "game/minigames/turn_components.h"
#include "game/minigames/win_rule.h"
#include "game/scene/gameplay_object.h"

namespace {

using namespace keyhole;
using engine::Node;

constexpr int kObstacleLayer = 8;
constexpr float kPitch = 150.0f;
constexpr float kObstacleSize = 20.0f;
constexpr float kPieceSize = 100.0f;
// The piece stands between the obstacles at (0, 0) and (150, 0); a finger step of 20 on both
// axes takes it from x 70 to 90 (stopped flush by the obstacle ahead) and back, and from y 0 to
// 20 and back.
constexpr glm::vec3 kPieceStart{75.0f, 0.0f, 0.0f};
constexpr glm::vec3 kFingerStep{20.0f, 20.0f, 0.0f};

engine::EngineConfig BenchConfig() {
  return bench::HeadlessGameConfig("minigames", KEYHOLE_CONTENT_DIR);
}

void AddObstacle(engine::Scene& scene, glm::vec2 at) {
  Node* node = scene.CreateNode("Obstacle");
  node->SetLayer(kObstacleLayer);
  node->transform().SetLocalPosition({at.x, at.y, 0.0f});
  node->AddComponent<engine::BoxCollider>()->SetSize({kObstacleSize, kObstacleSize, 1.0f});
}

// 100 x 100 obstacles, or the four around the piece.
void AddObstacles(engine::Scene& scene, bool field) {
  if (!field) {
    for (glm::vec2 at :
         {glm::vec2(0, 0), glm::vec2(kPitch, 0), glm::vec2(0, kPitch), glm::vec2(kPitch, kPitch)})
      AddObstacle(scene, at);
    return;
  }
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x)
      AddObstacle(scene, {(x - 50) * kPitch, (y - 50) * kPitch});
  }
}

// The piece, on the interface layer so that no cast can hit it.
Node* AddPiece(engine::Scene& scene, bool dragged) {
  Node* node = scene.CreateNode("Piece");
  node->SetLayer(engine::Layers::kUI);
  node->transform().SetLocalPosition(kPieceStart);
  node->AddComponent<engine::BoxCollider>()->SetSize({kPieceSize, kPieceSize, 1.0f});
  node->AddComponent<GameplayObject>();
  if (dragged) node->AddComponent<DragComponent>();
  return node;
}

// Drag steps back and forth; the first call only fixes the finger's start.
void DragSteps(benchmark::State& state, DragComponent& drag, Node& piece) {
  drag.DragTo(glm::vec3(0.0f));
  bool out = true;
  for (auto _ : state) {
    drag.DragTo(out ? kFingerStep : glm::vec3(0.0f));
    out = !out;
  }
  if (drag.RaysLastStep() != 18) state.SkipWithError("a step did not cast 18 rays");
  float x = piece.transform().position().x;
  if (x != 70.0f && x != 90.0f) state.SkipWithError("the obstacles did not stop the piece");
}

void BM_GridDragStep(benchmark::State& state) {
  engine::Engine engine(BenchConfig());
  engine::Scene& scene = *engine.scenes().activeScene();
  AddObstacles(scene, true);
  Node* piece = AddPiece(scene, true);
  engine.Step();
  DragSteps(state, *piece->GetComponent<DragComponent>(), *piece);
}
BENCHMARK(BM_GridDragStep)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The free distance from the piece's edge along one axis: the same 9 rays as the component's
// edge test, cast by the engine's physics.
float EdgeFloor(engine::Physics& physics, glm::vec3 from, int axis, float sign, float reach) {
  const float inset = 10.0f;
  const float half = kPieceSize * 0.5f;
  const float step = kPieceSize / 8.0f;
  int across = 1 - axis;
  glm::vec3 direction(0.0f);
  direction[axis] = sign;
  float best = std::numeric_limits<float>::infinity();
  for (int i = 0; i <= 8; ++i) {
    glm::vec3 origin = from;
    origin[axis] += sign * (half - inset);
    origin[across] += 0.98f * (step * static_cast<float>(i) - half);
    auto hit = physics.Raycast(engine::Ray{origin, direction}, inset + reach, 1u << kObstacleLayer);
    if (hit && hit->distance < best) best = hit->distance;
  }
  return std::isfinite(best) ? std::max(best - inset, 0.0f) : -1.0f;
}

void BM_GridDragStepFloor(benchmark::State& state) {
  engine::Engine engine(BenchConfig());
  engine::Scene& scene = *engine.scenes().activeScene();
  AddObstacles(scene, true);
  Node* piece = AddPiece(scene, false);
  engine.Step();
  engine::Physics& physics = engine::physics();
  engine::Transform& transform = piece->transform();
  bool out = true;
  for (auto _ : state) {
    glm::vec3 delta = out ? kFingerStep : -kFingerStep;
    out = !out;
    glm::vec3 from = transform.position();
    glm::vec3 target = from + delta;
    for (int axis = 0; axis < 2; ++axis) {
      float sign = delta[axis] > 0.0f ? 1.0f : -1.0f;
      float reach = std::abs(delta[axis] * (axis == 0 ? 1.1f : 1.0f));
      float free = EdgeFloor(physics, from, axis, sign, reach);
      if (free >= 0.0f) target[axis] = from[axis] + sign * free;
    }
    transform.SetPosition(target);
  }
  float x = transform.position().x;
  if (x != 70.0f && x != 90.0f) state.SkipWithError("the obstacles did not stop the piece");
}
BENCHMARK(BM_GridDragStepFloor)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

constexpr int kRuleBlocks = 25;

void RuleDragStep(benchmark::State& state, bool watched) {
  engine::Engine engine(BenchConfig());
  engine::Scene& scene = *engine.scenes().activeScene();
  AddObstacles(scene, false);
  Node* piece = AddPiece(scene, true);
  auto* rule = static_cast<PositionRule*>(scene.AddAsset(std::make_unique<PositionRule>()));
  for (int i = 0; i < kRuleBlocks - 1; ++i) {
    Node* other = scene.CreateNode("Still");
    other->transform().SetLocalPosition({-2000.0f - 30.0f * i, 500.0f, 0.0f});
    PositionBlock block;
    block.gameplayObject = other->AddComponent<GameplayObject>();
    bool fails = i == kRuleBlocks - 2;
    block.positions = {{1, 1}, {2, 2}, {3, 3}, {fails ? 4 : -2000 - 30 * i, 500}};
    rule->PositionBlocks.push_back(block);
  }
  // The two places of the piece: (90, 20) out, (70, 0) back.
  PositionBlock dragged;
  dragged.gameplayObject = piece->GetComponent<GameplayObject>();
  dragged.positions = {{1, 1}, {2, 2}, {90, 20}, {70, 0}};
  rule->PositionBlocks.push_back(dragged);
  long reports = 0;
  rule->CheckWinCompleted.Subscribe([&](WinRule*, const CheckWinArgs& e) {
    if (!e.IsWin) ++reports;
  });
  engine.Step();
  if (watched) rule->StartCheck();
  DragSteps(state, *piece->GetComponent<DragComponent>(), *piece);
  if (watched && reports == 0) state.SkipWithError("the rule was never judged");
  if (!rule->PositionBlocks.back().Passes()) state.SkipWithError("the piece left its places");
}

void BM_RuleDragStep(benchmark::State& state) {
  RuleDragStep(state, true);
}
BENCHMARK(BM_RuleDragStep)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_RuleDragStepFloor(benchmark::State& state) {
  RuleDragStep(state, false);
}
BENCHMARK(BM_RuleDragStepFloor)
    ->Unit(benchmark::kNanosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

constexpr int kNeedles = 100;

struct NeedleField {
  Node* target = nullptr;
  std::vector<Node*> needles;
  float angle = 0.0f;
  // The target 3 degrees further around the field, far enough that every needle turns.
  void MoveTarget() {
    angle += 3.0f / 57.29578f;
    target->transform().SetLocalPosition({5000.0f * std::cos(angle), 5000.0f * std::sin(angle), 0});
  }
};

NeedleField BuildNeedles(engine::Scene& scene, bool lookAt) {
  NeedleField field;
  field.target = scene.CreateNode("Target");
  for (int i = 0; i < kNeedles; ++i) {
    Node* node = scene.CreateNode("Needle");
    node->transform().SetLocalPosition({(i % 10) * 40.0f, (i / 10) * 40.0f, 0.0f});
    if (lookAt) {
      node->AddComponent<GameplayObject>();
      node->AddComponent<LookAtComponent>()->rotateTarget = field.target;
    }
    field.needles.push_back(node);
  }
  field.MoveTarget();
  return field;
}

void BM_LookAt(benchmark::State& state) {
  engine::Engine engine(BenchConfig());
  NeedleField field = BuildNeedles(*engine.scenes().activeScene(), true);
  engine.Step();
  std::vector<LookAtComponent*> needles;
  long changes = 0;
  for (Node* node : field.needles) {
    needles.push_back(node->GetComponent<LookAtComponent>());
    node->GetComponent<GameplayObject>()->RotationChanged.Subscribe(
        [&](GameplayObject*, const RotationChangedArgs&) { ++changes; });
  }
  for (auto _ : state) {
    field.MoveTarget();
    for (LookAtComponent* needle : needles)
      needle->Update();
  }
  if (changes == 0) state.SkipWithError("no needle turned");
  changes = 0;
  for (int still = 0; still < 2; ++still) {
    for (LookAtComponent* needle : needles)
      needle->Update();
  }
  if (changes != 0) state.SkipWithError("a still scene raised rotation events");
}
BENCHMARK(BM_LookAt)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LookAtFloor(benchmark::State& state) {
  engine::Engine engine(BenchConfig());
  NeedleField field = BuildNeedles(*engine.scenes().activeScene(), false);
  engine.Step();
  std::vector<int> written(field.needles.size(), 0);
  for (auto _ : state) {
    field.MoveTarget();
    glm::vec3 target = field.target->transform().position();
    for (size_t i = 0; i < field.needles.size(); ++i) {
      engine::Transform& t = field.needles[i]->transform();
      glm::vec3 v = target - t.position();
      int degrees = static_cast<int>(std::trunc(std::atan2(v.y, v.x) * 57.29578f - 90.0f));
      if (degrees == written[i]) continue;
      written[i] = degrees;
      t.SetLocalEulerAngles({0.0f, 0.0f, static_cast<float>(degrees)});
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LookAtFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // The steps and their floors run in turns, so that a change of the machine's load meets both
  // alike.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(count, args.data(), collector);
  auto ratio = [&](const char* name, const char* floor) {
    double f = collector.Median(floor);
    return f > 0 ? collector.Median(name) / f : 0.0;
  };
  keyhole::bench::PrintFigure("grid_drag_step", collector.Median("BM_GridDragStep"), "ns", "none");
  keyhole::bench::PrintFigure("grid_drag_step_floor", collector.Median("BM_GridDragStepFloor"),
                              "ns", "none");
  keyhole::bench::PrintFigure("grid_drag_step_vs_floor",
                              ratio("BM_GridDragStep", "BM_GridDragStepFloor"), "ratio", "2");
  keyhole::bench::PrintFigure("rule_drag_step", collector.Median("BM_RuleDragStep"), "ns", "none");
  keyhole::bench::PrintFigure("rule_drag_step_vs_floor",
                              ratio("BM_RuleDragStep", "BM_RuleDragStepFloor"), "ratio", "1.3");
  keyhole::bench::PrintFigure("look_at_100", collector.Median("BM_LookAt"), "us", "none");
  keyhole::bench::PrintFigure("look_at_vs_floor", ratio("BM_LookAt", "BM_LookAtFloor"), "ratio",
                              "1.5");
  return 0;
}
