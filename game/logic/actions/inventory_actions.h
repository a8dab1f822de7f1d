// The actions that put items into the inventory, take them out, select and deselect them, and
// collect the bonus items counted across the game.
//
// The two store actions take the node the player tapped (ActionInput::NodeToStore): the item's
// flight into its cell starts there. Both return false when the inventory is full (after showing
// the full-inventory panel), which leaves the operation pending for a later tap; a replacement
// of an item by another is never refused for fullness.
#pragma once

#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/inventory/inventory_object.h"
#include "game/logic/gameplay_action.h"
#include "game/scene/gameplay_object.h"

namespace keyhole {

class ItemSettings;
class UserData;

// "ACTION! Add object to inventory: " + the item's name.
class AddObjectToInventory final : public GameplayAction, public InventoryStoring {
 public:
  engine::Ref<InventoryObject> ActionObject;
  bool needAnimation = true;
  bool selectWhenFinish = false;

  bool Invoke(const ActionData& data) override;
  ActionInput Input() const override { return ActionInput::NodeToStore; }
  bool RepacksAfterLanding() const override { return false; }

 private:
  KEYHOLE_REFLECTED(AddObjectToInventory);
};

// "ACTION! Remove {0} and add {1} to inventory: " with the two names. Removing an item frees its
// place before the new one is added.
class RemoveObjectAndAddObjectToInventory final : public GameplayAction, public InventoryStoring {
 public:
  engine::Ref<InteractiveObject> RemoveObject;
  engine::Ref<InventoryObject> AddObject;
  bool needAnimation = true;
  bool selectWhenFinish = false;

  bool Invoke(const ActionData& data) override;
  ActionInput Input() const override { return ActionInput::NodeToStore; }
  bool RepacksAfterLanding() const override { return true; }

 private:
  KEYHOLE_REFLECTED(RemoveObjectAndAddObjectToInventory);
};

// "ACTION! Remove object form inventory: " + the item's name.
class RemoveObjectFromInventory final : public GameplayAction {
 public:
  engine::Ref<InventoryObject> ActionObject;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(RemoveObjectFromInventory);
};

// "ACTION! Select object in inventory: " + the item's name. Only an item that is in the
// inventory can be selected (a selected item outside it would turn every later tap into a
// combination); any other is logged.
class SelectObjectInInventory final : public GameplayAction {
 public:
  engine::Ref<InventoryObject> ActionObject;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(SelectObjectInInventory);
};

// "ACTION! Deselect object in inventory".
class DeselectObjectInInventory final : public GameplayAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(DeselectObjectInInventory);
};

// Collects a bonus item: records its ID in the user's ItemSettings, counts it in UserData,
// removes the object and flies a sign ("GamePrefabs/ItemSignPrefab") from where it was to the
// top-left corner; the count is published (GameManager::SetCollectedItemsCount) when the sign
// lands, or at once when there is no target node or camera for it. The count is derived from
// the recorded IDs, so an ID recorded by an earlier run whose count was never written still
// counts. A failed write is logged and the run finishes from the cached records. Always true.
//
// When its level goes live, a collectable whose ID is recorded (found in an earlier visit) is
// removed at once, so it cannot be collected twice; once the whole collection is complete, every
// collectable is. A collection without a total (itemsCount 0) is never complete.
class AddItemAndRemoveObject final : public GameplayAction {
 public:
  static constexpr float kCornerInset = 50.0f;

  engine::Ref<GameplayObject> ActionObject;
  bool Invoke() override;
  // The level-start removal above; true when the object was removed.
  bool RemoveIfCollected(const ItemSettings& items, const UserData& userData);

 private:
  KEYHOLE_REFLECTED(AddItemAndRemoveObject);
  // False when the sign cannot fly (no template, target node or camera).
  bool StartMoveAnimation(glm::vec3 startPos);
  void RemoveObject();
  void FinishAction();

  engine::Ref<engine::Node> moveObject;
};

}  // namespace keyhole
