// The start menu and the level selection's own buttons on the shipped scenes.
#include <gtest/gtest.h>

#include "engine/application.h"
#include "game/core/game_constants.h"
#include "tests/game/ui/menu_fixture.h"

namespace keyhole::testing {
namespace {

// Starts from pack 1, level 3, so that the two -1 values show a reset and not an untouched
// default. Play must then pick pack 2, the last index for twelve levels (10 and 11 are in it), and
// not the pack selected earlier.
TEST_F(MenuScreenTest, TheStartMenuClearsTheActualLevelAndPlayOpensTheLastPack) {
  UseCatalogue(LevelsOf(12));  // packs of 5, 5 and 2
  Catalogue().SetActualPackIndex(1);
  Catalogue().SetActualLevelIndex(3);
  Open("StartMenu");
  EXPECT_EQ(Catalogue().ActualPackIndex(), -1);
  EXPECT_EQ(Catalogue().ActualLevelIndex(), -1);
  EXPECT_EQ(Game().CurrentTransitionState(), GameTransitionState::MainMenu);

  TapNode("PlayButton");
  game_.Step();
  EXPECT_EQ(SceneName(), "SelectLevelMenu");
  EXPECT_EQ(Catalogue().ActualPackIndex(), 2);

  // Back (the key) returns to the start menu; there the key quits.
  game_.Key(engine::KeyCode::Escape);
  game_.Step();
  EXPECT_EQ(SceneName(), "StartMenu");
  // Checked between the two key presses, so the first Escape has to change the scene without also
  // quitting.
  EXPECT_FALSE(engine::app().quitRequested());
  game_.Key(engine::KeyCode::Escape);
  EXPECT_TRUE(engine::app().quitRequested());
}

TEST_F(MenuScreenTest, MoreGamesStoresTheWayBack) {
  UseCatalogue(LevelsOf(3));
  Open("StartMenu");
  TapNode("MoreGamesButton");
  EXPECT_EQ(Game().lastTransition[TransitionMenuType::transition_MoreGamesAndroid], "StartMenu");
  // Loads the level selection directly, wherever the first tap led. The second tap must overwrite
  // the name stored under the same key.
  Open("SelectLevelMenu");
  TapNode("MoreGamesButton");
  EXPECT_EQ(Game().lastTransition[TransitionMenuType::transition_MoreGamesAndroid],
            "SelectLevelMenu");
}

TEST_F(MenuScreenTest, TheSecretRoomButtonOpensTheRoomOnlyWithEveryItem) {
  UseCatalogue(LevelsOf(3));
  // Empty scenes under both names let either destination load without its real content.
  game_.engine().scenes().RegisterBuilder("SecretRoom", [](engine::Scene&) {});
  game_.engine().scenes().RegisterBuilder("ItemCollectionStatus", [](engine::Scene&) {});
  Open("SelectLevelMenu");
  TapNode("SecretRoomButton");
  game_.Step();
  EXPECT_EQ(SceneName(), "ItemCollectionStatus");
  EXPECT_EQ(Game().lastTransition[TransitionMenuType::transition_SecretRoom], "SelectLevelMenu");
  EXPECT_FALSE(Game().IsSecretRoom());

  // Raises the count to the maximum, the other side of the condition. The menu has to be opened
  // again because the first tap left it for the status scene.
  Game().SetCollectedItemsCount(Game().MaxItemsCount());
  Open("SelectLevelMenu");
  TapNode("SecretRoomButton");
  game_.Step();
  EXPECT_EQ(SceneName(), "SecretRoom");
  EXPECT_TRUE(Game().IsSecretRoom());
}

}  // namespace
}  // namespace keyhole::testing
