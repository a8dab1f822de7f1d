/*
 * Keeps two lists over the level's items: the ones it follows, each with its event tokens, and the
 * ones taken. Reinit or a state restore fills the first, and AddObject and RemoveObject refuse an
 * item that is not in it, so one of those two has to run before items can be taken. Items report
 * back through SelectionChanged and Removing, which keeps the selection single and takes a
 * vanishing item out of both lists. These subscriptions capture the inventory itself, so OnDestroy
 * drops them.
 */
#include "game/inventory/inventory.h"

#include <algorithm>
#include <exception>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/plugin.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/core/start_initializers.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"

namespace keyhole {

// trackedItems is stored as plain item references because an event token only means something to
// the live subscription it came from; loading subscribes again where needed.
KEYHOLE_COMPONENT(Inventory)
    .Field("fullInventoryMentor", &Inventory::fullInventoryMentor)
    .StateProperty<std::vector<engine::Ref<InventoryObject>>>(
        "trackedItems",
        [](const Inventory& inventory, std::vector<engine::Ref<InventoryObject>>& out) {
          inventory.TrackedItems(out);
        },
        [](Inventory& inventory, const std::vector<engine::Ref<InventoryObject>>& items) {
          inventory.SetTrackedItems(items);
        })
    .State("_addedInventoryObjects", &Inventory::_addedInventoryObjects)
    .State("_selectedObject", &Inventory::_selectedObject)
    .State("needSorting", &Inventory::needSorting);

namespace {

// The level start-up object fetches and resets the inventory through its hook; taps reach it
// through the level links, which answer the cached instance only.
[[maybe_unused]] const bool kRegistered = engine::RegisterPlugin({
    "game.inventory",
    310,
    [](engine::Engine& engine) {
      StartLevelInitializerObject::InventoryHook() = []() -> engine::Component* {
        Inventory* inventory = Inventory::Instance();
        if (inventory) inventory->Reinit();
        return inventory;
      };
      LevelLinks::Of(engine).findInventory = []() -> InventoryLink* {
        return Inventory::CachedInstance();
      };
    },
    nullptr,
});

bool IsLive(const InventoryObject* item) {
  return item && !item->IsGone();
}

}  // namespace

void Inventory::Reinit() {
  // Dropping the old subscriptions first keeps a second run from handling events twice. Without a
  // running engine the list stays empty, and adds are then refused.
  Untrack();
  engine::Engine* running = engine::Engine::TryGet();
  if (!running) return;
  for (InventoryObject* item : running->scenes().FindObjectsOfType<InventoryObject>(true))
    _inventoryObjects.push_back(Track(item));
}

// Subscribes but does not store the entry: the caller must keep the returned tokens, which are
// needed to unsubscribe.
Inventory::Tracked Inventory::Track(InventoryObject* item) {
  Tracked tracked;
  tracked.item = item;
  tracked.selection =
      item->SelectionChanged.Subscribe([this](InventoryObject* sender, bool isSelected) {
        ItemSelectionChanged(sender, isSelected);
      });
  tracked.removing =
      item->Removing.Subscribe([this](InteractiveObject* obj) { ItemRemoving(obj); });
  return tracked;
}

void Inventory::TrackedItems(std::vector<engine::Ref<InventoryObject>>& out) const {
  out.clear();
  for (const Tracked& tracked : _inventoryObjects)
    out.push_back(tracked.item);
}

// Following A and B and given B and C, it carries B over with its tokens, subscribes to C, and
// Untrack then releases A, the one left behind. The result follows the order of the given list; a
// reference that neither was followed nor resolves is skipped.
void Inventory::SetTrackedItems(const std::vector<engine::Ref<InventoryObject>>& items) {
  std::vector<Tracked> next;
  next.reserve(items.size());
  for (const auto& ref : items) {
    auto it = std::find_if(_inventoryObjects.begin(), _inventoryObjects.end(),
                           [&](const Tracked& t) { return t.item == ref; });
    if (it != _inventoryObjects.end()) {
      next.push_back(*it);
      // Taken out of the old list so that the Untrack below does not cancel the subscriptions just
      // carried over.
      _inventoryObjects.erase(it);
    } else if (InventoryObject* item = ref.get()) {
      next.push_back(Track(item));
    }
  }
  Untrack();
  _inventoryObjects = std::move(next);
}

void Inventory::Untrack() {
  for (Tracked& tracked : _inventoryObjects) {
    if (InventoryObject* item = tracked.item.get()) {
      item->SelectionChanged.Unsubscribe(tracked.selection);
      item->Removing.Unsubscribe(tracked.removing);
    }
  }
  _inventoryObjects.clear();
}

void Inventory::OnDestroy() {
  Untrack();
}

// A positive setting wins: 8 gives 8. With a setting of 0, no settings record or a value that
// throws, a panel of 5 cells gives 5. The fallback is never below 1, and both failure paths share
// _capacityWarned, so repeated queries log once.
int Inventory::Capacity() {
  int fallback = std::max(1, _panelCellCount);
  int parsed = 0;
  try {
    auto settings = ApplicationSettings::Get<AppSettings>();
    parsed = settings ? settings->GetCellsInInventoryCount() : 0;
  } catch (const std::exception& error) {
    if (!_capacityWarned) engine::log::Error("cellsInInventory: {}", error.what());
    _capacityWarned = true;
    return fallback;
  }
  if (parsed > 0) return parsed;
  if (!_capacityWarned) {
    engine::log::Error("cellsInInventory is {}; the panel's {} cells are used", parsed, fallback);
  }
  _capacityWarned = true;
  return fallback;
}

bool Inventory::IsInventoryFull() {
  return static_cast<int>(_addedInventoryObjects.size()) >= Capacity();
}

void Inventory::ShowFullMentor() {
  if (engine::Node* panel = fullInventoryMentor.get()) panel->SetActive(true);
}

// Tells whether the item is followed, not whether it was taken; IsAdded answers that.
bool Inventory::Contains(const InventoryObject* item) const {
  return item && std::any_of(_inventoryObjects.begin(), _inventoryObjects.end(),
                             [item](const Tracked& t) { return t.item.get() == item; });
}

bool Inventory::IsAdded(const InventoryObject* item) const {
  return item && std::any_of(_addedInventoryObjects.begin(), _addedInventoryObjects.end(),
                             [item](const auto& ref) { return ref.get() == item; });
}

void Inventory::AddObject(InventoryObject* item, engine::Node* tappedObject) {
  // The capacity is left to the caller. A null item fails Contains, and IsLive then keeps the log
  // from reading its node.
  if (!Contains(item)) {
    if (IsLive(item)) engine::log::Warning("InventoryObject {} not found", item->node().name());
    return;
  }
  if (IsAdded(item)) {
    engine::log::Warning("InventoryObject {} is already in the inventory", item->node().name());
    return;
  }
  // Set before the event because the panel reads this node while handling AddedObject, as the
  // start of the flight.
  selectedGameplayObjectForInventory = tappedObject;
  item->SetIsActive(true);
  item->SetIsVisible(true);
  _addedInventoryObjects.emplace_back(item);
  AddedObject.Raise(item);
}

void Inventory::RemoveObject(InventoryObject* item) {
  if (!Contains(item)) {
    if (IsLive(item)) engine::log::Warning("InventoryObject {} not found", item->node().name());
    return;
  }
  item->SetIsActive(false);
  item->SetIsVisible(false);
  auto it = std::find_if(_addedInventoryObjects.begin(), _addedInventoryObjects.end(),
                         [item](const auto& ref) { return ref.get() == item; });
  if (it != _addedInventoryObjects.end()) _addedInventoryObjects.erase(it);
  // Deselecting comes before RemovedObject, while the panel still watches the item; the change
  // event also clears _selectedObject through ItemSelectionChanged.
  if (_selectedObject.get() == item) item->SetIsSelected(false);
  RemovedObject.Raise(item);
}

void Inventory::ResetSelectedObject() {
  if (InventoryObject* selected = _selectedObject.get()) {
    selected->SetIsSelected(false);
    // Covers a selection made through SetSelectedObject on an item whose own flag was false, where
    // no change event clears it.
    _selectedObject.reset();
  }
}

InventoryObject* Inventory::SelectedObject() const {
  InventoryObject* selected = _selectedObject.get();
  return IsLive(selected) ? selected : nullptr;
}

std::vector<InventoryObject*> Inventory::InventoryObjects() const {
  std::vector<InventoryObject*> items;
  for (const Tracked& tracked : _inventoryObjects) {
    if (InventoryObject* item = tracked.item.get()) items.push_back(item);
  }
  return items;
}

std::vector<InventoryObject*> Inventory::AddedInventoryObjects() const {
  std::vector<InventoryObject*> items;
  for (const auto& ref : _addedInventoryObjects) {
    if (InventoryObject* item = ref.get()) items.push_back(item);
  }
  return items;
}

void Inventory::ItemRemoving(InteractiveObject* obj) {
  auto* item = dynamic_cast<InventoryObject*>(obj);
  if (!item) return;
  // Must precede the erase below, since RemoveObject refuses an item that is no longer followed.
  // The search comes after it because handlers of its events may change the list and spoil an
  // iterator.
  RemoveObject(item);
  auto it = std::find_if(_inventoryObjects.begin(), _inventoryObjects.end(),
                         [item](const Tracked& t) { return t.item.get() == item; });
  if (it == _inventoryObjects.end()) return;
  // Still raising Removing: unsubscribing marks the entry, which the raise tolerates.
  item->SelectionChanged.Unsubscribe(it->selection);
  item->Removing.Unsubscribe(it->removing);
  _inventoryObjects.erase(it);
}

// With A selected and B reporting true, A is deselected, which re-enters here with false and
// clears _selectedObject; the outer call then stores B. A false from an item that is not the
// selected one changes nothing.
void Inventory::ItemSelectionChanged(InventoryObject* sender, bool isSelected) {
  if (isSelected) {
    InventoryObject* previous = _selectedObject.get();
    if (previous && previous != sender) previous->SetIsSelected(false);
    _selectedObject = sender;
  } else if (_selectedObject.get() == sender) {
    _selectedObject.reset();
  }
}

}  // namespace keyhole
