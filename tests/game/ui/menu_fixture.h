// Shared by the menu tests: a headless game on the shipped content whose catalogue is written
// into its data folder before the game first reads it, with an empty scene for every catalogue
// level (so a level load succeeds), and helpers to find, tap and read the carousel's tiles.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/ui/carousel.h"
#include "game/ui/scroll_item.h"
#include "tests/game/core/catalogue_fixture.h"
#include "tests/support/harness.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::testing {

// `count` levels in packs of up to 5, every level closed but the first open and those in
// `complete`.
inline GamePacks LevelsOf(int count, const std::vector<int>& complete = {}) {
  std::vector<std::vector<LevelState>> packs;
  for (int i = 0; i < count; ++i) {
    if (i % 5 == 0) packs.emplace_back();
    packs.back().push_back(i == 0 ? LevelState::Level_Open : LevelState::Level_Close);
  }
  for (int i : complete)
    packs[static_cast<size_t>(i / 5)][static_cast<size_t>(i % 5)] = LevelState::Level_Complete;
  return MakeCatalogue(packs);
}

// One game; tables of cases make one per row.
class MenuScreens {
 public:
  MenuScreens() : game_(Options()) {}

  static TestGameOptions Options() {
    TestGameOptions options;
    options.renderFrames = false;
    return options;
  }

  // Writes the catalogue and an empty scene for each of its levels.
  void UseCatalogue(const GamePacks& catalogue) {
    WriteCatalogue(game_.dataDir(), catalogue);
    for (const auto& pack : catalogue.Packs) {
      for (const auto& level : pack->levelList)
        game_.engine().scenes().RegisterBuilder(level->sceneName, [](engine::Scene&) {});
    }
  }

  // Loads a scene and runs its first frame.
  void Open(const std::string& scene) {
    ASSERT_TRUE(game_.engine().scenes().LoadSceneNow(scene)) << scene;
    game_.Step();
  }

  std::string SceneName() { return game_.engine().scenes().activeSceneName(); }
  GameManager& Game() { return *GameManager::Instance(); }
  PackConfigManager& Catalogue() { return *PackConfigManager::Instance(); }

  template <class T>
  T* FindFirst() {
    auto all = game_.engine().scenes().FindObjectsOfType<T>(true);
    return all.empty() ? nullptr : all.front();
  }
  engine::Node* Node(const std::string& name) { return game_.engine().scenes().FindNode(name); }
  bool Shown(const std::string& name) {
    engine::Node* node = Node(name);
    return node && node->activeInHierarchy();
  }

  // The positions the visible tiles show, -1 for a hidden tile.
  static std::vector<int> Shows(const TileCarousel& carousel) {
    std::vector<int> row;
    for (int i = 0; i < carousel.TileCount(); ++i) {
      engine::Node* tile = carousel.prefabLevelList[static_cast<size_t>(i)].get();
      auto* click = tile->GetComponent<ScrollItemClick>();
      row.push_back(tile->activeSelf() ? click->CurrentLevelIndex() : -1);
    }
    return row;
  }

  void TapNode(engine::Node* node) {
    ASSERT_NE(node, nullptr);
    auto point = toolkit::ScreenPointOf(*node);
    ASSERT_TRUE(point.has_value()) << node->name();
    game_.Tap(*point);
  }
  void TapNode(const std::string& name) { TapNode(Node(name)); }

  TestGame& game() { return game_; }

 protected:
  TestGame game_;
};

class MenuScreenTest : public ::testing::Test, public MenuScreens {};

}  // namespace keyhole::testing
