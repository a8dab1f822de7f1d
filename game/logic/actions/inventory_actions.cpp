/*
 * Actions that store, swap, drop, select and deselect inventory items, and that collect bonus
 * items counted across levels. Each Invoke resolves its object references first and gives up with
 * true when one is dead; false comes back only from the two store actions, when the inventory is
 * full. Both store actions end in StoreItem, which hands the item to the level's inventory.
 * Collecting works on two user records, the recorded IDs and the count: Invoke writes them, and a
 * plugin hooked to sceneLoaded reads them again to take already collected objects out of a level
 * that has just gone live.
 */
#include "game/logic/actions/inventory_actions.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/content/loader.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/plugin.h"
#include "engine/scene.h"
#include "engine/transform.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/core/user_records.h"
#include "game/inventory/inventory.h"
#include "game/inventory/move_helper.h"
#include "game/logic/actions/target.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"

namespace keyhole {

// The quoted field names are the keys that level content uses, so renaming a member must leave its
// string as it is.
KEYHOLE_ASSET(AddObjectToInventory)
    .Base<GameplayAction>()
    .Field("ActionObject", &AddObjectToInventory::ActionObject)
    .Field("needAnimation", &AddObjectToInventory::needAnimation)
    .Field("selectWhenFinish", &AddObjectToInventory::selectWhenFinish);
KEYHOLE_ASSET(RemoveObjectAndAddObjectToInventory)
    .Base<GameplayAction>()
    .Field("RemoveObject", &RemoveObjectAndAddObjectToInventory::RemoveObject)
    .Field("AddObject", &RemoveObjectAndAddObjectToInventory::AddObject)
    .Field("needAnimation", &RemoveObjectAndAddObjectToInventory::needAnimation)
    .Field("selectWhenFinish", &RemoveObjectAndAddObjectToInventory::selectWhenFinish)
    .Validate([](const RemoveObjectAndAddObjectToInventory& action,
                 std::vector<std::string>& problems) {
      // Two unset references have equal IDs as well, so the IsNone test keeps an empty action from
      // being reported as naming one object twice.
      if (!action.RemoveObject.id().IsNone() && action.RemoveObject.id() == action.AddObject.id()) {
        problems.push_back("RemoveObject and AddObject name the same object");
      }
    });
KEYHOLE_ASSET(RemoveObjectFromInventory)
    .Base<GameplayAction>()
    .Field("ActionObject", &RemoveObjectFromInventory::ActionObject);
KEYHOLE_ASSET(SelectObjectInInventory)
    .Base<GameplayAction>()
    .Field("ActionObject", &SelectObjectInInventory::ActionObject);
KEYHOLE_ASSET(DeselectObjectInInventory).Base<GameplayAction>();
KEYHOLE_ASSET(AddItemAndRemoveObject)
    .Base<GameplayAction>()
    .Field("ActionObject", &AddItemAndRemoveObject::ActionObject);

namespace {

// The common end of both store actions: the item takes the action's flags and a mover, then the
// inventory adds it with the tapped node as the flight's start.
void StoreItem(Inventory& inventory, InventoryObject& item, bool needAnimation,
               bool selectWhenFinish, const ActionData& data) {
  // The flags go on before AddObject, so the item already carries them when the inventory takes it
  // over.
  item.SetNeedAnimation(needAnimation);
  item.selectWhenFinish = selectWhenFinish;
  // An item that already has a mover keeps it, so storing the same item again does not stack a
  // second one.
  if (!item.node().GetComponent<MoveHelper>()) item.node().AddComponent<MoveHelper>();
  inventory.AddObject(&item, DataElement<engine::Node>(data, 0));
}

// The collectables of the level that just went live: its own actions and those of the templates
// it placed.
std::vector<AddItemAndRemoveObject*> LevelCollectables(engine::Scene& scene) {
  // The pointers are borrowed: the scene and its TemplateAssets components own the actions, so the
  // list is for immediate use and must not be kept past the scene.
  std::vector<AddItemAndRemoveObject*> found;
  auto take = [&found](const std::vector<std::unique_ptr<engine::Object>>& assets) {
    for (const auto& asset : assets) {
      if (auto* action = dynamic_cast<AddItemAndRemoveObject*>(asset.get())) {
        found.push_back(action);
      }
    }
  };
  take(scene.assets());
  scene.VisitNodes(true, [&](const engine::Node& node) {
    if (auto* held = node.GetComponent<engine::content::TemplateAssets>()) take(held->assets());
    return true;
  });
  return found;
}

void RemoveCollectedOnLoad(engine::Engine& engine) {
  engine::Scene* scene = engine.scenes().activeScene();
  if (!scene) return;
  std::vector<AddItemAndRemoveObject*> collectables = LevelCollectables(*scene);
  // A level without collectables returns before the user records are touched.
  if (collectables.empty()) return;
  // The records are read once for the whole level. If reading them throws, the error is logged and
  // the objects stay in place, so the level still starts.
  try {
    auto items = UserSettings::Get<ItemSettings>();
    auto userData = UserSettings::Get<UserData>();
    for (AddItemAndRemoveObject* action : collectables)
      action->RemoveIfCollected(*items, *userData);
  } catch (const std::exception& error) {
    engine::log::Error("The collected items could not be read: {}", error.what());
  }
}

// The registration runs as a side effect of initialising this constant, whose value is not read
// afterwards, hence maybe_unused. The handler ignores the scene name it is given and asks for the
// active scene instead.
[[maybe_unused]] const bool kRegistered = engine::RegisterPlugin({
    "game.collectables",
    320,
    [](engine::Engine& engine) {
      engine.scenes().sceneLoaded.Subscribe(
          [&engine](const std::string&) { RemoveCollectedOnLoad(engine); });
    },
    nullptr,
});

Inventory* LevelInventory() {
  Inventory* inventory = Inventory::Instance();
  if (!inventory) engine::log::Error("No inventory in this level");
  return inventory;
}

}  // namespace

bool AddObjectToInventory::Invoke(const ActionData& data) {
  InventoryObject* item = ActionObject.get();
  if (!IsAlive(item)) return true;
  TraceTarget("Add object to inventory: ", *item);
  Inventory* inventory = LevelInventory();
  if (!inventory) return true;
  // Fullness is tested before StoreItem, so a refused item keeps its flags and gets no mover, and
  // a later tap starts from the same state.
  if (inventory->IsInventoryFull()) {
    inventory->ShowFullMentor();
    return false;
  }
  StoreItem(*inventory, *item, needAnimation, selectWhenFinish, data);
  return true;
}

bool RemoveObjectAndAddObjectToInventory::Invoke(const ActionData& data) {
  InteractiveObject* removed = RemoveObject.get();
  InventoryObject* added = AddObject.get();
  if (!IsAlive(removed) || !IsAlive(added)) return true;
  engine::log::Info("ACTION! Remove {} and add {} to inventory: ", removed->ID().Name(),
                    added->ID().Name());
  Inventory* inventory = LevelInventory();
  if (!inventory) return true;
  // Only a GameplayObject being removed makes fullness matter, since taking it out of the scene
  // frees no cell. The test has to come before Remove: after a false return the action runs again,
  // and with the object already gone the IsAlive check above would end it without adding anything.
  if (engine::CachedCast<GameplayObject>(removed) && inventory->IsInventoryFull()) {
    inventory->ShowFullMentor();
    return false;
  }
  removed->Remove();
  StoreItem(*inventory, *added, needAnimation, selectWhenFinish, data);
  return true;
}

bool RemoveObjectFromInventory::Invoke() {
  InventoryObject* item = ActionObject.get();
  if (!IsAlive(item)) return true;
  TraceTarget("Remove object form inventory: ", *item);
  if (Inventory* inventory = LevelInventory()) inventory->RemoveObject(item);
  return true;
}

bool SelectObjectInInventory::Invoke() {
  InventoryObject* item = ActionObject.get();
  if (!IsAlive(item) || item->IsSelected()) return true;
  TraceTarget("Select object in inventory: ", *item);
  Inventory* inventory = Inventory::CachedInstance();
  // A missing inventory gets the same warning as an item that was not added; in both cases the
  // item stays unselected.
  if (!inventory || !inventory->IsAdded(item)) {
    engine::log::Warning("InventoryObject {} is not in the inventory and cannot be selected",
                         item->node().name());
    return true;
  }
  item->SetIsSelected(true);
  return true;
}

bool DeselectObjectInInventory::Invoke() {
  engine::log::Info("ACTION! Deselect object in inventory");
  Inventory* inventory = Inventory::CachedInstance();
  // With no inventory or nothing selected there is nothing to undo, and the action still counts as
  // done.
  if (InventoryObject* selected = inventory ? inventory->SelectedObject() : nullptr) {
    selected->SetIsSelected(false);
  }
  return true;
}

// --- Collectables ---------------------------------------------------------------------------

bool AddItemAndRemoveObject::Invoke() {
  GameplayObject* object = ActionObject.get();
  if (!IsAlive(object)) return true;
  std::shared_ptr<ItemSettings> items;
  std::shared_ptr<UserData> userData;
  // Both records are fetched before anything changes, so a failure of either leaves the object in
  // the scene and nothing recorded.
  try {
    items = UserSettings::Get<ItemSettings>();
    userData = UserSettings::Get<UserData>();
  } catch (const std::exception& error) {
    engine::log::Error("Collecting {}: {}", object->node().name(), error.what());
    return true;
  }
  const int id = object->ID().ID();
  // An ID that is already recorded ends the run here, which keeps a repeated call from raising the
  // count again.
  if (items->Contains(id)) return true;
  engine::log::Info("ACTION! Collect item: {}", object->ID().Name());

  // The ID goes in before the list is measured below, so the new item is part of that size.
  items->AddID(id);
  SaveUserRecord(items);
  // From the recorded IDs: an ID whose count a failed run never wrote still counts.
  const int total = items->ItemsCount();
  const int recorded = static_cast<int>(items->itemIDList.size());
  // Takes the larger of count plus one and the number of recorded IDs, capped at the total. With a
  // count of 3, 5 recorded IDs and a total of 10, max(4, 5) gives 5; with a total of 4 it would be
  // 4. The inner max keeps the upper bound from going below 0, as std::clamp requires ordered
  // bounds.
  userData->CollectedItems =
      std::clamp(std::max(userData->CollectedItems + 1, recorded), 0, std::max(total, 0));
  SaveUserRecord(userData);

  // The position is read while the object is still there, so the flight has to start before
  // RemoveObject. When no sign flies, FinishAction publishes the count here; otherwise the mover
  // calls it on completion.
  if (!StartMoveAnimation(object->transform().position())) FinishAction();
  RemoveObject();
  return true;
}

bool AddItemAndRemoveObject::RemoveIfCollected(const ItemSettings& items,
                                               const UserData& userData) {
  GameplayObject* object = ActionObject.get();
  if (!IsAlive(object)) return false;
  // A complete collection removes the object even if its own ID is missing from the records: a
  // count of 10 out of 10 is enough.
  const bool complete = items.ItemsCount() > 0 && userData.CollectedItems >= items.ItemsCount();
  if (!complete && !items.Contains(object->ID().ID())) return false;
  object->Remove();
  return true;
}

bool AddItemAndRemoveObject::StartMoveAnimation(glm::vec3 startPos) {
  engine::Engine& running = engine::engine();
  // The target is looked up by tag, then by Inventory component, then by node name, and the first
  // hit wins. It supplies only the sign's parent; the flight itself ends at the screen corner.
  engine::Node* target = running.scenes().FindWithTag("Inventory");
  if (!target) {
    auto inventories = running.scenes().FindObjectsOfType<Inventory>(true);
    if (!inventories.empty()) target = &inventories.front()->node();
  }
  if (!target) target = running.scenes().FindNode("Inventory");
  engine::Node* uiRoot = running.scenes().FindNode("UI Root");
  engine::Camera* camera = uiRoot ? uiRoot->GetComponentInChildren<engine::Camera>(true) : nullptr;
  if (!target || !camera) {
    engine::log::Warning("The collected sign has no {}; the count is shown at once",
                         target ? "camera under UI Root" : "Inventory node");
    return false;
  }
  engine::Node* sign =
      engine::content::Instantiate(GameConstants::ItemSignPrefab, target->parent());
  if (!sign) return false;
  // Kept so that FinishAction can destroy the sign; on the earlier false returns it stays unset
  // and there is nothing to destroy.
  moveObject = sign;
  sign->transform().SetLocalScale({1.0f, 1.0f, 1.0f});
  sign->transform().SetPosition(startPos);
  auto* mover = sign->GetComponent<MoveHelper>();
  if (!mover) mover = sign->AddComponent<MoveHelper>();
  // On a screen 1080 high the corner is the screen point (50, 1030), turned into world space. Its
  // z is then set to 0, so the flight ends on that plane whatever depth the camera conversion
  // gives.
  glm::vec3 corner = camera->ScreenToWorldPoint(
      {kCornerInset, static_cast<float>(running.screenHeight()) - kCornerInset, 0.0f});
  corner.z = 0.0f;
  // Stays 0 if the settings cannot be read; the move is still started, so its callback remains the
  // route to FinishAction.
  float time = 0.0f;
  try {
    time = ApplicationSettings::Get<AppSettings>()->GetSpecialSignAnimationTime();
  } catch (const std::exception& error) {
    engine::log::Error("specialSignAnimationTime: {}", error.what());
  }
  mover->StartMoveAnimation(sign->transform().position(), corner, time, [this] { FinishAction(); });
  return true;
}

void AddItemAndRemoveObject::RemoveObject() {
  if (GameplayObject* object = ActionObject.get(); IsAlive(object)) object->Remove();
}

// Reads the count from the record when it runs, not when the item was collected, so a sign landing
// after another pickup publishes the newer number.
void AddItemAndRemoveObject::FinishAction() {
  if (GameManager* game = GameManager::Instance()) {
    game->SetCollectedItemsCount(UserSettings::Get<UserData>()->CollectedItems);
  }
  if (engine::Node* sign = moveObject.get()) engine::Destroy(sign);
  moveObject.reset();
}

}  // namespace keyhole
