// The inventory panel: the column of cells beside the level in which the taken items sit.
//
//   InventoryCellBuilder         lays the cells out once, from the background and caption sizes
//   InventoryObjectsManager      follows the model: fills the first empty cell, empties a cell
//                                and, 0.1 s after a removal, packs the column from the top
//   UICellItemController         one cell: its look, its item, the item's landing
//   UIInventoryCaptionController the caption above the cells (the level's name)
//
// A cell is locked while its item flies in: taps on it are ignored, and it counts as occupied.
// A landing does nothing unless the cell still holds the item that flew (a removal cancels the
// flight). A replacement inside the panel (the model's NeedSorting) packs when the new item has
// landed, and clears NeedSorting then, so later removals pack as usual; a NeedSorting without a
// replacement in flight (the replacement added nothing) is cleared by the next packing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "toolkit/touch_events.h"

namespace keyhole::toolkit {
class Label;
class Sprite;
}  // namespace keyhole::toolkit

namespace keyhole {

class Inventory;
class InventoryObject;

class UICellItemController final : public engine::Component, public toolkit::TouchHandler {
 public:
  enum class CellVisualState : int {
    cell_start = 0,
    cell_empty = 1,
    cell_full = 2,
    cell_selected = 3,
    cell_lock = 4,
  };

  // Authored on the template: the cell's sprite.
  engine::Ref<toolkit::Sprite> cellSprite;

  void InitCell(int width, int height);
  // Puts the item into the cell: flying from the activating node when the item wants a flight
  // and has a mover, else at once. False (after logging) when the cell is full.
  bool PutObjectInCell(InventoryObject* item, engine::Node* activatingObject, float moveTime,
                       std::function<void()> callbackHandler);
  // The landing of `item`; nothing unless the cell still holds it.
  void UnlockCell(InventoryObject* item);
  void UnlockCellIfNotObjects();
  InventoryObject* GetObjectFromCell() const;
  void RemoveInventoryObjectInformation();
  void SetCellState(CellVisualState state);
  void SetCellSize(int width, int height);
  CellVisualState GetCellState() const { return currentCellState; }
  bool IsCellFull() const;

  void OnClick() override;
  const char* TypeName() const override { return "UICellItemController"; }

 private:
  KEYHOLE_REFLECTED(UICellItemController);
  CellVisualState currentCellState = CellVisualState::cell_start;
  engine::Ref<InventoryObject> inventoryObjectInCell;
  std::function<void()> callbackPutObjectInInventory;
};

class InventoryCellBuilder final : public engine::Component {
 public:
  static constexpr float kReferenceHeight = 640.0f;
  static constexpr int maxCellWidth = 110;

  engine::Ref<toolkit::Sprite> backgroundPanel;
  engine::Ref<toolkit::Label> topCaption;
  std::string cellPrefab;  // template path of one cell
  int cellCount = 6;
  int cellWidthBgOffset = 4;
  int cellDYOffset = 0;
  float cellActiveSpace = 540.0f;
  float startDYspace = 0.0f;

  // Builds the cells under this node, top to bottom; a cell count below 1 is taken as 1.
  std::vector<UICellItemController*> BuildCellsUIAndGetList();
  int CellCount() const { return cellCount < 1 ? 1 : cellCount; }
  float ScaleFactor() const { return scaleFactor; }
  const char* TypeName() const override { return "InventoryCellBuilder"; }

 private:
  KEYHOLE_REFLECTED(InventoryCellBuilder);
  float scaleFactor = 1.0f;
};

class InventoryObjectsManager final : public engine::Component {
 public:
  static constexpr double kSortDelay = 0.1;

  engine::Ref<Inventory> _inventory;
  engine::Ref<InventoryCellBuilder> _cellBuilder;

  void AddedObjectToInventory(InventoryObject* item);
  void RemovedObjectFromInventory(InventoryObject* item);
  void CheckSorting();
  void SelectObjectInInventory(InventoryObject* item, bool isSelected);
  void SortInventoryObjects();
  void MoveCellItemUp(int cellIndex, bool lastIndex);
  void CleanEmpty();
  bool IsEmptyCellInList() const;
  int GetFirstEmptyCellIndex() const;
  bool IsObjectInList(const InventoryObject* item) const;
  int GetCellIndexWithCurrentObject(const InventoryObject* item) const;
  UICellItemController* Cell(int index) const;
  int CellCountBuilt() const { return static_cast<int>(cellList.size()); }
  // The items whose selection the panel follows, and following exactly these (level state
  // restore).
  void WatchedItems(std::vector<engine::Ref<InventoryObject>>& out) const;
  void SetWatchedItems(const std::vector<engine::Ref<InventoryObject>>& items);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "InventoryObjectsManager"; }

 private:
  KEYHOLE_REFLECTED(InventoryObjectsManager);
  struct Watched {
    engine::Ref<InventoryObject> item;
    engine::EventToken token = 0;
  };
  Inventory* Model() const;
  void Watch(InventoryObject* item);
  void Unwatch(InventoryObject* item);
  // Packs after a replacement's landing and ends the replacement.
  void SortAfterReplacement();

  std::vector<engine::Ref<UICellItemController>> cellList;
  std::vector<Watched> watched_;
  engine::EventToken added_ = 0;
  engine::EventToken removed_ = 0;
  engine::EventToken keyReleased_ = 0;
  engine::RoutineId sortCall_ = 0;
  // The replacement in flight whose landing packs the column (NeedSorting), if any.
  engine::Ref<InventoryObject> replacing_;
};

class UIInventoryCaptionController final : public engine::Component {
 public:
  void Start() override;
  const char* TypeName() const override { return "UIInventoryCaptionController"; }

 private:
  KEYHOLE_REFLECTED(UIInventoryCaptionController);
};

}  // namespace keyhole
