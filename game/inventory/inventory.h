// Inventory: the level's model of the items taken, the order they were taken in and the one
// selected item. It draws nothing; the panel (InventoryObjectsManager) follows its events.
//
//   Inventory* inventory = Inventory::Instance();   // the level start-up object does this
//   inventory->Reinit();                            // learns every item of the level
//   if (!inventory->IsInventoryFull()) inventory->AddObject(item, tappedNode);
//
// Events are raised after the model changed. An item is in the inventory at most once: a second
// add logs and changes nothing (a listed twice item would leave a hidden entry holding a place
// after one removal). The capacity is AppSettings.cellsInInventory; a value that does not parse
// or is not positive is logged once and the panel's cell count is used instead.
//
// Taps find the inventory through InventoryLink::Current(), which answers the cached instance
// only: a tap in a scene without an inventory must not create one.
#pragma once

#include <vector>

#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"
#include "game/core/mono_singleton.h"
#include "game/inventory/inventory_object.h"
#include "game/scene/level_links.h"

namespace keyhole {

class Inventory final : public MonoSingleton<Inventory>, public InventoryLink {
 public:
  static constexpr const char* kTypeName = "Inventory";
  static constexpr int kDefaultCellCount = 6;

  engine::Event<InventoryObject*> AddedObject;
  engine::Event<InventoryObject*> RemovedObject;

  // Authored: the panel shown when an add finds the inventory full.
  engine::Ref<engine::Node> fullInventoryMentor;

  // Collects every item of the loaded scenes (inactive ones included) and follows their
  // selection and removal. Safe to run again.
  void Reinit();

  bool IsInventoryFull();
  // The capacity: cellsInInventory, or the panel's cell count when that is unusable.
  int Capacity();
  // What the capacity falls back to (the panel tells its cell count).
  void SetPanelCellCount(int cellCount) { _panelCellCount = cellCount; }
  void ShowFullMentor();

  void AddObject(InventoryObject* item, engine::Node* tappedObject);
  void RemoveObject(InventoryObject* item);
  void ResetSelectedObject();
  engine::Node* GetSelectedObjectWithAddToInventoryAction() const {
    return selectedGameplayObjectForInventory.get();
  }

  InventoryObject* SelectedObject() const override;
  void SetSelectedObject(InventoryObject* item) { _selectedObject = item; }
  bool NeedSorting() const { return needSorting; }
  void SetNeedSorting(bool value) override { needSorting = value; }

  std::vector<InventoryObject*> InventoryObjects() const;
  std::vector<InventoryObject*> AddedInventoryObjects() const;
  bool Contains(const InventoryObject* item) const;
  bool IsAdded(const InventoryObject* item) const;
  // The items followed now, and following exactly these (level state restore): items that stay
  // keep their subscriptions.
  void TrackedItems(std::vector<engine::Ref<InventoryObject>>& out) const;
  void SetTrackedItems(const std::vector<engine::Ref<InventoryObject>>& items);

  void OnDestroy() override;
  const char* TypeName() const override { return kTypeName; }

 private:
  KEYHOLE_REFLECTED(Inventory);
  struct Tracked {
    engine::Ref<InventoryObject> item;
    engine::EventToken selection = 0;
    engine::EventToken removing = 0;
  };

  Tracked Track(InventoryObject* item);
  void ItemRemoving(InteractiveObject* obj);
  void ItemSelectionChanged(InventoryObject* sender, bool isSelected);
  void Untrack();

  std::vector<Tracked> _inventoryObjects;
  std::vector<engine::Ref<InventoryObject>> _addedInventoryObjects;
  engine::Ref<InventoryObject> _selectedObject;
  engine::Ref<engine::Node> selectedGameplayObjectForInventory;
  bool needSorting = false;
  int _panelCellCount = kDefaultCellCount;
  bool _capacityWarned = false;
};

}  // namespace keyhole
