// InteractiveObject: the base of the scene objects a player can tap (GameplayObject, and the
// inventory's items).
//
// The object's node carries a widget (its enabled flag is the object's visibility) and, when
// hit-tested, a collider. Taps arrive through the toolkit's touch dispatcher as OnClick; the
// subclass decides which of the three ProcessOperations runs to make. Every operation's action
// runs through InvokeGameplayAction, which a subclass overrides to hand data-taking actions
// their data.
//
// Active and visible are independent switches, each raising its change event only when the
// value really changes. Remove announces the removal (Removing) and destroys the node at the end
// of the frame.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/physics.h"
#include "game/logic/operations.h"
#include "game/scene/ids/goid.h"
#include "toolkit/touch_events.h"

namespace keyhole::toolkit {
class Widget;
}

namespace keyhole {

class GameplayObject;

class InteractiveObject : public engine::Component,
                          public toolkit::TouchHandler,
                          public GOIDKindSource {
 public:
  engine::Event<InteractiveObject*, bool> IsActiveChanged;
  engine::Event<InteractiveObject*, bool> IsVisibleChanged;
  engine::Event<InteractiveObject*> Removing;

  // The hit shape; the base never fills it.
  virtual engine::BoxCollider* ColliderComponent();
  // The widget on the same node (cached on first use).
  toolkit::Widget* WidgetComponent();
  const GOID& ID() { return CachedNodeGOID(_goid, node()); }

  virtual bool IsActive() const { return _isActive; }
  virtual void SetIsActive(bool isActive);
  bool IsVisible();
  void SetIsVisible(bool isVisible);
  void ActivateObject() { SetIsActive(true); }
  void DeactivateObject() { SetIsActive(false); }
  void ShowObject() { SetIsVisible(true); }
  void HideObject() { SetIsVisible(false); }

  // A copy of the operations, in evaluation order.
  std::vector<GameplayOperation> OperationsList() const { return operationsList; }
  // Whether an operation tells the first tap from later ones (FirstClick, NotFirstClick).
  bool TellsFirstTapApart() const;
  std::vector<GameplayOperation>& mutableOperations() { return operationsList; }

  // The tap handler; empty in the base.
  void OnClick() override {}

  // Runs the operations of a plain tap (SimpleClick, FirstClick or NotFirstClick).
  void ProcessOperations(GameplayEvent gameplayEvent);
  // Runs the operations that combine this object with the held item (an InventoryObject), then
  // the item selection rule. True when an operation named exactly this item.
  bool ProcessOperations(InteractiveObject& selectedInventoryObject);
  // Runs the operations that combine this object with the held gameplay object, then the
  // gameplay selection rule. True when an operation accepted the held object.
  bool ProcessOperations(GameplayObject& selectedGameplayObject);

  // Runs one action; true lets the operation run go on.
  virtual bool InvokeGameplayAction(GameplayAction& action) { return action.Invoke(); }
  virtual bool InvokeGameplayAction(GameplayAction& action, const ActionData& data) {
    return action.Invoke(data);
  }

  // Raises Removing, then destroys the node (at the end of the frame). Ignored when the node is
  // already being destroyed.
  void Remove();

  // The object or its node is destroyed or about to be (at the end of this frame).
  bool IsGone() const;

 protected:
  void OnActiveChanged(bool isActive) { IsActiveChanged.Raise(this, isActive); }
  void OnVisibleChanged(bool isVisible) { IsVisibleChanged.Raise(this, isVisible); }
  void OnRemoving() { Removing.Raise(this); }

  // The selection rules that follow a combination run. The item rule belongs to items (the
  // held item stays selected when a gameplay object is tapped); the object rule to gameplay
  // objects. The held one is nullptr when the run destroyed it (or is removing it).
  virtual void AfterHeldItemRun(InteractiveObject* /*heldItem*/, bool /*handled*/) {}
  virtual void AfterHeldObjectRun(GameplayObject* /*heldObject*/, bool /*handled*/) {}

  InvokeAction Invoker();

  bool _isActive = true;
  engine::Ref<engine::BoxCollider> _colliderComponent;
  engine::Ref<toolkit::Widget> _widgetComponent;
  GOID _goid;
  std::vector<GameplayOperation> operationsList;

 private:
  KEYHOLE_REFLECTED(InteractiveObject);
};

}  // namespace keyhole
