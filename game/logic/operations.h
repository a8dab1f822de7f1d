// Operations: the authored rules that pair a triggering event with an action.
//
// Interactive objects carry GameplayOperations (taps), locations LocationOperations (enter and
// leave), minigames MinigameOperations (start, win, leave). A list is evaluated in order; every
// matching operation fires; a once-only operation leaves its list when it has fired.
//
// Object runs (taps) stop at the first action that returns false: that operation and the rest
// stay untouched, while once-only operations that fired before it are retired (walking back
// from the stop, so the indices still to be inspected stay valid). Location and minigame runs
// ignore results and retire every once-only match before running any action, so a nested run
// of the same list (a switch inside a location operation) cannot fire them again.
//
// The operations sit below the scene objects that own them: they name interactive and gameplay
// objects only by declaration, and every run takes the owner's InvokeAction, through which the
// owner hands data-taking actions their data (game/scene/action_data.h).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/node.h"
#include "engine/object.h"
#include "game/logic/gameplay_action.h"

namespace keyhole {

class InteractiveObject;
class GameplayObject;

enum class GameplayEvent : int32_t {
  SimpleClick = 0,
  FirstClick = 1,
  NotFirstClick = 2,
  ClickWithGameplayObject = 3,
  ClickWithInventoryObject = 4,
  AnyClick = 5,
};

enum class LocationEvent : int32_t { EnterLocation = 0, LeaveLocation = 1 };

enum class MinigameEvent : int32_t {
  RunMiniGame = 0,
  RunMiniGameFirstTime = 1,
  RunMiniGameNotFirstTime = 2,
  WinMinigame = 3,
  LeaveMinigame = 4,
};

class GameplayOperation {
 public:
  bool IsOnlyOnce() const { return onlyOnce; }
  GameplayEvent GameEvent() const { return gameEvent; }
  GameplayAction* GameAction() const { return gameAction.get(); }
  // The item that must be held (an InventoryObject); none matches no held item. (Templates, so
  // that the object types need to be complete only where these are called.)
  template <class Item = InteractiveObject>
  Item* HoldingInventoryObject() const {
    return static_cast<Item*>(engine::ObjectRegistry::Lookup(holdingInventoryObject.id()));
  }
  // The gameplay object that must be held; none accepts any held object.
  template <class Object = GameplayObject>
  Object* HoldingGameplayObject() const {
    return static_cast<Object*>(engine::ObjectRegistry::Lookup(holdingGameplayObject.id()));
  }

  bool onlyOnce = false;
  GameplayEvent gameEvent = GameplayEvent::SimpleClick;
  engine::Ref<GameplayAction> gameAction;
  engine::Ref<InteractiveObject> holdingInventoryObject;
  engine::Ref<GameplayObject> holdingGameplayObject;

 private:
  KEYHOLE_REFLECTED(GameplayOperation);
};

class LocationOperation {
 public:
  bool IsOnlyOnce() const { return onlyOnce; }
  keyhole::LocationEvent LocationEvent() const { return locationEvent; }
  GameplayAction* LocationAction() const { return locationAction.get(); }

  bool onlyOnce = false;
  keyhole::LocationEvent locationEvent = LocationEvent::EnterLocation;
  engine::Ref<GameplayAction> locationAction;

 private:
  KEYHOLE_REFLECTED(LocationOperation);
};

class MinigameOperation {
 public:
  bool IsOnlyOnce() const { return onlyOnce; }
  keyhole::MinigameEvent MinigameEvent() const { return minigameEvent; }
  GameplayAction* MinigameAction() const { return minigameAction.get(); }

  bool onlyOnce = false;
  keyhole::MinigameEvent minigameEvent = MinigameEvent::RunMiniGame;
  engine::Ref<GameplayAction> minigameAction;

 private:
  KEYHOLE_REFLECTED(MinigameOperation);
};

// Runs one action for an object run; its result decides whether the run goes on.
using InvokeAction = std::function<bool(GameplayAction&)>;

// Per engine (Engine::State): hears of every action an operation run is about to run, with the
// operation list it belongs to (the level tools find the operations never run).
struct OperationRunWatch {
  std::function<void(const void* operations, const GameplayAction& action)> onRun;
};

// The plain-tap run: operations whose event is `gameplayEvent` (and AnyClick ones when it is
// SimpleClick).
void RunTapOperations(std::vector<GameplayOperation>& operations, GameplayEvent gameplayEvent,
                      const InvokeAction& invoke);
// The held-item run (the held item is an InventoryObject). True when an operation naming exactly
// this item was about to fire.
bool RunHeldItemOperations(std::vector<GameplayOperation>& operations,
                           const engine::Object* heldItem, const InvokeAction& invoke);
// The held-object run (the held object is a GameplayObject). True when an operation accepting
// this object was about to fire.
bool RunHeldObjectOperations(std::vector<GameplayOperation>& operations,
                             const engine::Object* heldObject, const InvokeAction& invoke);

// The location run: every operation of the event fires whatever the results.
void RunLocationOperations(std::vector<LocationOperation>& operations, LocationEvent event,
                           const InvokeAction& invoke);
// The minigame run: as the location run.
void RunMinigameOperations(std::vector<MinigameOperation>& operations, MinigameEvent event,
                           const InvokeAction& invoke);

}  // namespace keyhole
