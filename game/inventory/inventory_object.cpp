/*
 * Turns a tap on an item into gameplay operations and a selection change. OnClick looks up the
 * held item in the cached inventory and runs either this item's own operations or the ones against
 * the held item, after which AfterHeldItemRun decides who stays selected. Taps change the selected
 * flag through SetIsSelected, whose event keeps the inventory and the panel in step.
 */
#include "game/inventory/inventory_object.h"

#include "engine/content/reflect.h"
#include "engine/node.h"
#include "game/inventory/inventory.h"
#include "toolkit/widget.h"

namespace keyhole {

KEYHOLE_COMPONENT(InventoryObject)
    .Base<InteractiveObject>()
    .Field("selectWhenFinish", &InventoryObject::selectWhenFinish)
    .Field("AutoSizeScale", &InventoryObject::AutoSizeScale)
    .State("_isSelected", &InventoryObject::_isSelected)
    .State("_isClicked", &InventoryObject::_isClicked)
    .StateMatters([](const InventoryObject& item) { return item.TellsFirstTapApart(); });

void InventoryObject::Awake() {
  if (!AutoSizeScale) return;
  if (toolkit::Widget* widget = WidgetComponent()) widget->SetSize(kAutoSize, kAutoSize);
}

void InventoryObject::SetIsSelected(bool isSelected) {
  if (_isSelected == isSelected) return;
  // Stored before the event, so a handler that sets the same value again stops at the check above.
  _isSelected = isSelected;
  OnSelectedChanged(isSelected);
}

void InventoryObject::OnClick() {
  Inventory* inventory = Inventory::CachedInstance();
  InventoryObject* selected = inventory ? inventory->SelectedObject() : nullptr;
  if (!selected) {
    engine::Ref<InventoryObject> self(this);
    ProcessOperations(GameplayEvent::SimpleClick);
    if (!_isClicked) {
      _isClicked = true;
      ProcessOperations(GameplayEvent::FirstClick);
    } else {
      ProcessOperations(GameplayEvent::NotFirstClick);
    }
    // The operations above may have removed this item or selected it already, so the reference is
    // tested before the rest.
    if (self.get() && !IsGone() && !_isSelected) SetIsSelected(true);
    return;
  }
  // The run ends in AfterHeldItemRun, which settles the selection (a tap on the selected item
  // itself only deselects it).
  ProcessOperations(static_cast<InteractiveObject&>(*selected));
}

void InventoryObject::AfterHeldItemRun(InteractiveObject* heldItem, bool handled) {
  auto* held = dynamic_cast<InventoryObject*>(heldItem);
  if (held) held->SetIsSelected(false);
  if (!handled && held != this && !IsGone()) SetIsSelected(true);
}

bool InventoryObject::InvokeGameplayAction(GameplayAction& action) {
  if (action.Input() != ActionInput::NodeToStore) return action.Invoke();
  const auto* storing = dynamic_cast<const InventoryStoring*>(&action);
  // Set before the action runs, because an add raises AddedObject and the panel reads the flag
  // there; a plain add writes false.
  if (Inventory* inventory = Inventory::CachedInstance()) {
    inventory->SetNeedSorting(storing && storing->RepacksAfterLanding());
  }
  return action.Invoke(ActionData{&node()});
}

}  // namespace keyhole
