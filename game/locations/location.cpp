/*
 * Watches the GameplayObject children of a location's node, holds at most one selected object, and
 * switches the node on and off. Init subscribes to each child's events, and from then on the
 * objects drive the state: a selection event replaces the selected object, and a removing event
 * drops the object from the list. GameLocation adds operations that run on entering and leaving,
 * after the node has been switched. Saved state carries references only, so restoring goes through
 * SetTracked, which makes any subscriptions that are lacking.
 */
#include "game/locations/location.h"

#include <algorithm>

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/logic/gameplay_action.h"
#include "game/scene/action_data.h"
#include "game/scene/gameplay_object.h"
#include "toolkit/panel.h"

namespace keyhole {

KEYHOLE_COMPONENT(Location)
    .Field("_goid", &Location::_goid)
    .Field("_isRoot", &Location::_isRoot)
    .Field("_isLast", &Location::_isLast)
    .Field("_isPopup", &Location::_isPopup)
    .ConflictsWith({"Location"})
    .Validate([](const Location& location, std::vector<std::string>& problems) {
      // Minigames stand inside their rooms; other locations nest only as popups.
      if (location.IsPopup() || location.IdentityKind() != GOIDKind::Location) return;
      // Walks up through every ancestor, not just the parent, and stops at the first location
      // found, so a misplaced location reports one problem however deep it lies.
      for (const engine::Node* n = location.node().parent(); n; n = n->parent()) {
        if (n->GetComponent<Location>()) {
          problems.push_back("location " + location.node().name() + " lies inside location " +
                             n->name() + " but is not a popup");
          return;
        }
      }
    })
    .StateProperty<std::vector<engine::Ref<GameplayObject>>>(
        "trackedObjects",
        [](const Location& location, std::vector<engine::Ref<GameplayObject>>& out) {
          location.TrackedRefs(out);
        },
        [](Location& location, const std::vector<engine::Ref<GameplayObject>>& objects) {
          location.SetTracked(objects);
        })
    .State("_selectedObject", &Location::_selectedObject);

KEYHOLE_COMPONENT(GameLocation)
    .Base<Location>()
    .Field("operationsList", &GameLocation::operationsList)
    .Validate([](const GameLocation& location, std::vector<std::string>& problems) {
      const auto& ops = location.operationsList;
      for (size_t i = 0; i < ops.size(); ++i) {
        // An entry without an action is skipped. Each offending entry gets its own message with a
        // zero-based index, so a bad second entry reads operationsList[1].
        const GameplayAction* action = ops[i].locationAction.get();
        if (ops[i].locationEvent == LocationEvent::LeaveLocation && action &&
            action->ClassName() == "SwitchLocationAction") {
          problems.push_back("operationsList[" + std::to_string(i) +
                             "]: a LeaveLocation operation must not switch location (every "
                             "switch leaves every location, so it would switch again)");
        }
      }
    })
    .State("operationsList", &GameLocation::operationsList)
    .OnlyShrinks();

// --- Location -------------------------------------------------------------------------------

toolkit::Panel* Location::panel() {
  // The lookup is cached once it succeeds; while no panel is found, each call searches again.
  if (!_panel.get()) _panel = node().GetComponent<toolkit::Panel>();
  return _panel.get();
}

bool Location::IsActive() const {
  // This is the node's own flag, so it can be true while an ancestor is inactive.
  return node().activeSelf();
}

void Location::SetIsActive(bool isActive) {
  if (node().activeSelf() != isActive) node().SetActive(isActive);
}

// Only stores the reference: neither the old nor the new object has its selected flag changed
// here, unlike in ItemSelectionChanged.
void Location::SetSelectedObject(GameplayObject* selectedObject) {
  _selectedObject = selectedObject;
}

void Location::Init() {
  // A second pass would subscribe to the same children again and handle each of their events
  // twice.
  if (_initDone) return;
  _initDone = true;
  for (GameplayObject* object : GetLocationGameplayObjects())
    _gameplayObjects.push_back(Track(object));
}

// Both handlers capture this location, so the returned tokens must be kept and given back through
// Unsubscribe before the location goes away.
Location::Tracked Location::Track(GameplayObject* object) {
  Tracked tracked;
  tracked.object = object;
  tracked.selection =
      object->SelectionChanged.Subscribe([this](GameplayObject* sender, bool isSelected) {
        ItemSelectionChanged(sender, isSelected);
      });
  tracked.removing =
      object->Removing.Subscribe([this](InteractiveObject* sender) { ItemRemoving(sender); });
  return tracked;
}

void Location::TrackedRefs(std::vector<engine::Ref<GameplayObject>>& out) const {
  out.clear();
  for (const Tracked& tracked : _gameplayObjects)
    out.push_back(tracked.object);
}

// Makes the list match `objects` in content and order while keeping existing subscriptions. With
// A, B, C tracked and C, D passed in, C moves over with its tokens, D is subscribed, and the
// leftovers A and B are unsubscribed.
void Location::SetTracked(const std::vector<engine::Ref<GameplayObject>>& objects) {
  std::vector<Tracked> next;
  next.reserve(objects.size());
  for (const auto& ref : objects) {
    auto it = std::find_if(_gameplayObjects.begin(), _gameplayObjects.end(),
                           [&](const Tracked& t) { return t.object == ref; });
    if (it != _gameplayObjects.end()) {
      next.push_back(*it);
      // Taking the entry out of the old list protects it from the unsubscribing loop below, which
      // treats whatever remains as dropped.
      _gameplayObjects.erase(it);
    } else if (GameplayObject* object = ref.get()) {
      next.push_back(Track(object));
    }
  }
  for (Tracked& tracked : _gameplayObjects)
    Unsubscribe(tracked);
  _gameplayObjects = std::move(next);
}

void Location::ActivateLocation() {
  SetIsActive(true);
}

void Location::DeactivateLocation() {
  SetIsActive(false);
}

std::vector<GameplayObject*> Location::GetLocationGameplayObjects() const {
  std::vector<GameplayObject*> objects;
  for (GameplayObject* object : node().GetComponentsInChildren<GameplayObject>(true)) {
    // The search descends through the whole subtree, so this keeps direct children only; objects
    // deeper down, such as those of a nested minigame, are left out.
    if (object->node().parent() == &node()) objects.push_back(object);
  }
  return objects;
}

std::vector<GameplayObject*> Location::TrackedObjects() const {
  std::vector<GameplayObject*> objects;
  for (const Tracked& tracked : _gameplayObjects) {
    // Entries whose object no longer exists are skipped here, whereas TrackedRefs copies every
    // entry.
    if (GameplayObject* object = tracked.object.get()) objects.push_back(object);
  }
  return objects;
}

void Location::Unsubscribe(Tracked& tracked) {
  // An object that is already gone took its events with it, so there is nothing to unsubscribe
  // from.
  if (GameplayObject* object = tracked.object.get()) {
    object->SelectionChanged.Unsubscribe(tracked.selection);
    object->Removing.Unsubscribe(tracked.removing);
  }
}

void Location::RemoveObject(GameplayObject& gameplayObject) {
  auto it = std::find_if(_gameplayObjects.begin(), _gameplayObjects.end(),
                         [&](const Tracked& t) { return t.object.get() == &gameplayObject; });
  // An untracked object is only logged; its selected flag stays as it was.
  if (it == _gameplayObjects.end()) {
    engine::log::Error("GameplayObject {} not found", gameplayObject.ID().ToString());
    return;
  }
  Unsubscribe(*it);
  _gameplayObjects.erase(it);
  // The location no longer hears this, so SelectedObject keeps naming the object until its
  // node is destroyed.
  if (_selectedObject.get() == &gameplayObject) gameplayObject.SetIsSelected(false);
}

void Location::ResetSelectedObject() {
  if (GameplayObject* selected = _selectedObject.get()) {
    selected->SetIsSelected(false);
    // Deselecting a tracked object already clears this through ItemSelectionChanged; the explicit
    // reset covers an object that was removed from tracking and is no longer heard.
    _selectedObject.reset();
  }
}

void Location::ItemSelectionChanged(GameplayObject* sender, bool isSelected) {
  if (isSelected) {
    GameplayObject* previous = _selectedObject.get();
    // Deselecting the previous object can re-enter this method with false and clear the reference,
    // so the sender is stored afterwards.
    if (previous && previous != sender) previous->SetIsSelected(false);
    _selectedObject = sender;
  } else if (_selectedObject.get() == sender) {
    _selectedObject.reset();
  }
}

void Location::ItemRemoving(InteractiveObject* object) {
  // The event passes the base type, so the cast is needed to find the entry; other kinds of object
  // are ignored.
  auto* gameplayObject = dynamic_cast<GameplayObject*>(object);
  if (gameplayObject) RemoveObject(*gameplayObject);
}

void Location::InvokeMinigameActionAction(GameplayAction& action) {
  action.Invoke();
}

void Location::InvokeMinigameActionAction(GameplayAction& action, const ActionData& data) {
  action.Invoke(data);
}

void Location::DeactivateNestedMinigames() {
  for (Location* nested : node().GetComponentsInChildren<Location>(true)) {
    // The search can return this location itself, which must be skipped so that it does not
    // deactivate itself here.
    if (nested == this || nested->IdentityKind() != GOIDKind::Minigame) continue;
    if (nested->IsActive()) nested->DeactivateLocation();
  }
}

void Location::OnDestroy() {
  for (Tracked& tracked : _gameplayObjects)
    Unsubscribe(tracked);
  _gameplayObjects.clear();
}

// --- GameLocation ---------------------------------------------------------------------------

void GameLocation::ActivateLocation() {
  SetIsActive(true);
  ProcessOperations(LocationEvent::EnterLocation);
}

void GameLocation::DeactivateLocation() {
  // Nested minigames are closed while the popup's node is still active, before its own leave
  // operations run.
  if (IsPopup()) DeactivateNestedMinigames();
  SetIsActive(false);
  ProcessOperations(LocationEvent::LeaveLocation);
}

void GameLocation::ProcessOperations(LocationEvent locationEvent) {
  // The selection is read at the time of the call. Deactivating does not clear it, so leave
  // operations still receive the object selected in the location.
  RunLocationOperations(operationsList, locationEvent, LocationInvoker(SelectedObject()));
}

}  // namespace keyhole
