/*
 * Shows the inventory as a column of cells. InventoryObjectsManager builds the cells in Start,
 * puts an added item into the first free cell and empties the cell of a removed one, then closes
 * the gap by moving the items below it up. An item flies to its cell while the cell is locked; the
 * landing calls UnlockCell, which marks the cell full and runs the callback stored with the move.
 * The model's NeedSorting and replacing_ decide whether a removal or a landing starts the packing.
 * Cells must exist before an item can be shown, so Start replays items added earlier.
 */
#include "game/inventory/inventory_panel.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/content/loader.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/inventory/inventory.h"
#include "game/inventory/inventory_object.h"
#include "game/inventory/move_helper.h"
#include "game/settings/game_packs.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "toolkit/label.h"
#include "toolkit/localization.h"
#include "toolkit/sprite.h"

namespace keyhole {

// currentCellState is restored through SetCellState so that the sprite follows the loaded state.
KEYHOLE_COMPONENT(UICellItemController)
    .Field("cellSprite", &UICellItemController::cellSprite)
    .State("inventoryObjectInCell", &UICellItemController::inventoryObjectInCell)
    .State("currentCellState", &UICellItemController::currentCellState,
           [](UICellItemController& cell, const CellVisualState& state) {
             cell.SetCellState(state);
           });
KEYHOLE_COMPONENT(InventoryCellBuilder)
    .Field("backgroundPanel", &InventoryCellBuilder::backgroundPanel)
    .Field("topCaption", &InventoryCellBuilder::topCaption)
    .Field("cellPrefab", &InventoryCellBuilder::cellPrefab)
    .Template()
    .Field("cellCount", &InventoryCellBuilder::cellCount)
    .Field("cellWidthBgOffset", &InventoryCellBuilder::cellWidthBgOffset)
    .Field("cellDYOffset", &InventoryCellBuilder::cellDYOffset)
    .Field("cellActiveSpace", &InventoryCellBuilder::cellActiveSpace)
    .Field("startDYspace", &InventoryCellBuilder::startDYspace)
    .Validate([](const InventoryCellBuilder& builder, std::vector<std::string>& problems) {
      if (builder.cellCount < 1) problems.push_back("cellCount must be at least 1");
      if (builder.cellPrefab.empty()) problems.push_back("cellPrefab: no cell template is set");
    });
// watchedItems holds item references only; SetWatchedItems makes the subscriptions that go with
// them.
KEYHOLE_COMPONENT(InventoryObjectsManager)
    .Field("_inventory", &InventoryObjectsManager::_inventory)
    .Field("_cellBuilder", &InventoryObjectsManager::_cellBuilder)
    .StateProperty<std::vector<engine::Ref<InventoryObject>>>(
        "watchedItems",
        [](const InventoryObjectsManager& panel, std::vector<engine::Ref<InventoryObject>>& out) {
          panel.WatchedItems(out);
        },
        [](InventoryObjectsManager& panel, const std::vector<engine::Ref<InventoryObject>>& items) {
          panel.SetWatchedItems(items);
        });
KEYHOLE_COMPONENT(UIInventoryCaptionController);

namespace {

using State = UICellItemController::CellVisualState;

bool IsLive(const InventoryObject* item) {
  return item && !item->IsGone();
}

// A settings time in seconds; a value that does not parse flies for no time (lands next frame).
float SettingsTime(float (AppSettings::*get)() const, const char* name) {
  try {
    return (ApplicationSettings::Get<AppSettings>().get()->*get)();
  } catch (const std::exception& error) {
    engine::log::Error("{}: {}", name, error.what());
    return 0.0f;
  }
}

}  // namespace

// --- One cell -------------------------------------------------------------------------------

void UICellItemController::InitCell(int width, int height) {
  SetCellState(State::cell_empty);
  SetCellSize(width, height);
}

void UICellItemController::SetCellSize(int width, int height) {
  if (toolkit::Sprite* sprite = cellSprite.get()) sprite->SetSize(width, height);
  if (auto* collider = node().GetComponent<engine::BoxCollider>()) {
    collider->SetSize({static_cast<float>(width), static_cast<float>(height), 0.0f});
  }
}

// A locked cell counts as full, which reserves it while its item is in flight. An item that is
// gone frees the cell even if the state still says full, so the state alone does not tell whether
// there is room.
bool UICellItemController::IsCellFull() const {
  bool occupied = currentCellState == State::cell_full ||
                  currentCellState == State::cell_selected || currentCellState == State::cell_lock;
  return occupied && IsLive(inventoryObjectInCell.get());
}

InventoryObject* UICellItemController::GetObjectFromCell() const {
  InventoryObject* item = inventoryObjectInCell.get();
  return IsLive(item) ? item : nullptr;
}

// Clears the reference only; the state and sprite stay until the caller also sets cell_empty.
void UICellItemController::RemoveInventoryObjectInformation() {
  inventoryObjectInCell.reset();
}

// Does nothing when the state is unchanged. A locked cell shows the empty picture, since its item
// has not landed yet; cell_start has no picture and is logged, with the sprite left as it was.
void UICellItemController::SetCellState(State state) {
  if (state == currentCellState) return;
  currentCellState = state;
  const char* sprite = nullptr;
  switch (state) {
    case State::cell_empty:
    case State::cell_lock:
      sprite = "cell_empty";
      break;
    case State::cell_full:
      sprite = "cell_full";
      break;
    case State::cell_selected:
      sprite = "cell_selected";
      break;
    case State::cell_start:
      engine::log::Warning("Incorrect cell visual state");
      return;
  }
  if (toolkit::Sprite* cell = cellSprite.get()) cell->SetSpriteName(sprite);
}

// Returns false only for an occupied cell. Otherwise the item either flies, with the callback run
// at landing, or is placed at once, with the callback run before this returns; callers must be
// ready for both. The item must not be null.
bool UICellItemController::PutObjectInCell(InventoryObject* item, engine::Node* activatingObject,
                                           float moveTime, std::function<void()> callbackHandler) {
  if (IsCellFull()) {
    engine::log::Warning("Cell is full, can't add new object");
    return false;
  }
  // Stored after the full check, so a refused put leaves alone the callback of the item already in
  // the cell.
  callbackPutObjectInInventory = std::move(callbackHandler);
  inventoryObjectInCell = item;
  auto* mover = item->node().GetComponent<MoveHelper>();
  if (item->NeedAnimation() && mover && activatingObject) {
    SetCellState(State::cell_lock);
    // The cell or the item can be destroyed during the flight, so the landing holds references and
    // looks them up again.
    engine::Ref<UICellItemController> self(this);
    engine::Ref<InventoryObject> flying(item);
    mover->StartMoveAnimation(activatingObject->transform().position(), transform().position(),
                              moveTime, [self, flying] {
                                if (UICellItemController* cell = self.get()) {
                                  cell->UnlockCell(flying.get());
                                }
                              });
    return true;
  }
  item->transform().SetPosition(transform().position());
  UnlockCell(item);
  return true;
}

void UICellItemController::UnlockCell(InventoryObject* item) {
  // A landing counts only if the cell still holds that item; one that was removed or replaced
  // meanwhile changes nothing and runs no callback.
  if (!item || inventoryObjectInCell.get() != item) return;
  SetCellState(State::cell_full);
  if (item->selectWhenFinish) {
    item->SetIsSelected(true);
    // Set here as well as through the event: an item placed at once is not watched yet, since
    // AddedObjectToInventory calls Watch after the put.
    SetCellState(State::cell_selected);
  }
  // Emptied before the call, because the callback can start packing, which may put another item
  // and callback into this very cell.
  if (auto callback = std::exchange(callbackPutObjectInInventory, nullptr)) callback();
}

// Resets a cell whose item is missing or gone; a locked cell with a live item in flight is left
// alone.
void UICellItemController::UnlockCellIfNotObjects() {
  if (GetObjectFromCell()) return;
  RemoveInventoryObjectInformation();
  SetCellState(State::cell_empty);
}

void UICellItemController::OnClick() {
  InventoryObject* item = GetObjectFromCell();
  if (item && currentCellState != State::cell_lock) item->OnClick();
}

// --- Layout ---------------------------------------------------------------------------------

std::vector<UICellItemController*> InventoryCellBuilder::BuildCellsUIAndGetList() {
  std::vector<UICellItemController*> cells;
  toolkit::Sprite* background = backgroundPanel.get();
  toolkit::Label* caption = topCaption.get();
  if (!background || !caption) {
    engine::log::Error("{}: the cell builder needs its background and caption", node().name());
    return cells;
  }
  // Anchors and text are brought up to date first, since the sizes and the start position are read
  // from them.
  background->UpdateAnchors();
  caption->UpdateAnchors();
  caption->ProcessText();
  scaleFactor = static_cast<float>(background->height()) / kReferenceHeight;
  glm::vec3 start = caption->transform().localPosition();
  // The level from which the cells are stacked downwards. A caption at 300 with height 41, a
  // startDYspace of 10 and a scale of 1 gives 300 - (10 + 20) = 270; the half height is an integer
  // division.
  start.y -= startDYspace * scaleFactor + static_cast<float>(caption->height() / 2);
  const int count = CellCount();
  // Adding 1 before truncating rounds up: 500 over 6 cells is 83.3 and gives 84, while an exact
  // 480 over 6 gives 81, so the cells together come out slightly taller than cellActiveSpace.
  const int height = static_cast<int>(cellActiveSpace / static_cast<float>(count) + 1.0f);
  const int width = std::min(background->width() - 2 * cellWidthBgOffset, maxCellWidth);
  for (int i = 0; i < count; ++i) {
    engine::Node* cellNode = engine::content::Instantiate(cellPrefab, &node());
    auto* cell = cellNode ? cellNode->GetComponent<UICellItemController>() : nullptr;
    if (!cell) {
      engine::log::Error("{}: the cell template {} has no cell controller", node().name(),
                         cellPrefab);
      if (cellNode) engine::Destroy(cellNode);
      // The other cells use the same template, so the loop stops; the cells built so far are still
      // returned, and the list can be shorter than CellCount.
      break;
    }
    if (toolkit::Sprite* sprite = cell->cellSprite.get()) sprite->SetSize(width, height);
    glm::vec3 position = start;
    position.x = 0.0f;
    // With height 84 and cellDYOffset 2, cell 0 is placed 42 below start and cell 1 is placed 86 +
    // 42 = 128 below it.
    position.y -= static_cast<float>(i * (height + cellDYOffset) + height / 2);
    cellNode->transform().SetLocalPosition(position);
    cell->InitCell(width, height);
    cells.push_back(cell);
  }
  return cells;
}

// --- The panel ------------------------------------------------------------------------------

Inventory* InventoryObjectsManager::Model() const {
  return _inventory.get();
}

void InventoryObjectsManager::Awake() {
  // The Update only answers Space: it sleeps until a Space goes up (in that frame's input).
  keyReleased_ = engine::input().keyReleased.Subscribe([this](engine::KeyCode key) {
    if (key == engine::KeyCode::Space) SetIdle(false);
  });
  if (!_inventory.get()) _inventory = Inventory::Instance();
  Inventory* inventory = Model();
  if (!inventory) return;
  // Adds raised before Start has built the cells find no free cell and are ignored by the handler;
  // Start picks them up from the model.
  added_ = inventory->AddedObject.Subscribe(
      [this](InventoryObject* item) { AddedObjectToInventory(item); });
  removed_ = inventory->RemovedObject.Subscribe(
      [this](InventoryObject* item) { RemovedObjectFromInventory(item); });
}

void InventoryObjectsManager::Start() {
  if (InventoryCellBuilder* builder = _cellBuilder.get()) {
    for (UICellItemController* cell : builder->BuildCellsUIAndGetList())
      cellList.emplace_back(cell);
    if (Inventory* inventory = Model()) inventory->SetPanelCellCount(builder->CellCount());
  }
  if (Inventory* inventory = Model()) {
    for (InventoryObject* item : inventory->AddedInventoryObjects())
      AddedObjectToInventory(item);
  }
}

void InventoryObjectsManager::Update() {
  if (engine::input().GetKeyUp(engine::KeyCode::Space)) SortInventoryObjects();
  SetIdle(true);  // until the next Space goes up
}

void InventoryObjectsManager::OnDestroy() {
  engine::input().keyReleased.Unsubscribe(keyReleased_);
  if (Inventory* inventory = Model()) {
    inventory->AddedObject.Unsubscribe(added_);
    inventory->RemovedObject.Unsubscribe(removed_);
  }
  for (const Watched& w : watched_) {
    if (InventoryObject* item = w.item.get()) item->SelectionChanged.Unsubscribe(w.token);
  }
  watched_.clear();
  cellList.clear();
}

// Appends the new entry at the back, which SetWatchedItems relies on to pick it up.
void InventoryObjectsManager::Watch(InventoryObject* item) {
  Watched w;
  w.item = item;
  w.token = item->SelectionChanged.Subscribe([this](InventoryObject* sender, bool isSelected) {
    SelectObjectInInventory(sender, isSelected);
  });
  watched_.push_back(w);
}

void InventoryObjectsManager::WatchedItems(std::vector<engine::Ref<InventoryObject>>& out) const {
  out.clear();
  for (const Watched& w : watched_)
    out.push_back(w.item);
}

// Watching A and B and given B and C, it carries B over with its token, watches C, and
// unsubscribes from A, the only entry left in watched_. A reference that neither was watched nor
// resolves is skipped.
void InventoryObjectsManager::SetWatchedItems(
    const std::vector<engine::Ref<InventoryObject>>& items) {
  std::vector<Watched> next;
  next.reserve(items.size());
  for (const auto& ref : items) {
    auto it = std::find_if(watched_.begin(), watched_.end(),
                           [&](const Watched& w) { return w.item == ref; });
    if (it != watched_.end()) {
      next.push_back(*it);
      watched_.erase(it);
    } else if (InventoryObject* item = ref.get()) {
      Watch(item);
      next.push_back(watched_.back());
      watched_.pop_back();
    }
  }
  for (const Watched& w : watched_) {
    if (InventoryObject* item = w.item.get()) item->SelectionChanged.Unsubscribe(w.token);
  }
  watched_ = std::move(next);
}

void InventoryObjectsManager::Unwatch(InventoryObject* item) {
  auto it = std::find_if(watched_.begin(), watched_.end(),
                         [item](const Watched& w) { return w.item.get() == item; });
  if (it == watched_.end()) return;
  item->SelectionChanged.Unsubscribe(it->token);
  watched_.erase(it);
}

// An index out of range, including the -1 the searches return, gives null, so a search result can
// be passed straight in.
UICellItemController* InventoryObjectsManager::Cell(int index) const {
  if (index < 0 || index >= CellCountBuilt()) return nullptr;
  return cellList[static_cast<size_t>(index)].get();
}

void InventoryObjectsManager::AddedObjectToInventory(InventoryObject* item) {
  Inventory* inventory = Model();
  // Without a free cell the item stays in the model but is not shown. IsEmptyCellInList is asked
  // before GetFirstEmptyCellIndex, which logs a warning when it finds none.
  if (!inventory || !IsLive(item) || !IsEmptyCellInList() || IsObjectInList(item)) return;
  UICellItemController* cell = Cell(GetFirstEmptyCellIndex());
  if (!cell) return;
  float time = 0.0f;
  std::function<void()> callback;
  // A set flag means an item is being replaced from inside the panel, so the in-panel time applies
  // and packing waits for the landing.
  if (inventory->NeedSorting()) {
    time = SettingsTime(&AppSettings::GetAnimationInInventoryTime, "animationInInventoryTime");
    engine::Ref<InventoryObjectsManager> self(this);
    callback = [self] {
      if (InventoryObjectsManager* manager = self.get()) manager->SortAfterReplacement();
    };
  } else {
    time = SettingsTime(&AppSettings::GetAnimationToInventoryTime, "animationToInventoryTime");
  }
  // Noted now, because the move below leaves callback in an unspecified state.
  const bool replacement = static_cast<bool>(callback);
  if (!cell->PutObjectInCell(item, inventory->GetSelectedObjectWithAddToInventoryAction(), time,
                             std::move(callback))) {
    return;
  }
  // A replacement that landed at once has packed already.
  if (replacement && cell->GetCellState() == State::cell_lock) replacing_ = item;
  Watch(item);
}

void InventoryObjectsManager::SortAfterReplacement() {
  replacing_.reset();
  if (Inventory* inventory = Model()) inventory->SetNeedSorting(false);
  SortInventoryObjects();
}

void InventoryObjectsManager::RemovedObjectFromInventory(InventoryObject* item) {
  int index = GetCellIndexWithCurrentObject(item);
  if (replacing_.get() == item) replacing_.reset();  // its landing will not come
  // An item without a cell skips this part, but the packing is scheduled all the same.
  if (UICellItemController* cell = Cell(index)) {
    Unwatch(item);
    // A removal mid-flight: the item must not land in a cell that is no longer its own.
    if (auto* mover = item->node().GetComponent<MoveHelper>()) mover->Cancel();
    item->SetIsVisible(false);
    cell->RemoveInventoryObjectInformation();
    cell->SetCellState(State::cell_empty);
  }
  if (engine::Engine* running = engine::Engine::TryGet()) {
    // Each removal restarts the delay, so several in quick succession lead to one packing,
    // kSortDelay after the last.
    running->routines().CancelInvoke(sortCall_);
    sortCall_ = running->routines().Invoke(
        kSortDelay, [this] { CheckSorting(); }, this);
  }
}

void InventoryObjectsManager::CheckSorting() {
  sortCall_ = 0;
  Inventory* inventory = Model();
  if (!inventory) return;
  if (inventory->NeedSorting()) {
    if (replacing_.get()) return;  // the replacement packs when it lands
    // Set by a replacement that added nothing (refused, or its item was in already): left
    // set, it would keep every later removal from packing.
    inventory->SetNeedSorting(false);
  }
  SortInventoryObjects();
}

// Closes the first gap in one pass from top to bottom, each item moving up by at most one cell.
// With A, empty, C, D the first free index is 1: C moves to 1, which frees 2 for D, giving A, C,
// D, empty. The order matters, as each move makes room for the next. Nothing happens when no items
// are held, the model is at capacity, or the only free cell is the last.
void InventoryObjectsManager::SortInventoryObjects() {
  Inventory* inventory = Model();
  if (!inventory) return;
  const int n = static_cast<int>(inventory->AddedInventoryObjects().size());
  if (n == 0 || n >= inventory->Capacity() || !IsEmptyCellInList()) return;
  const int e = GetFirstEmptyCellIndex();
  const int last = CellCountBuilt() - 1;
  if (e < 0 || e >= last) return;
  for (int j = e + 1; j <= last; ++j)
    MoveCellItemUp(j, j == last);
}

void InventoryObjectsManager::MoveCellItemUp(int cellIndex, bool lastIndex) {
  UICellItemController* above = Cell(cellIndex - 1);
  UICellItemController* cell = Cell(cellIndex);
  if (cellIndex == 0 || !above || !cell || above->IsCellFull() || !cell->IsCellFull()) return;
  InventoryObject* item = cell->GetObjectFromCell();
  if (!item) return;
  // Released before the flight so that the next cell's item can move in; the node still serves as
  // the start point.
  cell->RemoveInventoryObjectInformation();
  cell->SetCellState(State::cell_empty);
  std::function<void()> callback;
  // Only an item leaving the last cell carries the sweep; when that cell was empty, no CleanEmpty
  // follows the pass.
  if (lastIndex) {
    engine::Ref<InventoryObjectsManager> self(this);
    callback = [self] {
      if (InventoryObjectsManager* manager = self.get()) manager->CleanEmpty();
    };
  }
  above->PutObjectInCell(
      item, &cell->node(),
      SettingsTime(&AppSettings::GetAnimationInInventoryTime, "animationInInventoryTime"),
      std::move(callback));
}

void InventoryObjectsManager::CleanEmpty() {
  for (const auto& ref : cellList) {
    if (UICellItemController* cell = ref.get()) cell->UnlockCellIfNotObjects();
  }
}

void InventoryObjectsManager::SelectObjectInInventory(InventoryObject* item, bool isSelected) {
  UICellItemController* cell = Cell(GetCellIndexWithCurrentObject(item));
  if (!cell) {
    engine::log::Warning("Incorrent cell index");
    return;
  }
  // A deselected item stays in its cell, which goes back from cell_selected to cell_full; a cell
  // that is not occupied is cleared instead.
  if (isSelected) {
    cell->SetCellState(State::cell_selected);
  } else if (cell->IsCellFull()) {
    cell->SetCellState(State::cell_full);
  } else {
    cell->RemoveInventoryObjectInformation();
    cell->SetCellState(State::cell_empty);
  }
}

bool InventoryObjectsManager::IsEmptyCellInList() const {
  return std::any_of(cellList.begin(), cellList.end(), [](const auto& ref) {
    const UICellItemController* cell = ref.get();
    return cell && !cell->IsCellFull();
  });
}

int InventoryObjectsManager::GetFirstEmptyCellIndex() const {
  for (int i = 0; i < CellCountBuilt(); ++i) {
    UICellItemController* cell = Cell(i);
    if (cell && !cell->IsCellFull()) return i;
  }
  engine::log::Warning("Empty cell was not founded");
  return -1;
}

bool InventoryObjectsManager::IsObjectInList(const InventoryObject* item) const {
  return std::any_of(cellList.begin(), cellList.end(), [item](const auto& ref) {
    const UICellItemController* cell = ref.get();
    return cell && item && cell->GetObjectFromCell() == item;
  });
}

int InventoryObjectsManager::GetCellIndexWithCurrentObject(const InventoryObject* item) const {
  for (int i = 0; i < CellCountBuilt(); ++i) {
    UICellItemController* cell = Cell(i);
    if (cell && item && cell->GetObjectFromCell() == item) return i;
  }
  engine::log::Warning("Object not found in cell list");
  return -1;
}

// --- Caption --------------------------------------------------------------------------------

void UIInventoryCaptionController::Start() {
  auto* label = node().GetComponent<toolkit::Label>();
  if (!label) return;
  toolkit::Localization& table = toolkit::Localization::Current();
  GameManager* game = GameManager::Instance();
  // The secret room is tested first, so its caption wins even when a pack and level are set.
  if (game && game->IsSecretRoom()) {
    label->text = table.Get("secretRoom");
    return;
  }
  // Outside a level of the catalogue (a scene started by name) the caption names the panel, in
  // the interface language when the table has the key "inventory".
  const std::string fallback = table.HasKey("inventory") ? table.Get("inventory") : "Inventory";
  PackConfigManager* packs = PackConfigManager::Instance();
  if (!packs || packs->ActualPackIndex() < 0 || packs->ActualLevelIndex() < 0) {
    label->text = fallback;
    return;
  }
  auto level = packs->GetActualLevel();
  // The level's name is a key into the localization table, not the text shown.
  label->text = level ? table.Get(level->LevelName()) : fallback;
}

}  // namespace keyhole
