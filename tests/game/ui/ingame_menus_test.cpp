// The in-level menu set (with the level's button bar) and the menu scenes of the demo content,
// played through their buttons: the end of the game with one item missing and with all found,
// the item status panel's Back, the options' way to the walkthroughs and back in a level and
// outside, the tap order of the audio switches, the token row and the collected-items displays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/audio/audio_manager.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/core/hotspots.h"
#include "game/core/pack_config_manager.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "game/ui/alert.h"
#include "game/ui/item_screens.h"
#include "game/ui/menus.h"
#include "game/ui/option_menus.h"
#include "tests/game/locations/level_fixture.h"
#include "toolkit/label.h"
#include "toolkit/sprite.h"

namespace keyhole::testing {
namespace {

using Names = std::vector<std::string>;

// A level of one room with the menu set placed under its UI root.
std::string LevelWithMenus() {
  return LevelText({{"Room", R"("_isRoot": true)", "", ""}},
                   R"({ "id": "menus", "template": "Menus/InGameMenus" })");
}

class MenuTest : public LevelTest {
 protected:
  MenuTest() = default;
  explicit MenuTest(TestGameOptions options) : LevelTest(std::move(options)) {}

  void SetUp() override {
    scenes().sceneLoaded.Subscribe([this](const std::string& name) { loaded_.push_back(name); });
    // Scenes other issues bring: empty stand-ins that only have to exist.
    for (const char* name :
         {GameConstants::SceneMoreGamesMenu, GameConstants::SceneWalkthroughsMenu})
      scenes().RegisterBuilder(name, [](engine::Scene& scene) { scene.CreateNode("Stand-in"); });
  }

  engine::SceneManager& scenes() { return game_.engine().scenes(); }
  std::string SceneName() { return scenes().activeScene()->name(); }
  GameManager& Game() { return *GameManager::Instance(); }
  InGameMenuController* Host() { return menus::Host(); }

  void LoadLevel() {
    Load(LevelWithMenus());
    game_.Step();
    ASSERT_NE(Host(), nullptr);
  }
  // A level scene by another name, with the same menu set.
  void RegisterLevel(const std::string& name) {
    std::string text = LevelWithMenus();
    scenes().RegisterBuilder(name, [text, name](engine::Scene& scene) {
      engine::content::Diagnostics diagnostics;
      EXPECT_TRUE(
          engine::content::LoadSceneText(text, "Scenes/" + name + ".json", scene, diagnostics))
          << diagnostics.Summary();
    });
  }
  void Open(const std::string& scene) {
    ASSERT_TRUE(scenes().LoadSceneNow(scene));
    game_.Step();
  }
  // The scene loaded by the end of this frame (taps load at the end of theirs).
  void Settle() { game_.Step(2); }

  void SetItems(int collected, int max) {
    auto items = UserSettings::Get<ItemSettings>();
    items->SetItemsCount(max);
    UserSettings::Set(items);
    Game().SetCollectedItemsCount(collected);
  }
  bool RoomShown() { return Room("Room")->node().activeSelf(); }
  bool Shown(const engine::Ref<engine::Node>& panel) { return panel.get()->activeSelf(); }
  size_t PlayingEffects() { return Game().AudioManager().ActivePlayerCount(); }

  Names loaded_;
};

// --- The end of the game --------------------------------------------------------------------

TEST_F(MenuTest, WithAnItemMissingTheEndLeadsThroughTheStatusScreenToMoreGamesAndTheStart) {
  SetItems(11, 12);
  LoadLevel();
  Host()->OpenMenu(GameConstants::PanelWinGameMenu);
  EXPECT_FALSE(RoomShown());
  EXPECT_EQ(Find<toolkit::Label>("MentorText")->key, "mentor_not_full_end_purchased");

  TapNode("ProceedButton");
  Settle();
  EXPECT_EQ(SceneName(), GameConstants::SceneItemCollectionStatus);
  EXPECT_EQ(Find<toolkit::Label>("Caption")->text, "Keys found: 11 of 12");

  // A tap on the screen only sounds.
  game_.StepSeconds(0.5);
  TapNode("Frame");
  EXPECT_EQ(PlayingEffects(), 1u);
  Settle();
  EXPECT_EQ(SceneName(), GameConstants::SceneItemCollectionStatus);
  EXPECT_FALSE(Game().IsSecretRoom());

  TapNode("BackButton");
  Settle();
  EXPECT_EQ(SceneName(), GameConstants::SceneMoreGamesMenu);
  menus::ReturnTo(TransitionMenuType::transition_MoreGamesAndroid);  // the more-games Back
  Settle();
  EXPECT_EQ(loaded_, (Names{"Level", GameConstants::SceneItemCollectionStatus,
                            GameConstants::SceneMoreGamesMenu, GameConstants::SceneStartMenu}));
}

TEST_F(MenuTest, WithAllItemsTheEndEntersTheSecretRoomAndAfterItMoreGames) {
  SetItems(12, 12);
  RegisterLevel(GameConstants::SceneSecretRoom);
  LoadLevel();
  Host()->OpenMenu(GameConstants::PanelWinGameMenu);
  EXPECT_EQ(Find<toolkit::Label>("MentorText")->key, "mentor_end_with_items");

  Find<WinGameMenuController>("WinGameMenu")->OnProceedButtonClick();
  auto* overlay = scenes().FindFirst<LoadingScreenController>();
  ASSERT_NE(overlay, nullptr) << "the secret room loads behind the loading overlay";
  EXPECT_EQ(overlay->node().GetComponent<AlertUIController>()->menuState,
            UIMiniMenuState::state_Loading);
  game_.Step();
  EXPECT_EQ(SceneName(), GameConstants::SceneSecretRoom);
  EXPECT_TRUE(Game().IsSecretRoom());

  // The secret room is the last level: its end says so and goes on to more games.
  Host()->OpenMenu(GameConstants::PanelWinGameMenu);
  EXPECT_EQ(Find<toolkit::Label>("MentorText")->text, "You found the secret room. Well done!");
  game_.Key(engine::KeyCode::Escape);  // the back key proceeds
  Settle();
  EXPECT_EQ(SceneName(), GameConstants::SceneMoreGamesMenu);
  menus::ReturnTo(TransitionMenuType::transition_MoreGamesAndroid);
  Settle();
  EXPECT_EQ(loaded_, (Names{"Level", GameConstants::SceneSecretRoom,
                            GameConstants::SceneMoreGamesMenu, GameConstants::SceneStartMenu}));
}

// The demo content without its secret room: every entry linked, the scene file left out.
struct ContentWithoutSecretRoom {
  ContentWithoutSecretRoom() {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(DemoContentDir())) {
      if (entry.path().filename() != "Scenes")
        fs::create_directory_symlink(entry.path(), folder.path() / entry.path().filename());
    }
    fs::create_directory(folder.path() / "Scenes");
    for (const auto& entry : fs::directory_iterator(DemoContentDir() / "Scenes")) {
      if (entry.path().filename() != std::string(GameConstants::SceneSecretRoom) + ".json")
        fs::create_symlink(entry.path(), folder.path() / "Scenes" / entry.path().filename());
    }
  }
  TestGameOptions Options() const {
    TestGameOptions options;
    options.renderFrames = false;
    options.content = folder.path();
    return options;
  }
  TempDir folder;
};

class MenuTestWithoutSecretRoom : private ContentWithoutSecretRoom, public MenuTest {
 protected:
  MenuTestWithoutSecretRoom() : MenuTest(ContentWithoutSecretRoom::Options()) {}
};

// With every item a tap on the status screen enters the room at once, silently; a game without
// the room goes to the start menu and does not take the flag.
TEST_F(MenuTest, WithAllItemsATapOnTheStatusScreenEntersTheRoomSilently) {
  SetItems(12, 12);
  RegisterLevel(GameConstants::SceneSecretRoom);
  Open(GameConstants::SceneItemCollectionStatus);
  EXPECT_EQ(Find<toolkit::Label>("Caption")->text, "All keys found!");
  game_.StepSeconds(0.5);
  TapNode("Frame");
  EXPECT_EQ(PlayingEffects(), 0u) << "no tap sound on the way in";
  Settle();
  EXPECT_EQ(SceneName(), GameConstants::SceneSecretRoom);
  EXPECT_TRUE(Game().IsSecretRoom());
}

TEST_F(MenuTestWithoutSecretRoom, WithAllItemsATapOnTheStatusScreenWithoutTheRoomGoesHome) {
  SetItems(12, 12);
  Open(GameConstants::SceneItemCollectionStatus);
  game_.StepSeconds(0.5);
  TapNode("Frame");
  Settle();
  EXPECT_EQ(SceneName(), GameConstants::SceneStartMenu);
  EXPECT_FALSE(Game().IsSecretRoom());
}

// --- The item status panel ------------------------------------------------------------------

TEST_F(MenuTest, TheItemButtonsStatusPanelGoesBackToTheGameAndTheMenuOneToItsTarget) {
  LoadLevel();
  InGameMenuController* host = Host();

  // The bar's item button opens "ScarabsStatus": Back (button or key) closes it to the game.
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "back key" : "back button");
    TapNode("BarItems");
    EXPECT_TRUE(Shown(host->scarabsStatus));
    EXPECT_FALSE(RoomShown());
    if (byKey) {
      game_.Key(engine::KeyCode::Escape);
    } else {
      TapNode("BackButton");
    }
    EXPECT_TRUE(RoomShown());
    EXPECT_FALSE(Shown(host->scarabsStatus));
    EXPECT_FALSE(Shown(host->backgroundPanel));
    EXPECT_FALSE(host->IsMenuOpen());
    EXPECT_EQ(host->CurrentMenu(), GameConstants::PanelScarabsStatus);
  }

  // The same screen as the "ItemCollectionStatus" menu goes where its opener said.
  menus::SetReturnTarget(TransitionMenuType::transition_SecretRoom,
                         GameConstants::SceneGameplayOptionsMenu);
  host->OpenMenu(GameConstants::SceneItemCollectionStatus);
  TapNode("BackButton");
  EXPECT_EQ(host->CurrentMenu(), GameConstants::SceneGameplayOptionsMenu);
  EXPECT_TRUE(Shown(host->gameplayOptionsMenu));
  EXPECT_FALSE(Shown(host->secretRoomMenu));
  EXPECT_FALSE(RoomShown());
  EXPECT_EQ(SceneName(), "Level");
}

// --- Options ------------------------------------------------------------------------------

TEST_F(MenuTest, OptionsToWalkthroughsAndBackStaysInTheLevelAsPanels) {
  LoadLevel();
  InGameMenuController* host = Host();
  TapNode("BarSettings");
  EXPECT_TRUE(Shown(host->gameplayOptionsMenu));
  TapNode("WalkthroughsButton");
  EXPECT_EQ(host->CurrentMenu(), GameConstants::SceneWalkthroughsMenu);
  EXPECT_FALSE(Shown(host->gameplayOptionsMenu));
  EXPECT_EQ(menus::ReturnTarget(TransitionMenuType::transition_Walkthroughs),
            GameConstants::SceneGameplayOptionsMenu);

  menus::ReturnTo(TransitionMenuType::transition_Walkthroughs);  // the walkthroughs' Back
  EXPECT_EQ(host->CurrentMenu(), GameConstants::SceneGameplayOptionsMenu);
  EXPECT_TRUE(Shown(host->gameplayOptionsMenu));

  // Continue (here the back key) closes the options back to the game.
  game_.Key(engine::KeyCode::Escape);
  EXPECT_TRUE(RoomShown());
  EXPECT_FALSE(host->IsMenuOpen());
  EXPECT_EQ(loaded_, Names{"Level"});
}

TEST_F(MenuTest, OptionsToWalkthroughsAndBackOutsideALevelLoadsTheScenes) {
  Open(GameConstants::SceneOptionsMenu);
  TapNode("WalkthroughsButton");
  Settle();
  EXPECT_EQ(SceneName(), GameConstants::SceneWalkthroughsMenu);
  menus::ReturnTo(TransitionMenuType::transition_Walkthroughs);
  Settle();
  EXPECT_EQ(SceneName(), GameConstants::SceneOptionsMenu);

  // The level's options as a scene: Continue loads the actual level (whatever the catalogue
  // names it; a stand-in scene of that name is registered).
  PackConfigManager::Instance()->SetActualPackIndex(0);
  PackConfigManager::Instance()->SetActualLevelIndex(1);
  const std::string level = PackConfigManager::Instance()->GetActualLevel()->LevelSceneName();
  RegisterLevel(level);
  Open(GameConstants::SceneGameplayOptionsMenu);
  TapNode("BackButton");
  Settle();
  EXPECT_EQ(SceneName(), level);
}

TEST_F(MenuTest, ResumedWhileTheStartMenusOptionsAreShownTheGameIsInTheMainMenu) {
  Open(GameConstants::SceneOptionsMenu);
  Game().SwitchToGameTransitionState(GameTransitionState::OnLevel);
  game_.engine().app().SetPaused(true);
  EXPECT_EQ(Game().CurrentTransitionState(), GameTransitionState::OnLevel);
  game_.engine().app().SetPaused(false);
  EXPECT_EQ(Game().CurrentTransitionState(), GameTransitionState::MainMenu);
}

// Each switch raises its event after the flip; the tap comes before or after by the table.
TEST_F(MenuTest, TheAudioSwitchesTapBeforeOrAfterTheFlip) {
  struct Case {
    const char* scene;
    const char* button;
    bool music;
    bool tapBeforeFlip;
    const char* caption;  // after the switch went off
  };
  const Case cases[] = {
      {GameConstants::SceneOptionsMenu, "MusicButton", true, true, "Music: off"},
      {GameConstants::SceneOptionsMenu, "SoundButton", false, false, "Sound effects: off"},
      {GameConstants::SceneGameplayOptionsMenu, "MusicButton", true, false, "Music: off"},
      {GameConstants::SceneGameplayOptionsMenu, "SoundButton", false, false, "Sound effects: off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.button);
    Open(c.scene);
    game_.StepSeconds(2);  // earlier taps have played out
    AudioManager& audio = Game().AudioManager();
    auto* menu = scenes().FindFirst<AudioOptionsMenu>();
    ASSERT_NE(menu, nullptr);
    std::vector<size_t> atEvent;
    auto& event = c.music ? menu->eventOnMusicChange : menu->eventOnSoundChange;
    event.Subscribe([&] { atEvent.push_back(audio.ActivePlayerCount()); });
    auto muted = [&] { return c.music ? audio.MuteMusic() : audio.MuteSFX(); };

    // Off: muting effects before the tap keeps it silent.
    TapNode(c.button);
    EXPECT_TRUE(muted());
    EXPECT_EQ(Node(c.button)->Find("Label")->GetComponent<toolkit::Label>()->text, c.caption);
    const size_t heardOff = audio.ActivePlayerCount();
    // On again: heard in every case.
    game_.StepSeconds(2);
    TapNode(c.button);
    EXPECT_FALSE(muted());
    EXPECT_EQ(audio.ActivePlayerCount(), 1u);

    ASSERT_EQ(atEvent.size(), 2u);
    EXPECT_EQ(atEvent[0], c.tapBeforeFlip ? 1u : 0u);
    EXPECT_EQ(atEvent[1], c.tapBeforeFlip ? 1u : 0u);
    EXPECT_EQ(heardOff, c.music ? 1u : 0u) << "switching effects off is silent";
  }
}

// The level's hotspot switch flips the reveal for the engine and its caption follows it.
TEST_F(MenuTest, TheHotspotSwitchFlipsTheRevealAndItsCaption) {
  Open(GameConstants::SceneGameplayOptionsMenu);
  auto caption = [&] {
    return Node("HotspotsButton")->Find("Label")->GetComponent<toolkit::Label>()->text;
  };
  EXPECT_EQ(caption(), "Show hotspots: off");
  TapNode("HotspotsButton");
  EXPECT_TRUE(HotspotsSwitchedOn());
  EXPECT_EQ(caption(), "Show hotspots: on");
  TapNode("HotspotsButton");
  EXPECT_FALSE(HotspotsSwitchedOn());
  EXPECT_EQ(caption(), "Show hotspots: off");
}

// --- Token row and collected-items displays -------------------------------------------------

TEST_F(MenuTest, TheTokenRowOpensTheFoundTokensAndLogsWhenItHasTooFew) {
  SetItems(2, 12);
  Open(GameConstants::SceneItemCollectionStatus);
  auto* row = scenes().FindFirst<ItemsOpeningUIController>();
  ASSERT_NE(row, nullptr);
  auto signs = [&] {
    std::string shown;
    for (const auto& token : row->itemsMas) {
      EXPECT_EQ(token.get()->ownItemSprite.get()->spriteName(), "art_token");
      shown += token.get()->GetSignItemSprite()->enabled() ? 'x' : '.';
    }
    return shown;
  };
  EXPECT_EQ(signs(), "xx.....");

  Game().SetCollectedItemsCount(8);  // more than the row's seven tokens
  row->ShowAndHideItems();
  EXPECT_TRUE(game_.log().Contains("Items massive count != CollectedItemsCount"));
  EXPECT_EQ(signs(), "xx.....") << "unchanged";

  Game().SetCollectedItemsCount(7);
  row->ShowAndHideItems();
  EXPECT_EQ(signs(), "xxxxxxx");

  row->itemsMas.clear();
  row->ShowAndHideItems();
  EXPECT_TRUE(game_.log().Contains("Items massive is null"));
}

TEST_F(MenuTest, CollectedItemsShowTheCountAndFollowItUntilDestroyed) {
  SetItems(1, 12);
  Load(LevelText({{"Room", R"("_isRoot": true)", "", ""}}, R"(
      { "id": "row", "name": "Row", "layer": "UI",
        "components": [ { "type": "CollectedItemsUI", "fields": { "items": [ "a", "b", "c" ] } } ],
        "children": [
          { "id": "a", "name": "A", "layer": "UI", "components": [ { "type": "Sprite" }, { "type": "CollectedItem" } ] },
          { "id": "b", "name": "B", "layer": "UI", "components": [ { "type": "Sprite" }, { "type": "CollectedItem" } ] },
          { "id": "c", "name": "C", "layer": "UI", "components": [ { "type": "Sprite" }, { "type": "CollectedItem" } ] } ] },
      { "id": "count", "name": "Count", "layer": "UI",
        "components": [ { "type": "Label" }, { "type": "UIItemsCountCaptionController" } ] })"));
  game_.Step();
  auto* row = Find<CollectedItemsUI>("Row");
  auto shown = [&] {
    std::string alphas;
    for (const auto& item : row->GetItems())
      alphas += item.get()->node().GetComponent<toolkit::Sprite>()->alpha() > 0 ? 'x' : '.';
    return alphas;
  };
  auto* count = Find<toolkit::Label>("Count");
  EXPECT_EQ(shown(), "x..");
  EXPECT_EQ(count->text, "1");

  const std::pair<int, const char*> rows[] = {{5, "xxx"}, {0, "..."}, {2, "xx."}, {-1, "..."}};
  for (const auto& [n, expected] : rows) {
    row->showItems(n);
    EXPECT_EQ(shown(), expected) << n;
  }
  Game().SetCollectedItemsCount(3);  // both follow the count
  EXPECT_EQ(shown(), "xxx");
  EXPECT_EQ(count->text, "3");

  row->AddItems({Find<CollectedItem>("A"), Find<CollectedItem>("B")});
  ASSERT_EQ(row->GetItems().size(), 2u);
  EXPECT_EQ(row->GetItems()[0].get()->node().name(), "B") << "in reverse order";

  // Gone with their scene, they no longer listen.
  Open(GameConstants::SceneOptionsMenu);
  Game().SetCollectedItemsCount(4);
  EXPECT_TRUE(Game().onItemsCountChanged.Empty());
}

}  // namespace
}  // namespace keyhole::testing
