// InventoryObject: the scene object of one item the player can take.
//
// It waits hidden and inactive in the level's interface until an action adds it to the
// inventory; then it sits in a cell of the panel. A tap with nothing selected runs its plain tap
// operations and selects it; a tap on the selected item deselects it; a tap while another item
// is selected runs this item's operations against that item (a combination) and, when none
// matched, moves the selection here.
//
// The actions that put an item into the inventory take this item's node as the start of the
// flight. Those that replace an item from inside the panel (InventoryStoring::RepacksAfterLanding)
// ask the panel to re-pack after the new item has landed instead of 0.1 s after the removal.
#pragma once

#include "engine/content/reflected.h"
#include "engine/event.h"
#include "game/scene/interactive_object.h"

namespace keyhole {

class InventoryObject;

// Implemented by the actions that store an item (Input() == NodeToStore), so an item can tell a
// plain add from a replacement without looking at the action's class.
class InventoryStoring {
 public:
  virtual ~InventoryStoring() = default;
  // True when run from an item, the item is replaced by another one in its panel.
  virtual bool RepacksAfterLanding() const = 0;
};

class InventoryObject : public InteractiveObject {
 public:
  static constexpr int kAutoSize = 75;

  engine::Event<InventoryObject*, bool> SelectionChanged;

  // Authored (stored with the scene).
  bool selectWhenFinish = false;
  bool AutoSizeScale = true;

  GOIDKind IdentityKind() const override { return GOIDKind::Inventory; }

  bool IsSelected() const { return _isSelected; }
  // Raises SelectionChanged only on a change.
  void SetIsSelected(bool isSelected);
  bool NeedAnimation() const { return needAnimation; }
  void SetNeedAnimation(bool value) { needAnimation = value; }
  bool IsClicked() const { return _isClicked; }

  void OnClick() override;

  // Store actions get this item's node (after setting the inventory's NeedSorting); every other
  // action runs without data.
  bool InvokeGameplayAction(GameplayAction& action) override;
  using InteractiveObject::InvokeGameplayAction;

  void Awake() override;
  const char* TypeName() const override { return "InventoryObject"; }

 protected:
  void AfterHeldItemRun(InteractiveObject* heldItem, bool handled) override;
  void OnSelectedChanged(bool isSelected) { SelectionChanged.Raise(this, isSelected); }

 private:
  KEYHOLE_REFLECTED(InventoryObject);

  bool _isSelected = false;
  bool needAnimation = true;
  bool _isClicked = false;
};

}  // namespace keyhole
