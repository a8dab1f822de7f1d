// The content checker's menu checks.
//
// Per carousel (in any scene or template): the visible tiles number exactly activePrefabsCount,
// every tile and the spare carry the click and look controllers of their carousel and a button
// bound to the tile's OnClick, and a sliding carousel has a spare tile and a positive slide time.
//
// Over the folder, when it holds a catalogue (Resources/UserSettings/PackConfig.xml): every
// level's scene exists, and so do its picture (a sprite named after the scene) and its name key;
// the walkthrough links (Resources/ApplicationSettings/WalkthroughLinks.xml) hold a valid code
// for every level, plus one for the bonus level when a walkthrough carousel has isSecretRoom.
// When the folder is a game (a scene starts it with StartGameInitializerObject), every menu scene
// the menus load by name (menu_support.h, and the other menus' scenes below) exists and carries
// its menu's controller.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/content/check.h"
#include "engine/node.h"
#include "engine/resources.h"
#include "game/core/game_constants.h"
#include "game/settings/game_packs.h"
#include "game/settings/records.h"
#include "game/ui/carousel.h"
#include "game/ui/help_menus.h"
#include "game/ui/menu_support.h"
#include "game/ui/scroll_item.h"
#include "game/ui/start_menu.h"
#include "toolkit/button.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
using engine::content::CheckedFile;
using engine::content::CheckedFolder;
using engine::content::Diagnostics;

// The byte limit for reading either settings file: 16 x 1,048,576 = 16,777,216.
constexpr size_t kMaxSettingsFile = 16 << 20;
// These paths are relative to the checked folder's root and also serve as the file name in the
// diagnostics.
const char* const kCatalogueFile = "Resources/UserSettings/PackConfig.xml";
const char* const kLinksFile = "Resources/ApplicationSettings/WalkthroughLinks.xml";

// Collects the components of type T from all the trees, in root order and then in visiting order.
// A node with several contributes them all. The pointers are borrowed from the nodes and must not
// outlive them.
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

// The two tile structs let one set of templates check both kinds of carousel. The strings repeat
// the type names for the messages, so a renamed controller has to be changed in both places.
struct LevelTiles {
  using Click = LevelUIClickController;
  using Look = LevelUIController;
  static constexpr const char* kClick = "LevelUIClickController";
  static constexpr const char* kLook = "LevelUIController";
};
struct WalkthroughTiles {
  using Click = WalkthroughsUIClickController;
  using Look = WalkthroughsUIController;
  static constexpr const char* kClick = "WalkthroughsUIClickController";
  static constexpr const char* kLook = "WalkthroughsUIController";
};

// Whether the tile's button runs the tile's OnClick.
bool BoundToClick(const engine::Node& tile) {
  // One matching callback on any of the node's buttons is enough. The target must be this very
  // tile: a callback to OnClick on another tile, as a copied tile may still carry, does not count.
  for (const toolkit::Button* button : tile.GetComponents<toolkit::Button>()) {
    for (const toolkit::Callback& call : button->onClick) {
      if (call.target.get() == &tile && call.methodName == "OnClick") return true;
    }
  }
  return false;
}

// Stops at the first failure, so a missing controller is reported without a second message about
// the button. Problems are placed at the carousel's node, because an unset tile has no path of its
// own; the text in what tells the tiles apart.
template <class Tiles>
void CheckTile(const engine::Node* tile, const std::string& what, const std::string& file,
               const TileCarousel& carousel, Diagnostics& out) {
  auto problem = [&](const std::string& message) {
    out.items.push_back({file, 0, 0, engine::content::NodePath(carousel.node()), message});
  };
  if (!tile) {
    problem(what + " is not set");
    return;
  }
  if (!tile->GetComponent<typename Tiles::Click>() || !tile->GetComponent<typename Tiles::Look>()) {
    problem(what + " '" + tile->name() + "' needs a " + Tiles::kClick + " and a " + Tiles::kLook);
    return;
  }
  if (!BoundToClick(*tile)) {
    problem(what + " '" + tile->name() + "' needs a Button whose onClick runs OnClick on the tile");
  }
}

template <class Tiles>
void CheckCarousel(const TileCarousel& carousel, const std::string& file, Diagnostics& out) {
  auto problem = [&](const std::string& message) {
    out.items.push_back({file, 0, 0, engine::content::NodePath(carousel.node()), message});
  };
  const int tiles = static_cast<int>(carousel.prefabLevelList.size());
  // A count below 1 is reported alone, without the mismatch message. Otherwise the numbers must
  // agree: 5 tiles with activePrefabsCount 4 is a problem.
  if (carousel.activePrefabsCount < 1) {
    problem("activePrefabsCount must be at least 1, not " +
            std::to_string(carousel.activePrefabsCount));
  } else if (tiles != carousel.activePrefabsCount) {
    problem("prefabLevelList holds " + std::to_string(tiles) + " tiles but activePrefabsCount is " +
            std::to_string(carousel.activePrefabsCount) + "; they must be equal");
  }
  // Runs over the list's real length, so all 5 tiles of a mismatched carousel are still checked.
  // An empty list skips the loop.
  for (int i = 0; i < tiles; ++i) {
    CheckTile<Tiles>(carousel.prefabLevelList[static_cast<size_t>(i)].get(),
                     "tile " + std::to_string(i), file, carousel, out);
  }
  if (carousel.distanceBetweenPrefabs <= 0.0f) problem("distanceBetweenPrefabs must be positive");
  // Without sliding, neither moveTime nor the spare tile is examined, so the spare may stay unset.
  if (!carousel.useAnimation) return;
  if (carousel.moveTime <= 0.0f) problem("a sliding carousel needs a positive moveTime");
  CheckTile<Tiles>(carousel.additionalLevelPrefab.get(), "the spare tile (additionalLevelPrefab)",
                   file, carousel, out);
}

// Works in two phases: SeeFile checks carousels at once and gathers facts about the scenes, and
// Finish compares those facts with the folder. Finish therefore has to run after the files have
// been seen, or scenes and the bonus level would be missed.
class MenuFolderCheck final : public engine::content::FolderCheck {
 public:
  void SeeFile(const CheckedFile& file, Diagnostics& out) override {
    for (const auto* carousel : All<SelectLevelPrefabsController>(file.roots))
      CheckCarousel<LevelTiles>(*carousel, file.file, out);
    for (const auto* carousel : All<WalkthroughsPrefabsController>(file.roots)) {
      CheckCarousel<WalkthroughTiles>(*carousel, file.file, out);
      // The file name doubles as the flag for a bonus level and as the place where its problems
      // are reported. If several files set isSecretRoom, the last one seen is named.
      if (carousel->isSecretRoom) secretRoomIn_ = file.file;
    }
    // Searching from position 0 makes this a test for the prefix. It comes after the carousel
    // checks, so templates outside Scenes/ have their carousels checked but add no scene types.
    if (file.file.rfind("Scenes/", 0) != 0) return;
    // The stem drops folders and extension: "Scenes/Start.json" becomes "Start", the form in which
    // menus name a scene.
    const std::string scene = fs::path(file.file).stem().string();
    // The lookup creates the entry at once, so a scene without components is recorded with an
    // empty set and can be reported as lacking its controller.
    std::set<std::string>& types = sceneTypes_[scene];
    for (const engine::Node* root : file.roots) {
      root->VisitDepthFirst(true, [&](const engine::Node& node) {
        // Asking for the base class yields components of different types; they are recorded by
        // TypeName, which must equal the controller name a menu scene is registered with.
        for (const engine::Component* c : node.GetComponents<engine::Component>())
          types.insert(c->TypeName());
        return true;
      });
    }
    if (types.count("StartGameInitializerObject")) isGame_ = true;
  }

  // The links are checked only when a catalogue was read, because the number needed comes from its
  // levels. The test is for a value being present: a catalogue with no levels gives 0 and its
  // links are still checked.
  void Finish(const CheckedFolder& folder, Diagnostics& out) override {
    if (isGame_) CheckMenuScenes(folder, out);
    std::optional<int> levels = CheckCatalogue(folder, out);
    if (levels) CheckLinks(folder, *levels, out);
  }

 private:
  void CheckMenuScenes(const CheckedFolder& folder, Diagnostics& out) const {
    // The list is read here and not at registration, so menu scenes registered by other sources
    // during static initialisation are included whatever their order.
    for (const MenuScene& menu : MenuScenes()) {
      if (!folder.hasScene(menu.scene)) {
        out.items.push_back({"Scenes/", 0, 0, "",
                             "missing menu scene '" + menu.scene + "' (the " + menu.controller +
                                 " menu the game opens by that name)"});
        continue;
      }
      // A scene that the folder lists but SeeFile did not record is passed over, since nothing is
      // known about its components.
      auto types = sceneTypes_.find(menu.scene);
      if (types != sceneTypes_.end() && !types->second.count(menu.controller)) {
        out.items.push_back({"Scenes/" + menu.scene + ".json", 0, 0, "",
                             "the menu scene has no " + menu.controller});
      }
    }
  }

  // The catalogue's levels against the folder; the level count, or none without a catalogue.
  std::optional<int> CheckCatalogue(const CheckedFolder& folder, Diagnostics& out) const {
    auto text = engine::ReadFileBounded(folder.root / kCatalogueFile, kMaxSettingsFile);
    // A folder that yields no catalogue text is not an error, so nothing is reported. A catalogue
    // that fails to parse is reported below, and it too returns no count.
    if (!text) return std::nullopt;
    GamePacks catalogue;
    try {
      ParseRecord(catalogue, *text);
    } catch (const std::exception& error) {
      out.items.push_back(
          {kCatalogueFile, 0, 0, "", std::string("the catalogue cannot be read: ") + error.what()});
      return std::nullopt;
    }
    int count = 0;
    for (size_t p = 0; p < catalogue.Packs.size(); ++p) {
      const GamePack& pack = *catalogue.Packs[p];
      // l restarts with each pack while count runs on, so packs of 10 and 12 levels give 22. The
      // positions in the messages start at zero: "pack 1 level 0" is the first level of the second
      // pack.
      for (size_t l = 0; l < pack.levelList.size(); ++l, ++count) {
        const GameLevel& level = *pack.levelList[l];
        const std::string at = "pack " + std::to_string(p) + " level " + std::to_string(l);
        auto problem = [&](const std::string& message) {
          out.items.push_back({kCatalogueFile, 0, 0, at, message});
        };
        const std::string& scene = level.LevelSceneName();
        if (scene.empty() || !folder.hasScene(scene)) {
          problem("the level's scene '" + scene + "' does not exist");
        }
        // An empty scene name has already been reported above, so the picture test is skipped to
        // avoid a second message about the same gap. The name key does not depend on the scene and
        // is tested either way.
        if (!scene.empty() && !folder.resources->HasSprite(scene)) {
          problem("the level has no picture: a sprite named '" + scene + "'");
        }
        if (!folder.hasKey(level.LevelName())) {
          problem("missing localisation key '" + level.LevelName() + "' (the level's name)");
        }
      }
    }
    return count;
  }

  void CheckLinks(const CheckedFolder& folder, int levels, Diagnostics& out) const {
    const bool bonus = !secretRoomIn_.empty();
    // The bonus tile's picture and caption have fixed names and are not in the catalogue, so the
    // level loop cannot cover them.
    if (bonus) {
      if (!folder.resources->HasSprite(WalkthroughsPrefabsController::kSecretRoomPicture)) {
        out.items.push_back({secretRoomIn_, 0, 0, "",
                             std::string("the bonus tile's picture, a sprite named '") +
                                 WalkthroughsPrefabsController::kSecretRoomPicture +
                                 "', is missing"});
      }
      if (!folder.hasKey(WalkthroughsPrefabsController::kSecretRoomKey)) {
        out.items.push_back({secretRoomIn_, 0, 0, "",
                             std::string("missing localisation key '") +
                                 WalkthroughsPrefabsController::kSecretRoomKey +
                                 "' (the bonus tile's caption)"});
      }
    }
    // With 22 levels and a bonus level, 23 links are needed.
    const int needed = levels + (bonus ? 1 : 0);
    auto text = engine::ReadFileBounded(folder.root / kLinksFile, kMaxSettingsFile);
    // Unlike the catalogue, an absent links file is a problem, because a catalogue has been read
    // by now.
    if (!text) {
      out.items.push_back({kLinksFile, 0, 0, "",
                           "missing: the walkthrough links, one for each of the " +
                               std::to_string(needed) + " walkthrough tiles"});
      return;
    }
    WalkthroughLinks links;
    try {
      ParseRecord(links, *text);
    } catch (const std::exception& error) {
      out.items.push_back(
          {kLinksFile, 0, 0, "", std::string("the links cannot be read: ") + error.what()});
      return;
    }
    const int count = static_cast<int>(links.Links.size());
    // Surplus links are accepted; too few give one message for the whole file, not one for each
    // level.
    if (count < needed) {
      out.items.push_back(
          {kLinksFile, 0, 0, "",
           std::to_string(count) + " links for " + std::to_string(levels) + " levels" +
               (bonus ? " and the bonus level (isSecretRoom in " + secretRoomIn_ + ")" : "") +
               "; " + std::to_string(needed) + " are needed"});
    }
    // Covers the links that are there, surplus ones included, even when the count was too low. The
    // reported index starts at zero.
    for (int i = 0; i < count; ++i) {
      if (!IsValidVideoCode(links.Links[static_cast<size_t>(i)])) {
        out.items.push_back({kLinksFile, 0, 0, "link " + std::to_string(i),
                             "'" + links.Links[static_cast<size_t>(i)] +
                                 "' is not a video code (1 to 64 letters, digits, '_' or '-')"});
      }
    }
  }

  // Component type names by scene name, filled by SeeFile and read by CheckMenuScenes.
  std::map<std::string, std::set<std::string>> sceneTypes_;
  std::string secretRoomIn_;
  // Set once any scene holds a StartGameInitializerObject and not cleared again; until then
  // missing menu scenes are not reported.
  bool isGame_ = false;
};

// The other menu scenes the menus and the level flow open by name.
[[maybe_unused]] const bool kOtherMenus =
    RegisterMenuScene(GameConstants::SceneOptionsMenu, "OptionsMenuController") &&
    RegisterMenuScene(GameConstants::SceneGameplayOptionsMenu, "GameplayOptionsMenuController") &&
    RegisterMenuScene(GameConstants::SceneItemCollectionStatus, "SecretRoomMenuController") &&
    RegisterMenuScene(GameConstants::SceneMoreGamesMenu, "MoreGamesMenuController") &&
    RegisterMenuScene(GameConstants::SceneRateMenu, "RateMenuController");

// The factory makes a new object on each call, so scene types, the bonus file and the game flag do
// not carry over from one object to the next.
[[maybe_unused]] const bool kRegistered = engine::content::RegisterFolderCheck(
    {"game.menus", [] { return std::make_unique<MenuFolderCheck>(); }});

}  // namespace
}  // namespace keyhole
