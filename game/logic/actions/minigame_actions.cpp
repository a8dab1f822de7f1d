/*
 * Starts minigames and applies one effect to all the pieces of a minigame. Starting may take two
 * steps: the room around the minigame is shown first, then the minigame is pushed or activated.
 * The minigame-wide actions share one Invoke in their base class, which walks the pieces and calls
 * the virtual Apply; each concrete action supplies only that effect.
 */
#include "game/logic/actions/minigame_actions.h"

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/locations/location.h"
#include "game/locations/location_manager.h"
#include "game/logic/actions/target.h"
#include "game/minigames/minigame.h"
#include "game/scene/gameplay_object.h"

namespace keyhole {

KEYHOLE_ASSET(StartMinigameAction)
    .Base<GameplayAction>()
    .Field("MinigameToStart", &StartMinigameAction::MinigameToStart)
    .Required();
// The base registers the Minigame field once, and the concrete types below inherit it, so they add
// no fields of their own.
KEYHOLE_ASSET(MinigameWideAction)
    .Abstract()
    .Base<GameplayAction>()
    .Field("Minigame", &MinigameWideAction::Minigame)
    .Required();
KEYHOLE_ASSET(ShowAllGameplayObjectsInMinigameAction).Base<MinigameWideAction>();
KEYHOLE_ASSET(HideAllGameplayObjectsInMinigameAction).Base<MinigameWideAction>();
KEYHOLE_ASSET(ShowAndActivateAllGameplayObjectsInMinigameAction).Base<MinigameWideAction>();
KEYHOLE_ASSET(HideAndDeactivateAllGameplayObjectsInMinigameAction).Base<MinigameWideAction>();
KEYHOLE_ASSET(DeactivateAllGameplayObjectsInMinigameAction).Base<MinigameWideAction>();

GameLocation* StartMinigameAction::MyLocation() {
  if (GameLocation* known = _myLocation.get()) return known;
  keyhole::Minigame* minigame = MinigameToStart.get();
  if (!minigame) return nullptr;
  // The walk begins at the parent, so a GameLocation on the minigame's own node is not taken for
  // its room. When no ancestor has one, nothing is cached and the next call walks again.
  for (engine::Node* n = minigame->node().parent(); n; n = n->parent()) {
    if (auto* location = n->GetComponent<GameLocation>()) {
      _myLocation = location;
      return location;
    }
  }
  return nullptr;
}

bool StartMinigameAction::Invoke() {
  keyhole::Minigame* minigame = MinigameToStart.get();
  if (!minigame) {
    engine::log::Warning("StartMinigameAction {}: no minigame to start", GetName());
    return true;
  }
  LocationManager* manager = LocationManager::Instance();
  GameLocation* room = MyLocation();
  // The room has to go first so that a popup pushed below comes after it. A room that is already
  // active is not pushed again.
  if (room && !room->IsActive() && manager) manager->PushLocation(room, true, false);
  // Without a location manager a popup cannot be pushed, so it is activated in place like any
  // other minigame.
  if (minigame->IsPopup() && manager) {
    manager->PushLocation(minigame, true, false);
  } else {
    minigame->ActivateLocation();
  }
  engine::log::Info("ACTION! Start minigame: {}", minigame->ID().Name());
  return true;
}

bool MinigameWideAction::Invoke() {
  // The qualified name is needed because the member called Minigame hides the class name inside
  // this class.
  keyhole::Minigame* minigame = Minigame.get();
  if (!minigame) return true;
  engine::log::Info("ACTION! {}: {}", ClassName(), minigame->ID().Name());
  for (GameplayObject* piece : minigame->GetGameplayObjects()) {
    if (IsAlive(piece)) Apply(*piece);
  }
  return true;
}

void ShowAllGameplayObjectsInMinigameAction::Apply(GameplayObject& piece) {
  piece.SetIsVisible(true);
}

void HideAllGameplayObjectsInMinigameAction::Apply(GameplayObject& piece) {
  piece.SetIsVisible(false);
}

void ShowAndActivateAllGameplayObjectsInMinigameAction::Apply(GameplayObject& piece) {
  piece.SetIsVisible(true);
  piece.SetIsActive(true);
}

void HideAndDeactivateAllGameplayObjectsInMinigameAction::Apply(GameplayObject& piece) {
  piece.SetIsVisible(false);
  piece.SetIsActive(false);
}

void DeactivateAllGameplayObjectsInMinigameAction::Apply(GameplayObject& piece) {
  piece.SetIsActive(false);
}

}  // namespace keyhole
