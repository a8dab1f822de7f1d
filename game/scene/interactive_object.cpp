/*
 * Declares the stored form of tap operations and interactive objects, and carries a tap from an
 * object's operation list to its actions. Each ProcessOperations overload passes operationsList
 * and a fresh invoker to a run function, and the invoker leads back to the virtual
 * InvokeGameplayAction. The two overloads for a held thing then call the selection rule, whether
 * or not an operation handled it. Activity is a field of the object, while visibility is read from
 * and written to the widget.
 */
#include "game/scene/interactive_object.h"

#include <algorithm>

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/scene/gameplay_object.h"
#include "toolkit/widget.h"

namespace keyhole {

// The tap operations are registered here rather than with the other operations: their
// references name interactive and gameplay objects, whose types the operations do not include.
KEYHOLE_RECORD(GameplayOperation)
    .Field("onlyOnce", &GameplayOperation::onlyOnce)
    .Field("gameEvent", &GameplayOperation::gameEvent)
    .Field("gameAction", &GameplayOperation::gameAction)
    .Required()
    .Field("holdingInventoryObject", &GameplayOperation::holdingInventoryObject)
    .Field("holdingGameplayObject", &GameplayOperation::holdingGameplayObject);

KEYHOLE_COMPONENT(InteractiveObject)
    .Abstract()
    .Field("_goid", &InteractiveObject::_goid)
    .Field("operationsList", &InteractiveObject::operationsList)
    .Validate([](const InteractiveObject& object, std::vector<std::string>& problems) {
      // Every object of a scene passes through here: the text is built only for a problem.
      auto at = [](size_t i) { return "operationsList[" + std::to_string(i) + "]: "; };
      for (size_t i = 0; i < object.operationsList.size(); ++i) {
        const GameplayOperation& op = object.operationsList[i];
        // Tests the stored id, not the object it resolves to.
        if (op.gameEvent == GameplayEvent::ClickWithInventoryObject &&
            op.holdingInventoryObject.id().IsNone()) {
          // For the third operation i is 2, so the message starts with "operationsList[2]: ".
          problems.push_back(at(i) +
                             "a ClickWithInventoryObject operation names no "
                             "holdingInventoryObject, so it never fires");
        }
        // The field takes any interactive object; a gameplay object is never a held item.
        if (engine::CachedCast<const GameplayObject>(op.holdingInventoryObject.get())) {
          problems.push_back(at(i) +
                             "holdingInventoryObject names a gameplay object; it takes an "
                             "inventory item (use holdingGameplayObject for a held object)");
        }
      }
    })
    .State("_isActive", &InteractiveObject::_isActive)
    .State("operationsList", &InteractiveObject::operationsList)
    .OnlyShrinks();

// False for an empty list.
bool InteractiveObject::TellsFirstTapApart() const {
  return std::any_of(operationsList.begin(), operationsList.end(), [](const GameplayOperation& op) {
    return op.gameEvent == GameplayEvent::FirstClick ||
           op.gameEvent == GameplayEvent::NotFirstClick;
  });
}

engine::BoxCollider* InteractiveObject::ColliderComponent() {
  return _colliderComponent.get();
}

// A failed look-up is not remembered: with no live widget cached, each call searches the node
// again, so a widget added later is found.
toolkit::Widget* InteractiveObject::WidgetComponent() {
  if (toolkit::Widget* cached = _widgetComponent.get()) return cached;
  _widgetComponent = node().GetComponent<toolkit::Widget>();
  return _widgetComponent.get();
}

// The field changes before the event is raised, so a listener that sets the same value again
// returns at the first check.
void InteractiveObject::SetIsActive(bool isActive) {
  if (_isActive == isActive) return;
  _isActive = isActive;
  OnActiveChanged(isActive);
}

// False without a widget; _isActive plays no part.
bool InteractiveObject::IsVisible() {
  toolkit::Widget* widget = WidgetComponent();
  return widget && widget->enabled();
}

void InteractiveObject::SetIsVisible(bool isVisible) {
  toolkit::Widget* widget = WidgetComponent();
  if (!widget) {
    engine::log::Error("{}: an interactive object needs a widget on its node to be shown or hidden",
                       node().name());
    return;
  }
  // Compares with the widget's own flag, so a change made directly on the widget counts as the
  // current value and raises no event here.
  if (widget->enabled() == isVisible) return;
  widget->SetEnabled(isVisible);
  OnVisibleChanged(isVisible);
}

// The callable holds a bare this, so it must not outlive the object.
InvokeAction InteractiveObject::Invoker() {
  return [this](GameplayAction& action) { return InvokeGameplayAction(action); };
}

void InteractiveObject::ProcessOperations(GameplayEvent gameplayEvent) {
  RunTapOperations(operationsList, gameplayEvent, Invoker());
}

bool InteractiveObject::ProcessOperations(InteractiveObject& selectedInventoryObject) {
  // A gameplay object passed through its base is a held object, not a held item.
  if (auto* held = dynamic_cast<GameplayObject*>(&selectedInventoryObject)) {
    // The argument's static type is now GameplayObject, which selects the other overload instead
    // of calling this one again.
    return ProcessOperations(*held);
  }
  // Taken before the run, because an action may destroy the item and leave the plain reference
  // dangling. An item removed during the run still exists until the frame ends, so IsGone is asked
  // as well as get().
  engine::Ref<InteractiveObject> item(&selectedInventoryObject);
  bool handled = RunHeldItemOperations(operationsList, &selectedInventoryObject, Invoker());
  InteractiveObject* alive = item.get();
  AfterHeldItemRun(alive && !alive->IsGone() ? alive : nullptr, handled);
  return handled;
}

bool InteractiveObject::ProcessOperations(GameplayObject& selectedGameplayObject) {
  engine::Ref<GameplayObject> held(&selectedGameplayObject);
  bool handled = RunHeldObjectOperations(operationsList, &selectedGameplayObject, Invoker());
  GameplayObject* alive = held.get();
  AfterHeldObjectRun(alive && !alive->IsGone() ? alive : nullptr, handled);
  return handled;
}

// Remove requests destruction of the node, so the component's own flag is not enough.
bool InteractiveObject::IsGone() const {
  return IsDestroyRequested() || node().IsDestroyRequested();
}

// Listeners are told first, while the node has not yet been asked to go.
void InteractiveObject::Remove() {
  if (IsGone()) return;
  OnRemoving();
  engine::Destroy(&node());
}

}  // namespace keyhole
