// Shared by the inventory tests: the headless scene of the scene tests with items under the UI
// root (hidden and inactive until added, as a level authors them) and the level's inventory.
#pragma once

#include <string>
#include <vector>

#include "game/inventory/inventory.h"
#include "game/inventory/inventory_object.h"
#include "tests/game/scene/scene_fixture.h"

namespace keyhole::testing {

class InventoryTest : public SceneTest {
 protected:
  // An item as a level holds it before it is taken.
  InventoryObject* AddItem(const std::string& name) {
    engine::Node* node = AddWidgetNode(name, {0, 0, 0});
    auto* item = node->AddComponent<InventoryObject>();
    item->SetIsVisible(false);
    item->SetIsActive(false);
    item->SelectionChanged.Subscribe([this, name](InventoryObject*, bool selected) {
      events_.push_back(name + (selected ? "+" : "-"));
    });
    return item;
  }

  // Fetches the inventory and lets it learn the items made so far.
  Inventory& Start() {
    Inventory* inventory = Inventory::Instance();
    EXPECT_NE(inventory, nullptr);
    inventory->Reinit();
    return *inventory;
  }

  static std::vector<std::string> Names(const std::vector<InventoryObject*>& items) {
    std::vector<std::string> names;
    for (InventoryObject* item : items)
      names.push_back(item->node().name());
    return names;
  }

  std::vector<std::string> events_;
};

}  // namespace keyhole::testing
