// Actions on the level around the objects: touch tunnels and the inverse-touch switch, sound
// effects, and location switches.
#pragma once

#include <string>

#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/logic/gameplay_action.h"

namespace keyhole {

class GameLocation;
class TouchTonnelObject;

// Switches the tunnel on ("ACTION! Activate object: [TouchTonnel] name").
class ActivateTouchTonnel final : public GameplayAction {
 public:
  engine::Ref<TouchTonnelObject> ActionObject;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ActivateTouchTonnel);
};

class DeactivateTouchTonnel final : public GameplayAction {
 public:
  engine::Ref<TouchTonnelObject> ActionObject;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(DeactivateTouchTonnel);
};

// From now on taps reach objects only through an active touch tunnel.
class ActivateInverseCameraTouches final : public GameplayAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ActivateInverseCameraTouches);
};

// Writes no trace line.
class DeactivateInverseCameraTouches final : public GameplayAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(DeactivateInverseCameraTouches);
};

class PlaySoundAction final : public GameplayAction {
 public:
  std::string audioName;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(PlaySoundAction);
};

// PushLocation(LocationToSwitch, AddToLocationsStack, RemoveCurrentLocationFromLocationsStack)
// of the level's location manager.
class SwitchLocationAction final : public GameplayAction {
 public:
  engine::Ref<GameLocation> LocationToSwitch;
  bool AddToLocationsStack = true;
  bool RemoveCurrentLocationFromLocationsStack = false;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(SwitchLocationAction);
};

}  // namespace keyhole
