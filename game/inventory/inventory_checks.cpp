// The content checker's inventory checks.
//
// Of each level scene: at most one inventory; every item with a widget (its picture, which
// adding shows and removing hides) and on a node without a gameplay object or minigame; a cell
// template that the panel can use (a UICellItemController on its root naming its sprite, and a box
// collider there for the taps). Across the folder: the panel's cellCount equal to
// AppSettings.cellsInInventory (the model's capacity), and positive flight times into and inside
// the panel. Each problem names its node, or the settings file.
#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/check.h"
#include "engine/content/loader.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "game/inventory/inventory.h"
#include "game/inventory/inventory_object.h"
#include "game/inventory/inventory_panel.h"
#include "game/scene/ids/goid.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "toolkit/widget.h"

namespace keyhole {
namespace {

namespace content = engine::content;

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

bool IsScene(const content::CheckedFile& file) {
  return file.file.rfind("Scenes/", 0) == 0;
}

// What is wrong with the cell template a builder names; empty when it can serve as a cell. A
// template that is missing or does not load is reported on its own (by the names check and by
// its own file), so it adds nothing here.
std::vector<std::string> CellTemplateProblems(const std::string& path,
                                              const std::filesystem::path& contentRoot) {
  content::Diagnostics ignored;
  engine::Layers layers;
  content::LoadOptions options;
  options.contentRoot = contentRoot;
  options.layers = &layers;
  std::unique_ptr<engine::Node> cell = content::BuildTemplate(path, ignored, options);
  if (!cell) return {};
  std::vector<std::string> problems;
  const std::string prefix = "cellPrefab '" + path + "': ";
  auto* controller = cell->GetComponent<UICellItemController>();
  if (!controller) {
    problems.push_back(prefix + "the cell template needs a UICellItemController on its root");
  } else if (controller->cellSprite.id().IsNone()) {
    problems.push_back(prefix + "the cell's UICellItemController names no cellSprite");
  }
  if (!cell->GetComponent<engine::BoxCollider>()) {
    problems.push_back(prefix +
                       "the cell template needs a BoxCollider on its root (taps reach "
                       "the cell through it)");
  }
  return problems;
}

void RunInventoryChecks(const content::CheckedFile& file, content::Diagnostics& out) {
  if (!IsScene(file)) return;
  auto problem = [&](const engine::Component& at, std::string message) {
    out.items.push_back({file.file, 0, 0, content::NodePath(at.node()), std::move(message)});
  };
  std::vector<Inventory*> inventories = All<Inventory>(file.roots);
  if (inventories.size() > 1) {
    problem(*inventories[1], "a level has one inventory; this is another one");
  }
  for (InventoryObject* item : All<InventoryObject>(file.roots)) {
    if (!item->node().GetComponent<toolkit::Widget>()) {
      problem(*item, "an inventory item needs a widget (its picture) on its node");
    }
    // One node, one identity: the item's taps, removal and ID would be shared with the other.
    for (const auto& component : item->node().components()) {
      auto* kind = dynamic_cast<const GOIDKindSource*>(component.get());
      if (kind && (kind->IdentityKind() == GOIDKind::Gameplay ||
                   kind->IdentityKind() == GOIDKind::Minigame)) {
        problem(*item, std::string("an inventory item cannot share its node with a ") +
                           component->TypeName());
      }
    }
  }
  for (InventoryCellBuilder* builder : All<InventoryCellBuilder>(file.roots)) {
    if (builder->cellPrefab.empty()) continue;  // the loader's own check
    for (std::string& message : CellTemplateProblems(builder->cellPrefab, file.contentRoot))
      problem(*builder, std::move(message));
  }
}

// The settings the inventory reads, against the panels of every level.
class InventorySettingsCheck final : public content::FolderCheck {
 public:
  void SeeFile(const content::CheckedFile& file, content::Diagnostics& /*out*/) override {
    if (!IsScene(file)) return;
    if (!All<Inventory>(file.roots).empty() || !All<InventoryObject>(file.roots).empty()) {
      used_ = true;
    }
    for (InventoryCellBuilder* builder : All<InventoryCellBuilder>(file.roots)) {
      used_ = true;
      panels_.push_back({file.file, content::NodePath(builder->node()), builder->cellCount});
    }
  }

  void Finish(const content::CheckedFolder& folder, content::Diagnostics& out) override {
    const std::filesystem::path& contentRoot = folder.root;
    if (!used_) return;
    AppSettings settings;
    ShippedRecord shipped = ReadShippedDefault(contentRoot, AppSettings::kFullTypeName, settings);
    auto report = [&](std::string message) {
      out.items.push_back({shipped.file, 0, 0, "", std::move(message)});
    };
    if (!shipped.problem.empty()) {
      report("the shipped settings record cannot be used: " + shipped.problem);
      return;
    }
    int capacity = 0;
    try {
      capacity = settings.GetCellsInInventoryCount();
      if (capacity < 1) {
        report("cellsInInventory is " + std::to_string(capacity) +
               "; the inventory must hold at least one item");
      }
    } catch (const std::exception& error) {
      report(error.what());
    }
    for (const Panel& panel : panels_) {
      if (capacity < 1 || panel.cellCount < 1 || panel.cellCount == capacity) continue;
      out.items.push_back(
          {panel.file, 0, 0, panel.node,
           "cellCount " + std::to_string(panel.cellCount) + " differs from cellsInInventory " +
               std::to_string(capacity) + " (" + shipped.file +
               "): the inventory would refuse items while cells are free, or take items it "
               "cannot show"});
    }
    CheckTime(settings, &AppSettings::GetAnimationToInventoryTime, "animationToInventoryTime",
              report);
    CheckTime(settings, &AppSettings::GetAnimationInInventoryTime, "animationInInventoryTime",
              report);
  }

 private:
  struct Panel {
    std::string file;
    std::string node;
    int cellCount;
  };

  template <class Report>
  static void CheckTime(const AppSettings& settings, float (AppSettings::*get)() const,
                        const char* name, Report& report) {
    try {
      float seconds = (settings.*get)();
      if (!std::isfinite(seconds) || seconds <= 0.0f) {
        report(fmt::format("{} is {}; a flight time must be a positive number of seconds", name,
                           seconds));
      }
    } catch (const std::exception& error) {
      report(error.what());
    }
  }

  bool used_ = false;
  std::vector<Panel> panels_;
};

[[maybe_unused]] const bool kRegistered =
    content::RegisterContentCheck({"game.inventory", RunInventoryChecks}) &&
    content::RegisterFolderCheck({"game.inventory.settings", [] {
                                    return std::unique_ptr<content::FolderCheck>(
                                        std::make_unique<InventorySettingsCheck>());
                                  }});

}  // namespace
}  // namespace keyhole
