// The content checker's collectable checks, across the whole folder: the collection is kept by
// object ID over all levels, so every collectable (the object of an AddItemAndRemoveObject)
// needs an authored ID (an entry of its level's UniqueGOIDManager; without one it would get a
// new random ID on every run and count again on every visit) that no other collectable of any
// level carries; the total ItemSettings.itemsCount must be the number of collectables (or more,
// while the catalogue names levels the folder does not have yet); and the sign that flies when
// one is collected needs its template and a positive flight time.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/check.h"
#include "engine/content/loader.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "game/core/game_constants.h"
#include "game/logic/actions/inventory_actions.h"
#include "game/scene/ids/unique_goid_manager.h"
#include "game/settings/game_packs.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"

namespace keyhole {
namespace {

namespace content = engine::content;

// The collectables of a file: its own actions and those of the templates it places (a
// template file's own are both in its assets and on its root).
std::vector<const AddItemAndRemoveObject*> Collectables(const content::CheckedFile& file) {
  std::vector<const AddItemAndRemoveObject*> found;
  auto take = [&found](const engine::Object* asset) {
    auto* action = dynamic_cast<const AddItemAndRemoveObject*>(asset);
    if (action && std::find(found.begin(), found.end(), action) == found.end()) {
      found.push_back(action);
    }
  };
  for (const engine::Object* asset : file.assets)
    take(asset);
  for (const engine::Node* root : file.roots) {
    root->VisitDepthFirst(true, [&](const engine::Node& node) {
      if (auto* held = node.GetComponent<content::TemplateAssets>()) {
        for (const auto& asset : held->assets())
          take(asset.get());
      }
      return true;
    });
  }
  return found;
}

std::vector<UniqueGOIDManager*> Registries(const content::CheckedFile& file) {
  std::vector<UniqueGOIDManager*> found;
  for (const engine::Node* root : file.roots) {
    root->VisitDepthFirst(true, [&](const engine::Node& node) {
      for (UniqueGOIDManager* registry : node.GetComponents<UniqueGOIDManager>())
        found.push_back(registry);
      return true;
    });
  }
  return found;
}

// The ID the level's registry keeps for the node: its first entry, unless an earlier entry
// carries the same ID (the registry then drops this one when the level starts). -1 when none.
int AuthoredID(const std::vector<UniqueGOIDManager*>& registries, const engine::Node& node) {
  for (const UniqueGOIDManager* registry : registries) {
    const auto& entries = registry->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].Object.get() != &node) continue;
      for (size_t earlier = 0; earlier < i; ++earlier) {
        if (entries[earlier].ID == entries[i].ID) return -1;
      }
      return entries[i].ID;
    }
  }
  return -1;
}

// The catalogue names level scenes the folder does not have yet: their collectables may make up
// a total above the ones found.
bool LevelsToCome(const std::filesystem::path& contentRoot) {
  GamePacks catalogue;
  if (!ReadShippedDefault(contentRoot, GamePacks::kFullTypeName, catalogue).problem.empty()) {
    return false;
  }
  engine::Engine* running = engine::Engine::TryGet();
  for (const auto& pack : catalogue.Packs) {
    if (!pack) continue;
    for (const auto& level : pack->levelList) {
      if (!level || level->LevelSceneName().empty()) continue;
      if (running && running->scenes().HasScene(level->LevelSceneName())) continue;
      auto file = content::SceneFilePath(contentRoot, level->LevelSceneName());
      std::error_code error;
      if (!file || !std::filesystem::is_regular_file(*file, error)) return true;
    }
  }
  return false;
}

class CollectablesCheck final : public content::FolderCheck {
 public:
  void SeeFile(const content::CheckedFile& file, content::Diagnostics& /*out*/) override {
    if (file.file.rfind("Scenes/", 0) != 0) return;
    std::vector<UniqueGOIDManager*> registries;
    bool registriesRead = false;
    std::vector<const engine::Node*> seen;
    for (const AddItemAndRemoveObject* action : Collectables(file)) {
      const GameplayObject* object = action->ActionObject.get();
      if (!object) continue;
      const engine::Node& node = object->node();
      if (std::find(seen.begin(), seen.end(), &node) != seen.end()) continue;
      seen.push_back(&node);
      if (firstFile_.empty()) firstFile_ = file.file;
      if (!registriesRead) {
        registries = Registries(file);
        registriesRead = true;
      }
      const std::string path = content::NodePath(node);
      const int id = AuthoredID(registries, node);
      if (id < 0) {
        out_.items.push_back({file.file, 0, 0, path,
                              "a collectable needs an authored ID of its own (an entry of the "
                              "level's UniqueGOIDManager): without one it gets a new random ID "
                              "on every run and counts again on every visit"});
        continue;
      }
      auto [first, isNew] = ids_.try_emplace(id, Place{file.file, path});
      if (!isNew) {
        out_.items.push_back(
            {file.file, 0, 0, path,
             fmt::format("the collectable ID {} is also that of {} in {}: both count as one item, "
                         "so the collection can never be complete",
                         id, first->second.node, first->second.file)});
      }
    }
  }

  void Finish(const content::CheckedFolder& folder, content::Diagnostics& out) override {
    const std::filesystem::path& contentRoot = folder.root;
    out.items.insert(out.items.end(), out_.items.begin(), out_.items.end());
    if (firstFile_.empty()) return;  // no collectables
    ItemSettings items;
    ShippedRecord total = ReadShippedDefault(contentRoot, ItemSettings::kFullTypeName, items);
    const int found = static_cast<int>(ids_.size());
    if (!total.problem.empty()) {
      out.items.push_back(
          {total.file, 0, 0, "", "the shipped settings record cannot be used: " + total.problem});
    } else if (items.ItemsCount() < found ||
               (items.ItemsCount() > found && !LevelsToCome(contentRoot))) {
      out.items.push_back(
          {total.file, 0, 0, "",
           fmt::format(
               "itemsCount is {}, but the levels hold {} collectable{} with IDs of their "
               "own: the all-collected event would {}",
               items.ItemsCount(), found, found == 1 ? "" : "s",
               items.ItemsCount() > found ? "never come" : "come before the last one is found")});
    }
    auto sign = content::TemplateFilePath(contentRoot, GameConstants::ItemSignPrefab);
    std::error_code unreadable;
    if (!sign || !std::filesystem::is_regular_file(*sign, unreadable)) {
      out.items.push_back({firstFile_, 0, 0, "",
                           fmt::format("missing template '{}' (the sign of a collected item)",
                                       GameConstants::ItemSignPrefab)});
    }
    AppSettings settings;
    ShippedRecord app = ReadShippedDefault(contentRoot, AppSettings::kFullTypeName, settings);
    if (!app.problem.empty()) {
      out.items.push_back(
          {app.file, 0, 0, "", "the shipped settings record cannot be used: " + app.problem});
      return;
    }
    try {
      float seconds = settings.GetSpecialSignAnimationTime();
      if (!std::isfinite(seconds) || seconds <= 0.0f) {
        out.items.push_back(
            {app.file, 0, 0, "",
             fmt::format("specialSignAnimationTime is {}; a flight time must be a positive "
                         "number of seconds",
                         seconds)});
      }
    } catch (const std::exception& error) {
      out.items.push_back({app.file, 0, 0, "", error.what()});
    }
  }

 private:
  struct Place {
    std::string file;
    std::string node;
  };
  content::Diagnostics out_;  // the per-collectable problems, in file order
  std::map<int, Place> ids_;
  std::string firstFile_;
};

[[maybe_unused]] const bool kRegistered = content::RegisterFolderCheck(
    {"game.collectables",
     [] { return std::unique_ptr<content::FolderCheck>(std::make_unique<CollectablesCheck>()); }});

}  // namespace
}  // namespace keyhole
