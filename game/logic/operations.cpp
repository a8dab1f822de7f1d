#include "game/logic/operations.h"

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace keyhole {

KEYHOLE_ENUM(GameplayEvent)
    .Value("SimpleClick", GameplayEvent::SimpleClick)
    .Value("FirstClick", GameplayEvent::FirstClick)
    .Value("NotFirstClick", GameplayEvent::NotFirstClick)
    .Value("ClickWithGameplayObject", GameplayEvent::ClickWithGameplayObject)
    .Value("ClickWithInventoryObject", GameplayEvent::ClickWithInventoryObject)
    .Value("AnyClick", GameplayEvent::AnyClick);

KEYHOLE_ENUM(LocationEvent)
    .Value("EnterLocation", LocationEvent::EnterLocation)
    .Value("LeaveLocation", LocationEvent::LeaveLocation);

KEYHOLE_ENUM(MinigameEvent)
    .Value("RunMiniGame", MinigameEvent::RunMiniGame)
    .Value("RunMiniGameFirstTime", MinigameEvent::RunMiniGameFirstTime)
    .Value("RunMiniGameNotFirstTime", MinigameEvent::RunMiniGameNotFirstTime)
    .Value("WinMinigame", MinigameEvent::WinMinigame)
    .Value("LeaveMinigame", MinigameEvent::LeaveMinigame);

// GameplayOperation is registered with the interactive objects (game/scene), where the object
// types its references name are complete.

KEYHOLE_RECORD(LocationOperation)
    .Field("onlyOnce", &LocationOperation::onlyOnce)
    .Field("locationEvent", &LocationOperation::locationEvent)
    .Field("locationAction", &LocationOperation::locationAction)
    .Required();

KEYHOLE_RECORD(MinigameOperation)
    .Field("onlyOnce", &MinigameOperation::onlyOnce)
    .Field("minigameEvent", &MinigameOperation::minigameEvent)
    .Field("minigameAction", &MinigameOperation::minigameAction)
    .Required();

namespace {

void NoteRun(const void* operations, const GameplayAction& action) {
  engine::Engine* running = engine::Engine::TryGet();
  OperationRunWatch* watch = running ? running->FindState<OperationRunWatch>() : nullptr;
  if (watch && watch->onRun) watch->onRun(operations, action);
}

// What an object run looks for. `held` says whether an operation is of the held kind (it sets
// the run's result when it is about to fire).
struct ObjectRunRule {
  std::function<bool(const GameplayOperation&)> matches;
  std::function<bool(const GameplayOperation&)> held;
};

// The object run shared by the three tap runs. The list is read by index on every step, so an
// action that causes a nested run on the same list cannot leave the walk on a stale element.
bool RunObjectOperations(std::vector<GameplayOperation>& operations, const ObjectRunRule& rule,
                         const InvokeAction& invoke) {
  size_t stop = operations.size();
  bool heldFired = false;
  for (size_t i = 0; i < operations.size() && i < stop; ++i) {
    if (!rule.matches(operations[i])) continue;
    if (rule.held && rule.held(operations[i])) heldFired = true;
    GameplayAction* action = operations[i].gameAction.get();
    if (!action) {
      engine::log::Warning("An operation without an action was passed over");
      continue;
    }
    NoteRun(&operations, *action);
    if (!invoke(*action)) {
      stop = i;
      break;
    }
  }
  for (size_t i = std::min(stop, operations.size()); i-- > 0;) {
    if (operations[i].onlyOnce && rule.matches(operations[i])) {
      operations.erase(operations.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return heldFired;
}

// Location and minigame runs: every match fires whatever the results, and every once-only match
// is retired. Retirement comes first, before any action runs: an action that causes a nested
// run of the same list (a switch from a LeaveLocation operation, an EnterLocation cycle A -> B
// -> A) then no longer sees the once-only operations, so they cannot fire twice or recurse.
template <class Operation, class Event, class EventOf, class ActionOf, class Run>
void RunOwnerOperations(std::vector<Operation>& operations, Event event, EventOf eventOf,
                        ActionOf actionOf, Run run) {
  // The actions due, gathered before any runs. Actions are assets of the scene, which is never
  // destroyed during a run, so plain pointers hold for it. Lists are short: a small buffer on
  // the stack keeps a switch among many locations free of allocations.
  constexpr size_t kInline = 16;
  GameplayAction* inlineDue[kInline];
  std::vector<GameplayAction*> moreDue;
  size_t due = 0;
  bool retire = false;
  for (const Operation& op : operations) {
    if (eventOf(op) != event) continue;
    GameplayAction* action = actionOf(op).get();
    if (due < kInline) {
      inlineDue[due] = action;
    } else {
      if (moreDue.empty()) moreDue.assign(inlineDue, inlineDue + kInline);
      moreDue.push_back(action);
    }
    ++due;
    retire = retire || op.onlyOnce;
  }
  if (retire) {
    for (size_t i = operations.size(); i-- > 0;) {
      if (operations[i].onlyOnce && eventOf(operations[i]) == event) {
        operations.erase(operations.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  GameplayAction* const* list = due <= kInline ? inlineDue : moreDue.data();
  for (size_t i = 0; i < due; ++i) {
    if (list[i]) {
      NoteRun(&operations, *list[i]);
      run(*list[i]);
    } else {
      engine::log::Warning("An operation without an action was passed over");
    }
  }
}

}  // namespace

void RunTapOperations(std::vector<GameplayOperation>& operations, GameplayEvent gameplayEvent,
                      const InvokeAction& invoke) {
  ObjectRunRule rule;
  rule.matches = [gameplayEvent](const GameplayOperation& op) {
    return op.gameEvent == gameplayEvent ||
           (gameplayEvent == GameplayEvent::SimpleClick && op.gameEvent == GameplayEvent::AnyClick);
  };
  RunObjectOperations(operations, rule, invoke);
}

bool RunHeldItemOperations(std::vector<GameplayOperation>& operations,
                           const engine::Object* heldItem, const InvokeAction& invoke) {
  auto namesItem = [heldItem](const GameplayOperation& op) {
    return op.gameEvent == GameplayEvent::ClickWithInventoryObject && heldItem &&
           engine::ObjectRegistry::Lookup(op.holdingInventoryObject.id()) == heldItem;
  };
  ObjectRunRule rule;
  rule.held = namesItem;
  rule.matches = [namesItem](const GameplayOperation& op) {
    return namesItem(op) || op.gameEvent == GameplayEvent::AnyClick;
  };
  return RunObjectOperations(operations, rule, invoke);
}

bool RunHeldObjectOperations(std::vector<GameplayOperation>& operations,
                             const engine::Object* heldObject, const InvokeAction& invoke) {
  auto acceptsObject = [heldObject](const GameplayOperation& op) {
    if (op.gameEvent != GameplayEvent::ClickWithGameplayObject) return false;
    // A reference that was authored but whose object is gone names no object any more; only a
    // never-set reference accepts any held object.
    if (op.holdingGameplayObject.id().IsNone()) return true;
    return engine::ObjectRegistry::Lookup(op.holdingGameplayObject.id()) == heldObject;
  };
  ObjectRunRule rule;
  rule.held = acceptsObject;
  rule.matches = [acceptsObject](const GameplayOperation& op) {
    return acceptsObject(op) || op.gameEvent == GameplayEvent::AnyClick;
  };
  return RunObjectOperations(operations, rule, invoke);
}

void RunLocationOperations(std::vector<LocationOperation>& operations, LocationEvent event,
                           const InvokeAction& invoke) {
  RunOwnerOperations(
      operations, event, [](const LocationOperation& op) { return op.locationEvent; },
      [](const LocationOperation& op) { return op.locationAction; }, invoke);
}

void RunMinigameOperations(std::vector<MinigameOperation>& operations, MinigameEvent event,
                           const InvokeAction& invoke) {
  RunOwnerOperations(
      operations, event, [](const MinigameOperation& op) { return op.minigameEvent; },
      [](const MinigameOperation& op) { return op.minigameAction; }, invoke);
}

}  // namespace keyhole
