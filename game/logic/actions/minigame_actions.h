// The actions on minigames: starting one, and the minigame-wide actions that show, hide,
// activate or deactivate every piece of a minigame.
//
// A minigame-wide action writes "ACTION! <class name>: [Minigame] <name>" and then applies its
// effect to each alive gameplay object beneath the minigame's node; without a minigame it does
// nothing. All of them return true.
#pragma once

#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/logic/gameplay_action.h"

namespace keyhole {

class GameLocation;
class GameplayObject;
class Minigame;

// Takes the player to the room that holds the minigame when that room is not shown, then starts
// the minigame: a popup is pushed on the back stack, any other is started in place. The trace
// line ("ACTION! Start minigame: [Minigame] name") follows the effect.
class StartMinigameAction final : public GameplayAction {
 public:
  engine::Ref<keyhole::Minigame> MinigameToStart;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(StartMinigameAction);
  // The nearest GameLocation above the minigame's node, found on first use and kept.
  GameLocation* MyLocation();
  engine::Ref<GameLocation> _myLocation;
};

class MinigameWideAction : public GameplayAction {
 public:
  engine::Ref<keyhole::Minigame> Minigame;
  bool Invoke() override;

 protected:
  virtual void Apply(GameplayObject& piece) = 0;

 private:
  KEYHOLE_REFLECTED(MinigameWideAction);
};

class ShowAllGameplayObjectsInMinigameAction final : public MinigameWideAction {
  void Apply(GameplayObject& piece) override;
  KEYHOLE_REFLECTED(ShowAllGameplayObjectsInMinigameAction);
};

class HideAllGameplayObjectsInMinigameAction final : public MinigameWideAction {
  void Apply(GameplayObject& piece) override;
  KEYHOLE_REFLECTED(HideAllGameplayObjectsInMinigameAction);
};

class ShowAndActivateAllGameplayObjectsInMinigameAction final : public MinigameWideAction {
  void Apply(GameplayObject& piece) override;
  KEYHOLE_REFLECTED(ShowAndActivateAllGameplayObjectsInMinigameAction);
};

class HideAndDeactivateAllGameplayObjectsInMinigameAction final : public MinigameWideAction {
  void Apply(GameplayObject& piece) override;
  KEYHOLE_REFLECTED(HideAndDeactivateAllGameplayObjectsInMinigameAction);
};

class DeactivateAllGameplayObjectsInMinigameAction final : public MinigameWideAction {
  void Apply(GameplayObject& piece) override;
  KEYHOLE_REFLECTED(DeactivateAllGameplayObjectsInMinigameAction);
};

}  // namespace keyhole
