// The in-level menu host and the level's button bar: which panels, background and location are
// shown after each switch, names the host does not know, the rate prompt's callback, the game
// manager's link to the host, and the rate decision of the button bar.
#include <gtest/gtest.h>

#include "game/audio/audio_manager.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "game/ui/gameplay_panel.h"
#include "game/ui/menus.h"
#include "tests/game/core/catalogue_fixture.h"
#include "tests/game/locations/level_fixture.h"
#include "tests/game/ui/menu_host_fixture.h"

namespace keyhole::testing {
namespace {

class InGameMenuTest : public LevelTest {
 protected:
  void SetUp() override {
    Load(LevelText({{"A", R"("_isRoot": true)", "", ""}}, MenuHostNode()));
    host = menus::Host();
    ASSERT_NE(host, nullptr);
  }

  // The names of the shown nodes among the host's panels and the room, in table order.
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const auto& [field, name] : MenuHostPanels()) {
      engine::Node* panel = Panel(name);
      if (panel && panel->activeSelf()) shown.push_back(name);
    }
    if (Room("A")->node().activeSelf()) shown.push_back("A");
    return shown;
  }
  engine::Node* Panel(const std::string& name) {
    engine::Node* found = nullptr;
    game_.scene().VisitNodes(true, [&](const engine::Node& node) {
      if (node.name() == name) found = const_cast<engine::Node*>(&node);
      return found == nullptr;
    });
    return found;
  }

  InGameMenuController* host = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(InGameMenuTest, OpenSwitchAndCloseShowOnePanelOverTheBackgroundInPlaceOfTheRoom) {
  EXPECT_EQ(Shown(), Lines{"A"});
  host->OpenMenu("HelpMenu");
  EXPECT_EQ(Shown(), (Lines{"HelpMenu", "Background"}));
  host->MakeTransition("HowToPlayMenu");
  EXPECT_EQ(Shown(), (Lines{"HowToPlayMenu", "Background"}));
  EXPECT_EQ(host->CurrentMenu(), "HowToPlayMenu");
  host->CloseMenu();
  EXPECT_EQ(Shown(), Lines{"A"});
  EXPECT_EQ(host->CurrentMenu(), "GameplayOptionsMenu");

  // Without the standard background the switch shows it all the same.
  host->OpenMenu("WinGameMenu", false);
  EXPECT_EQ(Shown(), (Lines{"WinGameMenu", "Background"}));
  host->CloseMenu();

  // The item status panel closes back to the game and keeps its name as the current one; the
  // next switch hides the already hidden panel harmlessly.
  host->OpenMenu("ScarabsStatus");
  host->CloseItemsMenu();
  EXPECT_EQ(Shown(), Lines{"A"});
  EXPECT_EQ(host->CurrentMenu(), "ScarabsStatus");
  host->OpenMenu("GameplayOptionsMenu");
  EXPECT_EQ(Shown(), (Lines{"GameplayOptionsMenu", "Background"}));
}

TEST_F(InGameMenuTest, AnUnknownNameLogsAndChangesNothing) {
  host->OpenMenu("Nowhere");
  EXPECT_EQ(Shown(), Lines{"A"}) << "the room stays";
  host->OpenMenu("HelpMenu");
  game_.log().Clear();
  host->MakeTransition("Nowhere");
  EXPECT_EQ(Shown(), (Lines{"HelpMenu", "Background"})) << "the open panel stays open";
  EXPECT_EQ(host->CurrentMenu(), "HelpMenu");
  EXPECT_EQ(game_.log().Count("The in-level menu has no panel \"Nowhere\""), 1u);
}

TEST_F(InGameMenuTest, APanelLeftUnsetIsAnUnknownName) {
  Load(LevelText({{"A", R"("_isRoot": true)", "", ""}}, MenuHostNode("menus", "winGameMenu")));
  host = menus::Host();
  EXPECT_FALSE(host->HasMenu("WinGameMenu"));
  host->OpenMenu("WinGameMenu");
  EXPECT_EQ(Shown(), Lines{"A"});
}

TEST_F(InGameMenuTest, TheRatePromptsCallbackRunsOnceWhenItCloses) {
  int calls = 0;
  host->OpenRateMeWindow([&] {
    ++calls;
    host->CloseRateMeMenu();  // a callback that closes again
  });
  EXPECT_EQ(Shown(), (Lines{"Background", "RatePrompt"}));
  host->CloseRateMeMenu();
  host->CloseRateMeMenu();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Shown(), Lines{"A"});
}

// A new level's host may register before the old one is destroyed: the old one clears the link
// only while it still names itself.
TEST_F(InGameMenuTest, TheGameManagersLinkIsClearedOnlyByItsOwnHost) {
  GameManager* game = GameManager::Instance();
  engine::Node* second = game_.scene().CreateNode("Second");
  auto* newer = second->AddComponent<InGameMenuController>();
  EXPECT_EQ(game->GameMenuController(), newer);
  engine::Destroy(&host->node());
  game_.Step();
  EXPECT_EQ(game->GameMenuController(), newer);
  engine::Destroy(second);
  game_.Step();
  EXPECT_EQ(game->GameMenuController(), nullptr);
}

TEST_F(InGameMenuTest, TheButtonBarOpensItsMenusInALevelWithTheTapFirst) {
  engine::Node* bar = game_.scene().CreateNode("Bar");
  auto* buttons = bar->AddComponent<UIGamePlayPanelController>();
  AudioManager& audio = GameManager::Instance()->AudioManager();
  struct Row {
    void (UIGamePlayPanelController::*button)();
    const char* panel;
  };
  const Row rows[] = {
      {&UIGamePlayPanelController::OnHintButtonClick, "HelpMenu"},
      {&UIGamePlayPanelController::OnSettingsButtonClick, "GameplayOptionsMenu"},
      {&UIGamePlayPanelController::OnItemButtonClick, "ScarabsStatus"},
      {&UIGamePlayPanelController::OnMoreGamesButtonClick, "MoreGamesMenu"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.panel);
    const size_t taps = audio.ActivePlayerCount();
    (buttons->*row.button)();
    EXPECT_EQ(audio.ActivePlayerCount(), taps + 1);
    EXPECT_EQ(Shown(), (Lines{row.panel, "Background"}));
    host->CloseMenu();
  }
  // More games' Back then closes the menu back to the game.
  EXPECT_EQ(menus::ReturnTarget(TransitionMenuType::transition_MoreGamesAndroid), "[Exit scene]");
}

TEST(GamePlayPanel, OutsideALevelTheButtonsLoadTheirScenes) {
  TestGameOptions options;
  options.renderFrames = false;
  TestGame game(options);
  for (const char* name : {"Plain", "HelpMenu", "GameplayOptionsMenu", "MoreGamesMenu"})
    game.engine().scenes().RegisterBuilder(name, [](engine::Scene&) {});
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Plain"));
  GameManager* manager = GameManager::Instance();
  manager->lastTransition[TransitionMenuType::transition_MoreGamesAndroid] = "OptionsMenu";
  struct Row {
    void (UIGamePlayPanelController::*button)();
    const char* scene;
  };
  const Row rows[] = {
      {&UIGamePlayPanelController::OnHintButtonClick, "HelpMenu"},
      {&UIGamePlayPanelController::OnSettingsButtonClick, "GameplayOptionsMenu"},
      {&UIGamePlayPanelController::OnItemButtonClick, "Plain"},
      {&UIGamePlayPanelController::OnMoreGamesButtonClick, "MoreGamesMenu"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scene);
    ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Plain"));
    auto* buttons = game.scene().CreateNode("Bar")->AddComponent<UIGamePlayPanelController>();
    (buttons->*row.button)();
    game.Step();
    EXPECT_EQ(game.engine().scenes().activeSceneName(), row.scene);
  }
  EXPECT_EQ(manager->lastTransition[TransitionMenuType::transition_MoreGamesAndroid],
            "OptionsMenu");
}

// The decision the rate variant of the bar makes on its first frame.
TEST(GamePlayPanel, TheRateDecision) {
  struct Row {
    int pack, level, lastRated;
    bool wasRate;
    bool needRate;
  };
  const Row rows[] = {
      {0, 3, 0, false, true},    // the fourth level of the first pack
      {0, 7, 3, false, true},    // the eighth, after a prompt at the fourth
      {0, 3, 3, false, false},   // prompted there already
      {0, 7, 7, false, false},   //
      {0, 3, 7, false, false},   // prompted further on
      {0, 2, 0, false, false},   // no rate level
      {0, 4, 0, false, false},   //
      {1, 3, 0, false, false},   // a later pack
      {-1, 3, 0, false, false},  // no actual pack
      {0, 3, 0, true, false},    // rated already
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.pack << "/" << row.level << " last " << row.lastRated
                                      << (row.wasRate ? " rated" : ""));
    TestGameOptions options;
    options.renderFrames = false;
    TestGame game(options);
    WriteCatalogue(game.dataDir(), MakeCatalogueOfSizes({10, 10}));
    game.engine().scenes().RegisterBuilder("Level", [](engine::Scene&) {});
    ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Level"));
    GameManager* manager = GameManager::Instance();
    PackConfigManager::Instance()->SetActualPackIndex(row.pack);
    PackConfigManager::Instance()->SetActualLevelIndex(row.level);
    UIGamePlayPanelControllerWithRate::SetWasRate(row.wasRate);
    UIGamePlayPanelControllerWithRate::SetLastRatedLevel(row.lastRated);
    manager->SetNeedRate(!row.needRate);  // the decision overwrites what came before

    game.scene().CreateNode("Bar")->AddComponent<UIGamePlayPanelControllerWithRate>();
    game.Step();
    EXPECT_EQ(manager->NeedRate(), row.needRate);
  }
}

TEST(GamePlayPanel, WasRateAndLastRatedLevelAreSavedAtOnce) {
  TestGame game;
  UIGamePlayPanelControllerWithRate::SetWasRate(true);
  UIGamePlayPanelControllerWithRate::SetLastRatedLevel(7);
  const std::string prefs = ReadFile(UserFile(game.dataDir(), "UserPrefs"));
  EXPECT_NE(prefs.find("wasrate=\"true\""), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("lastratelevel=\"7\""), std::string::npos) << prefs;
}

}  // namespace
}  // namespace keyhole::testing
