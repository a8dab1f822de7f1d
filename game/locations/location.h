// Location and GameLocation: a room, a close-up or a popup of a level.
//
// A location is a node whose direct children carry its gameplay objects. It is shown and hidden
// only by activation (its node's own active flag), keeps which of its objects is selected (the
// held object of a tap), and stops tracking objects that are removed. A GameLocation adds the
// location operations that run when it is entered (after it was made active) and left (after it
// was made inactive).
//
// Tracking starts with Init(), which the LocationManager calls once per location at level start;
// a second Init() does nothing.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"
#include "game/logic/operations.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/ids/goid.h"
#include "game/scene/level_links.h"

namespace keyhole::toolkit {
class Panel;
}

namespace keyhole {

class GameplayAction;
class InteractiveObject;

class Location : public engine::Component, public ObjectLocation, public GOIDKindSource {
 public:
  // The node's panel (looked up on first use), or nullptr.
  toolkit::Panel* panel();
  const GOID& ID() { return CachedNodeGOID(_goid, node()); }
  bool IsRoot() const { return _isRoot; }
  bool IsLast() const { return _isLast; }
  bool IsPopup() const { return _isPopup; }
  // Kept for the authored interface: the popup flag is content, not something play changes.
  void SetIsPopup(bool /*isPopup*/) {}
  // The node's own active flag.
  bool IsActive() const;
  void SetIsActive(bool isActive);

  GameplayObject* SelectedObject() const override { return _selectedObject.get(); }
  void SetSelectedObject(GameplayObject* selectedObject);

  // Collects and follows the tracked objects; only the first call does anything.
  virtual void Init();
  virtual void ActivateLocation();
  virtual void DeactivateLocation();

  // The gameplay objects whose node is a direct child of this node, inactive ones included,
  // in depth-first order.
  std::vector<GameplayObject*> GetLocationGameplayObjects() const;
  // The objects tracked now.
  std::vector<GameplayObject*> TrackedObjects() const;
  // The same as references (objects set aside included), and tracking exactly these (level state
  // restore): objects that stay keep their subscriptions.
  void TrackedRefs(std::vector<engine::Ref<GameplayObject>>& out) const;
  void SetTracked(const std::vector<engine::Ref<GameplayObject>>& objects);
  // Stops following an object. An object the location does not track is logged and ignored.
  // A removed selected object is deselected without the location hearing it, so it stays the
  // SelectedObject until its node is destroyed at the end of the frame.
  void RemoveObject(GameplayObject& gameplayObject);
  void ResetSelectedObject();
  void ItemSelectionChanged(GameplayObject* sender, bool isSelected);
  void ItemRemoving(InteractiveObject* object);

  // Runs an action for a location run; the result is dropped.
  void InvokeMinigameActionAction(GameplayAction& action);
  void InvokeMinigameActionAction(GameplayAction& action, const ActionData& data);

  GOIDKind IdentityKind() const override { return GOIDKind::Location; }
  void OnDestroy() override;
  const char* TypeName() const override { return "Location"; }

 protected:
  // Deactivates the active minigames beneath this node (a popup does this before it hides).
  void DeactivateNestedMinigames();

 private:
  KEYHOLE_REFLECTED(Location);

  struct Tracked {
    engine::Ref<GameplayObject> object;
    engine::EventToken selection = 0;
    engine::EventToken removing = 0;
  };
  void Unsubscribe(Tracked& tracked);
  Tracked Track(GameplayObject* object);

  engine::Ref<toolkit::Panel> _panel;
  GOID _goid;
  bool _isRoot = false;
  bool _isLast = false;
  bool _isPopup = false;
  std::vector<Tracked> _gameplayObjects;
  engine::Ref<GameplayObject> _selectedObject;
  bool _initDone = false;
};

class GameLocation : public Location {
 public:
  // A copy of the operations, in evaluation order.
  std::vector<LocationOperation> OperationsList() const { return operationsList; }
  std::vector<LocationOperation>& mutableOperations() { return operationsList; }

  // IsActive := true, then the EnterLocation run.
  void ActivateLocation() override;
  // A popup first deactivates its active minigames; then IsActive := false, then the
  // LeaveLocation run.
  void DeactivateLocation() override;
  // The location run of one event.
  void ProcessOperations(LocationEvent locationEvent);

  const char* TypeName() const override { return "GameLocation"; }

 private:
  KEYHOLE_REFLECTED(GameLocation);
  std::vector<LocationOperation> operationsList;
};

}  // namespace keyhole
