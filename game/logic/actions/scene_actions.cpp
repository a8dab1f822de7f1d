/*
 * Runs actions that reach beyond a single object: touch tunnels, the dispatcher's inverse-touch
 * flag, sounds and location switches. The tunnel and location actions work on an authored
 * reference, while the others go through shared instances looked up at the moment of the call.
 * When a reference or a manager is absent, the effect is skipped and Invoke still returns true, so
 * the result does not tell whether anything happened.
 */
#include "game/logic/actions/scene_actions.h"

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_manager.h"
#include "game/locations/location.h"
#include "game/locations/location_manager.h"
#include "game/scene/touch_tonnel.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole {

KEYHOLE_ASSET(ActivateTouchTonnel)
    .Base<GameplayAction>()
    .Field("ActionObject", &ActivateTouchTonnel::ActionObject)
    .Required();
KEYHOLE_ASSET(DeactivateTouchTonnel)
    .Base<GameplayAction>()
    .Field("ActionObject", &DeactivateTouchTonnel::ActionObject)
    .Required();
KEYHOLE_ASSET(ActivateInverseCameraTouches).Base<GameplayAction>();
KEYHOLE_ASSET(DeactivateInverseCameraTouches).Base<GameplayAction>();
KEYHOLE_ASSET(PlaySoundAction)
    .Base<GameplayAction>()
    .Field("audioName", &PlaySoundAction::audioName)
    .Sound();
// Required applies to LocationToSwitch, the field just before it. The two flags carry no such mark
// and have defaults in the class: true for adding to the stack, false for removing the current
// location.
KEYHOLE_ASSET(SwitchLocationAction)
    .Base<GameplayAction>()
    .Field("LocationToSwitch", &SwitchLocationAction::LocationToSwitch)
    .Required()
    .Field("AddToLocationsStack", &SwitchLocationAction::AddToLocationsStack)
    .Field("RemoveCurrentLocationFromLocationsStack",
           &SwitchLocationAction::RemoveCurrentLocationFromLocationsStack);

bool ActivateTouchTonnel::Invoke() {
  // The trace line sits inside the test because it reads the tunnel's ID, so an absent tunnel
  // leaves no trace.
  if (TouchTonnelObject* tunnel = ActionObject.get()) {
    engine::log::Info("ACTION! Activate object: {}", tunnel->ID().Name());
    tunnel->ActivateObject();
  }
  return true;
}

bool DeactivateTouchTonnel::Invoke() {
  if (TouchTonnelObject* tunnel = ActionObject.get()) {
    engine::log::Info("ACTION! Deactivate object: {}", tunnel->ID().Name());
    tunnel->DeactivateObject();
  }
  return true;
}

bool ActivateInverseCameraTouches::Invoke() {
  engine::log::Info("ACTION! Activate inverse touches on camera");
  // The flag belongs to the shared dispatcher and not to this action, so it stays set after the
  // call until something clears it, as DeactivateInverseCameraTouches does.
  toolkit::TouchDispatcher::Get().IsInverseTouchActive = true;
  return true;
}

bool DeactivateInverseCameraTouches::Invoke() {
  toolkit::TouchDispatcher::Get().IsInverseTouchActive = false;
  return true;
}

bool PlaySoundAction::Invoke() {
  engine::log::Info("ACTION! PlaySoundAction: {}", audioName);
  // The trace line above is written even when there is no game manager to play the sound.
  if (GameManager* game = GameManager::Instance()) game->AudioManager().PlaySound(audioName);
  return true;
}

bool SwitchLocationAction::Invoke() {
  GameLocation* location = LocationToSwitch.get();
  if (!location) {
    engine::log::Warning("SwitchLocationAction {}: no location to switch to", GetName());
    return true;
  }
  engine::log::Info("ACTION! Switch location: {}", location->ID().Name());
  if (LocationManager* manager = LocationManager::Instance()) {
    // CheckEnterCycles in level_checks.cpp follows these switches when they hang on a repeatable
    // EnterLocation operation.
    manager->PushLocation(location, AddToLocationsStack, RemoveCurrentLocationFromLocationsStack);
  }
  return true;
}

}  // namespace keyhole
