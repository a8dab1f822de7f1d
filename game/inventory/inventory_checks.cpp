// The content checker's inventory checks of a level scene: at most one inventory, and every
// item with a widget (its picture, which adding shows and removing hides). Each problem names
// its node.
#include <string>
#include <vector>

#include "engine/content/check.h"
#include "engine/node.h"
#include "game/inventory/inventory.h"
#include "game/inventory/inventory_object.h"
#include "toolkit/widget.h"

namespace keyhole {
namespace {

template <class T>
std::vector<T*> All(const std::vector<const engine::Node*>& roots) {
  std::vector<T*> found;
  for (const engine::Node* root : roots) {
    root->VisitDepthFirst(true, [&](const engine::Node& node) {
      for (T* c : node.GetComponents<T>())
        found.push_back(c);
      return true;
    });
  }
  return found;
}

void RunInventoryChecks(const engine::content::CheckedFile& file,
                        engine::content::Diagnostics& out) {
  if (file.file.rfind("Scenes/", 0) != 0) return;
  auto problem = [&](const engine::Component& at, std::string message) {
    out.items.push_back(
        {file.file, 0, 0, engine::content::NodePath(at.node()), std::move(message)});
  };
  std::vector<Inventory*> inventories = All<Inventory>(file.roots);
  if (inventories.size() > 1) {
    problem(*inventories[1], "a level has one inventory; this is another one");
  }
  for (InventoryObject* item : All<InventoryObject>(file.roots)) {
    if (!item->node().GetComponent<toolkit::Widget>()) {
      problem(*item, "an inventory item needs a widget (its picture) on its node");
    }
  }
}

[[maybe_unused]] const bool kRegistered =
    engine::content::RegisterContentCheck({"game.inventory", RunInventoryChecks});

}  // namespace
}  // namespace keyhole
