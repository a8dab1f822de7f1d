#include "game/solve/solver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "engine/camera.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "game/core/level_helper.h"
#include "game/inventory/inventory.h"
#include "game/inventory/inventory_object.h"
#include "game/inventory/move_helper.h"
#include "game/locations/location.h"
#include "game/locations/location_manager.h"
#include "game/logic/operations.h"
#include "game/minigames/drag_component.h"
#include "game/minigames/minigame.h"
#include "game/minigames/node_drag.h"
#include "game/minigames/sequence.h"
#include "game/minigames/turn_components.h"
#include "game/minigames/win_rule.h"
#include "game/scene/gameplay_object.h"
#include "game/solve/level_state.h"
#include "game/solve/minigame_solver.h"
#include "game/ui/alert.h"
#include "game/ui/gameplay_panel.h"
#include "game/ui/menus.h"
#include "game/ui/rate_menus.h"
#include "toolkit/event_camera.h"
#include "toolkit/sprite.h"  // blackout.h (through alert.h) reads its Sprite refs inline
#include "toolkit/touch_dispatcher.h"
#include "toolkit/touch_events.h"

namespace keyhole::solve {

namespace {

constexpr int kDragSteps = 8;
// A state's key ends with the goal lines seen (4 bytes) and the exit flag.
constexpr size_t kKeyTail = sizeof(uint32_t) + 1;
constexpr float kRotateMinRadius = 5.0f;
// Below this a track piece's momentum moves it no more (NodeDragComponent::LateUpdate).
constexpr float kRestingMomentum = 0.0001f;
// How near the edge of the screen a drag may take the finger.
constexpr float kEdgeMargin = 2.0f;

std::string NodePath(const engine::Node& node) {
  std::string path = node.name();
  for (const engine::Node* n = node.parent(); n; n = n->parent())
    path = n->name() + "/" + path;
  return path;
}

// The in-level menus, their button bar and alerts are not moves of the level.
bool InMenus(const engine::Node& node) {
  for (const engine::Node* n = &node; n; n = n->parent()) {
    if (n->GetComponent<InGameMenuController>() || n->GetComponent<UIGamePlayPanelController>() ||
        n->GetComponent<AlertUIController>() || n->GetComponent<RateMenuController>() ||
        n->GetComponent<MoreGamesMenuController>())
      return true;
  }
  return false;
}

bool Tappable(const engine::Node& node) {
  if (!node.GetComponent<engine::BoxCollider>()) return false;
  for (const auto& component : node.components()) {
    if (engine::CachedCast<toolkit::TouchHandler>(component.get())) return true;
  }
  return false;
}

// The screen point of a world point through the camera that sees the node's layer.
std::optional<glm::vec2> ScreenOf(const engine::Node& node, glm::vec3 world) {
  toolkit::EventCamera* camera = toolkit::TouchDispatcher::Get().FindCameraForLayer(node.layer());
  if (!camera || !camera->sceneCamera()) return std::nullopt;
  return glm::vec2(camera->sceneCamera()->WorldToScreenPoint(world));
}

const char* EventName(GameplayEvent event) {
  switch (event) {
    case GameplayEvent::SimpleClick:
      return "SimpleClick";
    case GameplayEvent::FirstClick:
      return "FirstClick";
    case GameplayEvent::NotFirstClick:
      return "NotFirstClick";
    case GameplayEvent::ClickWithGameplayObject:
      return "ClickWithGameplayObject";
    case GameplayEvent::ClickWithInventoryObject:
      return "ClickWithInventoryObject";
    case GameplayEvent::AnyClick:
      return "AnyClick";
  }
  return "?";
}

const char* EventName(LocationEvent event) {
  return event == LocationEvent::EnterLocation ? "EnterLocation" : "LeaveLocation";
}

const char* EventName(MinigameEvent event) {
  switch (event) {
    case MinigameEvent::RunMiniGame:
      return "RunMiniGame";
    case MinigameEvent::RunMiniGameFirstTime:
      return "RunMiniGameFirstTime";
    case MinigameEvent::RunMiniGameNotFirstTime:
      return "RunMiniGameNotFirstTime";
    case MinigameEvent::WinMinigame:
      return "WinMinigame";
    case MinigameEvent::LeaveMinigame:
      return "LeaveMinigame";
  }
  return "?";
}

std::string ActionName(const GameplayAction* action) {
  if (!action) return "(no action)";
  return action->GetName().empty() ? action->ClassName() : action->GetName();
}

}  // namespace

LevelSolver::LevelSolver(engine::Engine& engine, SolveOptions options)
    : engine_(engine), options_(std::move(options)) {
  // Installed before the level loads, so its start-up runs count too.
  engine_.State<LevelExitWatch>().onExit = [this](const std::string&) { exitReached_ = true; };
  engine_.State<OperationRunWatch>().onRun =
      [this](const void* list, const GameplayAction& action) { ran_.emplace(list, &action); };
  if (!options_.goals.empty()) goalLog_ = std::make_unique<engine::LogCapture>(engine_);
}

LevelSolver::~LevelSolver() {
  if (Inventory* inventory = inventory_.get()) inventory->AddedObject.Unsubscribe(addedToken_);
  if (auto* watch = engine_.FindState<LevelExitWatch>()) watch->onExit = nullptr;
  if (auto* watch = engine_.FindState<OperationRunWatch>()) watch->onRun = nullptr;
}

// --- Setting up -----------------------------------------------------------------------------

void LevelSolver::Prepare() {
  if (prepared_) return;
  prepared_ = true;
  engine_.MakeCurrent();
  WakeAll();
  engine_.Step();  // the Starts that waking queued for nodes that are asleep again fall away
  plan_ = std::make_unique<LevelStatePlan>(engine_);
  CollectContent();
  if (Inventory* inventory = Inventory::CachedInstance()) {
    for (InventoryObject* item : inventory->AddedInventoryObjects())
      taken_.insert(item);
    inventory_ = inventory;
    addedToken_ =
        inventory->AddedObject.Subscribe([this](InventoryObject* item) { taken_.insert(item); });
  }
  // The level's first frames: it rests before the search starts.
  restMark_ = engine_.routines().lastId();
  Move start;
  Rest(start);
  startRest_ = start.rest;
  restMark_ = engine_.routines().lastId();
}

void LevelSolver::CollectContent() {
  engine::Scene* scene = engine_.scenes().activeScene();
  if (!scene) return;
  scene->VisitNodes(true, [&](const engine::Node& node) {
    if (!InMenus(node) && Tappable(node)) {
      Candidate candidate;
      candidate.node = &node;
      if (node.GetComponent<GameplayObject>() && node.GetComponent<RotateComponent>())
        candidate.rotateStep = DialStep(node);
      candidates_.push_back(candidate);
    }
    if (auto* minigame = node.GetComponent<Minigame>()) minigames_.emplace_back(minigame);
    if (node.GetComponent<InventoryObject>()) items_.emplace_back(&node);
    if (node.GetComponent<nTransform>()) tracks_.emplace_back(&node);
    std::string path = NodePath(node);
    for (const auto& component : node.components()) {
      if (auto* object = engine::CachedCast<InteractiveObject>(component.get())) {
        for (const GameplayOperation& op : object->OperationsList()) {
          operations_.push_back(
              {&object->mutableOperations(), op.GameAction(),
               path + ": " + EventName(op.GameEvent()) + " " + ActionName(op.GameAction())});
        }
      } else if (auto* location = engine::CachedCast<GameLocation>(component.get())) {
        for (const LocationOperation& op : location->OperationsList()) {
          operations_.push_back({&location->mutableOperations(), op.LocationAction(),
                                 path + ": " + EventName(op.LocationEvent()) + " " +
                                     ActionName(op.LocationAction())});
        }
      } else if (auto* minigame = engine::CachedCast<Minigame>(component.get())) {
        for (const MinigameOperation& op : minigame->OperationsList()) {
          operations_.push_back({&minigame->mutableOperations(), op.MinigameAction(),
                                 path + ": " + EventName(op.MinigameEvent()) + " " +
                                     ActionName(op.MinigameAction())});
        }
      }
    }
    return true;
  });
}

// Components wake (Awake) the first time their node is active. A restored state cannot undo a
// wake, so a component first woken in one branch of the search would stay woken in the others
// (a sequence then never shows its first step again). Every node of the level is made active
// for a moment before the search, and the Starts due run then, so everything has woken and
// started by the first state (a track piece in a closed popup locks its track node in Start:
// started on a popup's first opening, it would lock it only on the first path that opens it).
void LevelSolver::WakeAll() {
  engine::Scene* scene = engine_.scenes().activeScene();
  if (!scene) return;
  std::vector<engine::Node*> asleep;
  scene->VisitNodes(true, [&](const engine::Node& node) {
    if (!node.activeSelf()) asleep.push_back(const_cast<engine::Node*>(&node));
    return true;
  });
  for (engine::Node* node : asleep)
    node->SetActive(true);
  engine_.RunStartsNow();
  for (auto it = asleep.rbegin(); it != asleep.rend(); ++it)
    (*it)->SetActive(false);
}

// --- Moves ----------------------------------------------------------------------------------

std::vector<Move> LevelSolver::Moves() {
  std::vector<Move> moves;
  std::set<const engine::Node*> covered;
  if (options_.minigameMacros) AddMacros(moves, covered);
  toolkit::TouchDispatcher& dispatcher = toolkit::TouchDispatcher::Get();
  const auto width = static_cast<float>(engine_.screenWidth());
  const auto height = static_cast<float>(engine_.screenHeight());
  for (const Candidate& candidate : candidates_) {
    engine::Node* node = candidate.node.get();
    if (!node || !node->activeInHierarchy() || covered.count(node)) continue;
    auto* collider = node->GetComponent<engine::BoxCollider>();
    if (!collider || !collider->enabled()) continue;
    std::optional<glm::vec2> point = dispatcher.ScreenPointOf(*node);
    if (!point || point->x < 0 || point->y < 0 || point->x >= width || point->y >= height) continue;
    std::optional<toolkit::TouchHit> hit = dispatcher.Raycast(*point);
    if (!hit || hit->node != node) continue;
    tapped_.insert(node);
    Move tap;
    tap.node = node;
    tap.point = *point;
    moves.push_back(tap);
    // A piece moves only while its minigame runs (after a win its places change nothing).
    Minigame* minigame = node->GetComponentInParent<Minigame>(true);
    if (minigame && minigame->IsStarted() && !minigame->IsWin())
      AddMechanicMoves(candidate, *point, moves);
  }
  if (LocationManager* locations = LocationManager::CachedInstance();
      locations && locations->LocationsStack().size() > 1) {
    Move back;
    back.kind = Move::Kind::Back;
    moves.push_back(back);
  }
  return moves;
}

// A running minigame whose solver knows a solution from where its pieces stand is one move,
// while nothing is held and the first piece of the solution can be touched; its pieces have no
// moves of their own then.
void LevelSolver::AddMacros(std::vector<Move>& out, std::set<const engine::Node*>& covered) {
  toolkit::TouchDispatcher& dispatcher = toolkit::TouchDispatcher::Get();
  // With an item held a tap on a piece is a use of the item, not the piece's own tap: the
  // solution waits until nothing is held (the pieces still have no moves of their own).
  Inventory* inventory = Inventory::CachedInstance();
  const bool holding = inventory && inventory->SelectedObject();
  for (const auto& ref : minigames_) {
    Minigame* minigame = ref.get();
    if (!minigame || !minigame->node().activeInHierarchy() || !minigame->IsStarted() ||
        minigame->IsWin() || failedMacros_.count(minigame))
      continue;
    // The pieces' places, as the key of the solution.
    std::string places;
    for (GameplayObject* object : minigame->GetGameplayObjects()) {
      glm::vec3 at = object->node().transform().localPosition();
      int rotation = object->Rotation();
      bool flags[2] = {object->IsActive(), object->IsVisible()};
      places.append(reinterpret_cast<const char*>(&at), sizeof at);
      places.append(reinterpret_cast<const char*>(&rotation), sizeof rotation);
      places.append(reinterpret_cast<const char*>(flags), sizeof flags);
    }
    for (Sequence* sequence : minigame->node().GetComponentsInChildren<Sequence>(true)) {
      int step[2] = {sequence->CurrentSequenceIndex(), sequence->BehaviourAscending() ? 1 : 0};
      places.append(reinterpret_cast<const char*>(step), sizeof step);
    }
    auto& entry = solved_[{minigame, places}];
    if (!entry) {
      std::optional<MinigameResult> result =
          SolveMinigame(*minigame, options_.maxMinigameConfigurations);
      entry = std::make_shared<MinigameResult>(result ? *result : MinigameResult{});
      if (!result) entry->kind.clear();
    }
    const MinigameResult& result = *entry;
    if (result.kind.empty() || !result.solvable || result.solution.empty()) continue;
    for (engine::Node* piece : result.pieces)
      covered.insert(piece);
    engine::Node* first = result.solution.front().node.get();
    std::optional<glm::vec2> point = first ? dispatcher.ScreenPointOf(*first) : std::nullopt;
    std::optional<toolkit::TouchHit> hit = point ? dispatcher.Raycast(*point) : std::nullopt;
    if (holding || !hit || hit->node != first) continue;
    // Pieces that move together must all be there (a knob still to be fitted is not).
    if (result.kind != "ordered presses" && result.kind != "sequences") {
      bool ready = std::all_of(result.solution.begin(), result.solution.end(), [](const Move& m) {
        engine::Node* n = m.node.get();
        auto* c = n ? n->GetComponent<engine::BoxCollider>() : nullptr;
        return n && n->activeInHierarchy() && c && c->enabled();
      });
      if (!ready) continue;
    }
    Move macro;
    macro.kind = Move::Kind::Macro;
    macro.node = &minigame->node();
    macro.parts = result.solution;
    out.push_back(macro);
    // The pieces' taps are the model's moves: a piece the solution leaves alone (a spare that
    // no block judges) is still tapped in it, and its tap operations count as run.
    for (engine::Node* piece : result.pieces) {
      tapped_.insert(piece);
      auto* object = piece->GetComponent<GameplayObject>();
      if (!object) continue;
      for (const GameplayOperation& op : object->mutableOperations()) {
        GameplayEvent event = op.GameEvent();
        if (event != GameplayEvent::ClickWithGameplayObject &&
            event != GameplayEvent::ClickWithInventoryObject)
          ran_.emplace(&object->mutableOperations(), op.GameAction());
      }
    }
  }
}

void LevelSolver::AddMechanicMoves(const Candidate& candidate, glm::vec2 point,
                                   std::vector<Move>& out) {
  engine::Node* node = candidate.node.get();
  auto drag = [&](Move move) {
    move.kind = Move::Kind::Drag;
    move.node = node;
    move.point = point;
    move.resolve = true;
    out.push_back(move);
  };
  if (auto* slide = node->GetComponent<DragComponent>(); slide && slide->enabled()) {
    for (int direction = 0; direction < 4; ++direction) {
      Move move;
      move.slide = direction;
      drag(move);
    }
  }
  if (auto* dial = node->GetComponent<RotateComponent>();
      dial && dial->enabled() && candidate.rotateStep > 0) {
    std::optional<glm::vec2> pivot = ScreenOf(*node, node->transform().position());
    if (pivot && glm::length(point - *pivot) >= kRotateMinRadius) {
      for (int sign : {1, -1}) {
        Move move;
        move.turn = sign * candidate.rotateStep;
        drag(move);
      }
    }
  }
  if (auto* track = node->GetComponent<NodeDragComponent>(); track && track->enabled()) {
    auto* mover = node->GetComponent<nTransform>();
    if (TrackNode* at = mover ? mover->CurrentTrackNode() : nullptr) {
      for (const auto& related : at->RelatedNodes) {
        TrackNode* next = related.get();
        if (!next || next->State != NodeState::Free) continue;
        Move move;
        move.toward = &next->node();
        drag(move);
      }
    }
  }
}

// --- Playing --------------------------------------------------------------------------------

// Works out where a move's finger goes from the pieces' places now.
void LevelSolver::Resolve(Move& move) const {
  engine::Node* node = move.node.get();
  if (!move.resolve || !node) return;
  if (std::optional<glm::vec2> point = toolkit::TouchDispatcher::Get().ScreenPointOf(*node))
    move.point = *point;
  if (move.kind != Move::Kind::Drag) return;
  if (move.steps <= 0) move.steps = kDragSteps;
  std::optional<glm::vec2> at = ScreenOf(*node, node->transform().position());
  if (move.slide >= 0) {
    // Until something stops the piece, or the finger reaches the edge of the screen.
    const float right = static_cast<float>(engine_.screenWidth()) - kEdgeMargin;
    const float top = static_cast<float>(engine_.screenHeight()) - kEdgeMargin;
    const glm::vec2 directions[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    glm::vec2 to = glm::clamp(move.point + directions[move.slide] * (right + top),
                              glm::vec2(kEdgeMargin), glm::vec2(right, top));
    move.delta = glm::round(to - move.point);
  } else if (move.turn != 0 && at) {
    move.steps = std::max(2 * kDragSteps, std::abs(move.turn) / 5);
    move.delta = TurnDrag(*node, move.point, *at, move.turn, move.steps);
  } else if (engine::Node* toward = move.toward.get(); toward && at) {
    if (auto to = ScreenOf(*node, toward->transform().position()))
      move.delta = glm::round(*to - *at);
  } else if (move.toPoint && at) {
    if (auto to = ScreenOf(*node, move.toWorld))
      move.delta = glm::round(CarryDrag(*to - *at, move.steps));
  }
}

namespace {

float Sign(float x) {
  return x >= 0.0f ? 1.0f : -1.0f;
}

// The angle of v in degrees, -180..180 (as the rotate component reads the finger).
float Degrees(glm::vec2 v) {
  return std::atan2(v.y, v.x) * 57.29578f;
}

}  // namespace

// The drag that turns a dial by `turn` degrees as the rotate component counts it: its angle
// starts once the finger has passed the drag threshold, a step across +-180 counts as nothing,
// and the turn is cut to whole degrees. The end point is found by a few corrections.
glm::vec2 LevelSolver::TurnDrag(const engine::Node& node, glm::vec2 point, glm::vec2 pivot,
                                int turn, int steps) const {
  const float threshold = toolkit::TouchDispatcher::Get().dragStartDistance;
  const auto* dial = node.GetComponent<RotateComponent>();
  const float coef = dial ? dial->rotateCoef : 1.0f;
  const glm::vec2 arm = point - pivot;
  auto dragFor = [&](float degrees) {
    float a = glm::radians(degrees);
    glm::vec2 turned(arm.x * std::cos(a) - arm.y * std::sin(a),
                     arm.x * std::sin(a) + arm.y * std::cos(a));
    return glm::round(turned - arm);
  };
  auto counted = [&](glm::vec2 delta) {
    bool started = false;
    float old = 0.0f, sum = 0.0f;
    for (int i = 1; i <= steps; ++i) {
      glm::vec2 finger = point + delta * (static_cast<float>(i) / static_cast<float>(steps));
      float angle = Degrees(finger - pivot);
      if (!started) {
        if (glm::length(finger - point) > threshold) {
          started = true;
          old = angle;
        }
        continue;
      }
      sum += (angle - old * Sign(old) * Sign(angle)) * coef;
      old = angle;
    }
    return sum;
  };
  const float wanted = static_cast<float>(turn) + (turn > 0 ? 0.5f : -0.5f);
  float degrees = static_cast<float>(turn);
  glm::vec2 best = dragFor(degrees);
  for (int i = 0; i < 12; ++i) {
    float got = counted(best);
    if (std::abs(got - wanted) < 0.25f) break;
    degrees += (wanted - got) / std::max(coef, 0.01f);
    best = dragFor(degrees);
  }
  return best;
}

// A piece follows the finger only from its first drag event on (past the drag threshold): the
// drag that carries it `wanted` pixels.
glm::vec2 LevelSolver::CarryDrag(glm::vec2 wanted, int steps) const {
  const float threshold = toolkit::TouchDispatcher::Get().dragStartDistance;
  glm::vec2 delta = wanted;
  for (int i = 0; i < 8; ++i) {
    int first = 1;
    while (first <= steps &&
           glm::length(delta) * static_cast<float>(first) / static_cast<float>(steps) <= threshold)
      ++first;
    float carried = 1.0f - static_cast<float>(std::min(first, steps)) / static_cast<float>(steps);
    if (carried <= 0.0f) break;
    delta = wanted / carried;
  }
  return delta;
}

void LevelSolver::PlayInput(const Move& move) {
  engine::Backend& backend = engine_.backend();
  using Type = engine::InputEvent::Type;
  switch (move.kind) {
    case Move::Kind::Tap:
      backend.Inject({Type::PointerDown, 0, move.point});
      engine_.Step();
      backend.Inject({Type::PointerUp, 0, move.point});
      engine_.Step();
      return;
    case Move::Kind::Drag: {
      glm::vec2 to = move.point + move.delta;
      backend.Inject({Type::PointerDown, 0, move.point});
      engine_.Step();
      for (int i = 1; i <= move.steps; ++i) {
        float f = static_cast<float>(i) / static_cast<float>(move.steps);
        backend.Inject({Type::PointerMove, 0, move.point + move.delta * f});
        engine_.Step();
      }
      backend.Inject({Type::PointerUp, 0, to});
      engine_.Step();
      return;
    }
    case Move::Kind::Back:
      backend.Inject({Type::KeyDown, 0, {}, engine::KeyCode::Escape});
      engine_.Step();
      backend.Inject({Type::KeyUp, 0, {}, engine::KeyCode::Escape});
      engine_.Step();
      return;
    case Move::Kind::Macro:
      return;
  }
}

// Something moves on its own: an item flying (also to where it already stands), a track piece
// between two nodes or still gliding.
bool LevelSolver::Busy() const {
  for (const auto& ref : items_) {
    const engine::Node* node = ref.get();
    const auto* mover = node ? node->GetComponent<MoveHelper>() : nullptr;
    if (mover && mover->IsFlying()) return true;
  }
  for (const auto& ref : tracks_) {
    const engine::Node* node = ref.get();
    if (!node || !node->activeInHierarchy()) continue;
    const auto* piece = node->GetComponent<nTransform>();
    const auto* drag = node->GetComponent<NodeDragComponent>();
    if ((piece && piece->State() == nTransformState::Transit) ||
        (drag && glm::length(drag->Momentum()) >= kRestingMomentum))
      return true;
  }
  return false;
}

// Whether a delayed call of the level made since it first came to rest is still to be made. The
// calls pending then stay (the level's own timers at rest); those of objects kept across loads
// are the program's (a service's polling timer), not the level's. Which calls are pending is not
// part of a state: a call left pending when a state is captured would run in whatever state
// comes next (a panel's packing 0.1 s after a removal, in another state's cells).
bool LevelSolver::LevelCallsPending() const {
  const engine::Scene* persistent = &engine_.scenes().persistentScene();
  return engine_.routines().HasPendingCallSince(
      restMark_, [persistent](const engine::Object* owner) {
        const engine::Node* node = dynamic_cast<const engine::Node*>(owner);
        if (const auto* component = dynamic_cast<const engine::Component*>(owner))
          node = &component->node();
        return !node || node->scene() != persistent;
      });
}

// At rest: nothing waits for the end of a frame, no delayed call of the level is due, nothing
// moves on its own.
bool LevelSolver::Settled() const {
  return !engine_.HasFrameWorkPending() && !LevelCallsPending() && !Busy();
}

void LevelSolver::Rest(Move& move) {
  int frames = 0;
  while (!Settled()) {
    if (frames >= options_.maxRestFrames) {
      ++restless_;
      break;
    }
    engine_.Step();
    ++frames;
  }
  move.rest = frames;
  if (!plan_) return;
  plan_->Capture(current_);
  if (options_.checkRest) {
    // The state must hold over the next frame too.
    engine_.Step();
    plan_->Capture(rest_[0]);
    if (rest_[0] != current_) {
      ++restless_;
      current_ = rest_[0];
    }
  }
}

void LevelSolver::Play(Move& move) {
  ++played_;
  if (move.kind == Move::Kind::Macro) {
    for (Move& part : move.parts) {
      Play(part);
    }
    move.rest = 0;
    auto* minigame = move.node ? move.node->GetComponent<Minigame>() : nullptr;
    if (minigame && !minigame->IsWin()) {
      // The model's solution did not win in the game: from now on its pieces' own moves.
      if (failedMacros_.insert(minigame).second) ++macroFailures_;
    }
    return;
  }
  Resolve(move);
  PlayInput(move);
  Rest(move);
}

// --- The search -----------------------------------------------------------------------------

LevelReport LevelSolver::Solve() {
  Prepare();
  LevelReport report;
  report.startRest = startRest_;
  const uint32_t allGoals =
      options_.goals.empty() ? 0 : static_cast<uint32_t>((1ull << options_.goals.size()) - 1);

  // A state's key: its bytes, the goal lines seen on its path, whether the exit ran.
  auto key = [](std::string bytes, uint32_t mask, bool exit) {
    bytes.append(reinterpret_cast<const char*>(&mask), sizeof mask);
    bytes.push_back(exit ? 1 : 0);
    return bytes;
  };
  // States with the same future (in the plan's canonical form) are one; each keeps the bytes
  // of the path that found it first, so every path of the search plays back as it was found.
  auto remember = [this](std::string state, const std::string& canonicalKey, uint32_t index) {
    states_.push_back(std::move(state));
    if (plan_->HasCanonicalForms()) {
      keys_.push_back(canonicalKey);
      visited_.emplace(keys_.back(), index);
    } else {
      visited_.emplace(states_.back(), index);
    }
  };
  std::string canonical;
  plan_->Capture(current_);
  plan_->Canonical(current_, canonical);
  info_.emplace_back();
  children_.emplace_back();
  remember(key(current_, 0, false), key(canonical, 0, false), 0);

  size_t next = 0;
  for (; next < states_.size(); ++next) {
    if (info_[next].goal) continue;
    if (states_.size() >= options_.maxStates) break;
    std::string_view parent = Bytes(next);
    uint32_t parentMask = 0;
    std::memcpy(&parentMask, states_[next].data() + parent.size(), sizeof parentMask);
    plan_->Restore(parent, &current_);
    current_.assign(parent);
    std::vector<Move> moves = Moves();
    if (tried_.size() <= next) tried_.resize(next + 1, 0);
    tried_[next] = static_cast<uint32_t>(moves.size());
    for (Move& move : moves) {
      if (current_ != parent) {
        plan_->Restore(parent, &current_);
        current_.assign(parent);
      }
      exitReached_ = false;
      if (goalLog_) goalLog_->Clear();
      Play(move);
      uint32_t mask = parentMask;
      for (size_t g = 0; g < options_.goals.size(); ++g) {
        if (goalLog_->Contains(options_.goals[g])) mask |= 1u << g;
      }
      bool goal = options_.goals.empty() ? exitReached_ : mask == allGoals;
      plan_->Canonical(current_, canonical);
      std::string childKey = key(canonical, mask, goal);
      auto found = visited_.find(childKey);
      uint32_t index;
      if (found != visited_.end()) {
        index = found->second;
      } else {
        if (states_.size() >= options_.maxStates) continue;
        index = static_cast<uint32_t>(states_.size());
        StateInfo info;
        info.parent = static_cast<uint32_t>(next);
        info.depth = info_[next].depth + 1;
        info.goal = goal;
        info.move = move;
        info_.push_back(std::move(info));
        children_.emplace_back();
        remember(key(current_, mask, goal), childKey, index);
      }
      auto& edges = children_[next];
      if (index != next && std::find(edges.begin(), edges.end(), index) == edges.end())
        edges.push_back(index);
    }
  }
  report.complete = next >= states_.size();
  report.states = states_.size();
  report.moves = played_;
  report.restless = restless_;
  for (const auto& ref : minigames_) {
    if (ref && failedMacros_.count(ref.get()))
      report.macroFailures.push_back(NodePath(ref->node()));
  }
  report.inexact = plan_->Inexact();

  // The way out: the first goal state found is one of the nearest.
  std::vector<uint8_t> finishes(states_.size(), 0);
  std::vector<std::vector<uint32_t>> parents(states_.size());
  for (uint32_t s = 0; s < children_.size(); ++s) {
    for (uint32_t c : children_[s])
      parents[c].push_back(s);
  }
  std::vector<uint32_t> queue;
  for (uint32_t s = 0; s < info_.size(); ++s) {
    if (info_[s].goal) {
      if (!report.solvable) {
        report.solution = PathTo(s);
        report.solutionState = s;
      }
      report.solvable = true;
      finishes[s] = 1;
      queue.push_back(s);
    }
  }
  for (size_t i = 0; i < queue.size(); ++i) {
    for (uint32_t p : parents[queue[i]]) {
      if (!finishes[p]) {
        finishes[p] = 1;
        queue.push_back(p);
      }
    }
  }
  // Dead ends are known only once every state was explored, and mean something only when the
  // level can be finished at all.
  // Entries into dead ends by the same move (the same tap, drag or minigame) are one soft-lock,
  // reported with its shortest path (the first found) and the number of ways into it.
  if (report.complete && report.solvable) {
    std::map<std::tuple<int, const engine::Object*, int, int, const engine::Object*>, size_t> locks;
    for (uint32_t s = 0; s < info_.size(); ++s) {
      if (finishes[s]) continue;
      ++report.deadEndStates;
      if (info_[s].parent == UINT32_MAX || !finishes[info_[s].parent]) continue;
      const Move& m = info_[s].move;
      auto which =
          std::make_tuple(static_cast<int>(m.kind), m.node.get(), m.slide, m.turn, m.toward.get());
      auto [it, added] = locks.emplace(which, report.softLocks.size());
      if (added) {
        report.softLocks.push_back({PathTo(s), 1});
      } else {
        ++report.softLocks[it->second].ways;
      }
    }
  }

  // Content no reachable state used.
  engine::Scene* scene = engine_.scenes().activeScene();
  std::set<std::string> items;
  if (scene) {
    scene->VisitNodes(true, [&](const engine::Node& node) {
      if (auto* object = node.GetComponent<GameplayObject>();
          object && !object->OperationsList().empty() && !tapped_.count(&node))
        report.neverTappable.push_back(NodePath(node));
      if (auto* item = node.GetComponent<InventoryObject>(); item && !taken_.count(item))
        report.itemsNeverTaken.push_back(NodePath(node));
      return true;
    });
  }
  for (const Operation& op : operations_) {
    if (!ran_.count({op.list, op.action})) report.operationsNeverRun.push_back(op.text);
  }
  // Back to the start, so a replay begins there.
  plan_->Restore(Bytes(0), &current_);
  current_.assign(Bytes(0));
  return report;
}

std::string_view LevelSolver::Bytes(size_t state) const {
  const std::string& key = states_[state];
  return std::string_view(key).substr(0, key.size() - kKeyTail);
}

std::vector<std::string> LevelSolver::VerifyPath(size_t state) {
  std::vector<Move> path = PathTo(static_cast<uint32_t>(state));
  plan_->Restore(Bytes(0));
  plan_->Capture(current_);
  for (Move& move : path)
    Play(move);
  std::vector<std::string> differences = plan_->Differences(Bytes(state), current_);
  plan_->Restore(Bytes(0), &current_);
  current_.assign(Bytes(0));
  return differences;
}

std::vector<Move> LevelSolver::PathTo(uint32_t state) const {
  std::vector<Move> path;
  for (uint32_t s = state; info_[s].parent != UINT32_MAX; s = info_[s].parent)
    path.push_back(info_[s].move);
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<std::vector<std::string>> LevelSolver::Replay(std::vector<Move>& path) {
  Prepare();
  std::vector<std::vector<std::string>> lines;
  if (states_.empty()) return lines;
  plan_->Restore(Bytes(0));
  plan_->Capture(current_);
  engine::LogCapture log(engine_);
  for (Move& move : path) {
    log.Clear();
    exitReached_ = false;
    Play(move);
    std::vector<std::string> trace;
    for (const std::string& message : log.Messages()) {
      if (message.rfind("ACTION! ", 0) == 0 &&
          std::find(trace.begin(), trace.end(), message) == trace.end())
        trace.push_back(message);
    }
    lines.push_back(std::move(trace));
  }
  return lines;
}

}  // namespace keyhole::solve
