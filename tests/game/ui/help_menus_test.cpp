// Help, how-to-play, the walkthroughs and the watch-video menu: which link opens for which index
// and code, where each menu returns, as scenes and as panels of a level's in-level menu host.
#include <gtest/gtest.h>

#include "engine/ads.h"
#include "engine/application.h"
#include "engine/content/loader.h"
#include "game/ui/alert.h"
#include "game/ui/help_menus.h"
#include "game/ui/menus.h"
#include "tests/game/ui/menu_fixture.h"

namespace keyhole::testing {
namespace {

using Links = std::vector<std::string>;

// A code has 1 to 64 characters, each an ASCII letter, a digit, a dash or an underscore, and one
// character outside that set is enough to refuse it. The strings of 64 and 65 characters are the
// two sides of the limit.
TEST(WatchVideo, VideoCodesAreLettersDigitsDashAndUnderscoreUpTo64) {
  // The string with an embedded zero needs its length of 3 spelled out: built from the literal
  // alone it would end at the zero and be the valid code "a". The one before it holds the two
  // UTF-8 bytes of an accented letter, which does not count as a letter here.
  const std::pair<std::string, bool> cases[] = {
      {"dQw4w9WgXcQ", true},
      {"keyhole-walkthrough_1", true},
      {"a", true},
      {std::string(64, 'x'), true},
      {std::string(65, 'x'), false},
      {"", false},
      {"abc/def", false},
      {"../etc", false},
      {"a?list=1", false},
      {"a b", false},
      {"a%2F", false},
      {"javascript:alert(1)", false},
      {"caf\xC3\xA9", false},
      {std::string("a\0b", 3), false},
      {"line\nbreak", false},
  };
  for (const auto& [code, valid] : cases)
    EXPECT_EQ(IsValidVideoCode(code), valid) << code;
}

// The position in links is the video index, counted from 0. The codes go into the XML unescaped,
// so a test must not pass one with < or &.
void WriteLinks(const std::filesystem::path& dataDir, const Links& links) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<WalkthroughLinks>\n";
  for (const std::string& link : links)
    text += "  <WalkthroughLink>" + link + "</WalkthroughLink>\n";
  WriteFile(dataDir / "ApplicationSettings" / "WalkthroughLinks.xml",
            text + "</WalkthroughLinks>\n");
}

// The watch-video menu as a scene: whatever the index and the code, it returns to the stored
// menu; only a good index with a good code opens a link.
TEST(WatchVideo, OpensOnlyAGoodCodeAtAGoodIndexAndAlwaysReturns) {
  struct Case {
    int index;
    std::string opened;  // empty: nothing opens
    const char* logged;
  };
  // Four entries, so -1 and 4 lie just outside the list on either side. Entry 0 is good, 1 and 2
  // hold characters that are not allowed, and 3 is one character too long.
  const Links links = {"abc_DEF-1", "x/../y", "javascript:alert(1)", std::string(65, 'v')};
  const Case cases[] = {
      {0, "https://youtu.be/abc_DEF-1", "Walkthrough video: https://youtu.be/abc_DEF-1"},
      {-1, "", "There is no walkthrough video -1 (the list holds 4)"},
      {4, "", "There is no walkthrough video 4 (the list holds 4)"},
      {1, "", "The walkthrough video code 1 is not 1 to 64"},
      {2, "", "The walkthrough video code 2 is not 1 to 64"},
      {3, "", "The walkthrough video code 3 is not 1 to 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    MenuScreens menu;
    menu.UseCatalogue(LevelsOf(3));
    WriteLinks(menu.game().dataDir(), links);
    menu.Game().SetCurrentVideoIndex(c.index);
    // The index and the way back are set before the menu opens, because it acts on both by itself,
    // without a tap.
    menus::SetReturnTarget(TransitionMenuType::transition_WatchVideo, "WalkthroughsMenu");
    menu.Open("WatchVideoMenu");
    menu.game().Step();
    EXPECT_EQ(menu.SceneName(), "WalkthroughsMenu");
    const auto& opened = engine::app().openedUrls();
    EXPECT_EQ(opened, c.opened.empty() ? Links{} : Links{c.opened});
    EXPECT_TRUE(menu.game().log().Contains(c.logged)) << c.logged;
  }
}

// A level whose in-level menu host holds the help, walkthroughs and watch-video bodies.
constexpr const char* kLevelWithMenus = R"({ "nodes": [
  { "id": "ui", "name": "UI Root", "layer": "UI",
    "components": [ { "type": "Root", "fields": { "designHeight": 720 } } ],
    "children": [
      { "id": "camera", "name": "Camera", "tag": "PrimaryCamera", "layer": "UI",
        "components": [ { "type": "Camera", "fields": { "cullingMask": 32 } }, { "type": "EventCamera" } ],
        "children": [
          { "id": "bg", "name": "MenuBackground", "layer": "UI", "active": false },
          { "id": "help", "template": "Menus/HelpBody", "active": false },
          { "id": "walk", "template": "Menus/WalkthroughsBody", "active": false },
          { "id": "watch", "template": "Menus/WatchVideoBody", "active": false } ] },
      { "id": "host", "name": "InGameMenu", "layer": "UI",
        "components": [ { "type": "InGameMenuController", "fields": {
            "backgroundPanel": "bg", "helpMenuPanel": "help", "walkthroughsMenu": "walk",
            "watchMenu": "watch" } } ] } ] } ] })";

// Opens level P0L1, whose scene carries the menu host and the menu bodies as inactive panels, so
// that changing menus switches panels and leaves the scene as it is.
class InLevelHelp : public MenuScreenTest {
 protected:
  void SetUp() override {
    UseCatalogue(MakeCatalogue({{LevelState::Level_Complete, LevelState::Level_Open,
                                 LevelState::Level_Close, LevelState::Level_Close}}));
    // One code per level of the pack, in order, and a fifth for the bonus position after them.
    WriteLinks(game_.dataDir(), {"v0", "v1", "v2", "v3", "bonus"});
    game_.engine().scenes().RegisterBuilder("P0L1", [](engine::Scene& scene) {
      engine::content::Diagnostics problems;
      EXPECT_TRUE(
          engine::content::LoadSceneText(kLevelWithMenus, "Scenes/P0L1.json", scene, problems))
          << problems.Summary();
    });
    // The level played is the second of the catalogue, index 1 counted from 0, so its video is v1.
    Catalogue().SetActualPackByFullIndex(1);
    Catalogue().SetActualIndexByFull(1);
    Open("P0L1");
    host = menus::Host();
    ASSERT_NE(host, nullptr);
    // The variable is read at each check, so a test may change it after SetUp.
    Game().SetInternetCheck([this] { return online; });
  }

  InGameMenuController* host = nullptr;
  bool online = true;
};

TEST_F(InLevelHelp, WatchOpensTheLevelsVideoAndReturnsToTheHelpPanel) {
  host->OpenMenu("HelpMenu");
  game_.Step();
  TapNode("WatchButton");
  // By the time TapNode returns, the watch panel has sent the link and handed back to help, so no
  // further step is needed before these checks.
  EXPECT_EQ(engine::app().openedUrls(), Links{"https://youtu.be/v1"});
  EXPECT_EQ(host->CurrentMenu(), "HelpMenu");
  EXPECT_TRUE(Shown("HelpBody"));
  EXPECT_FALSE(Shown("WatchVideoBody"));
  EXPECT_EQ(SceneName(), "P0L1");

  // Later closes the menu back to the game.
  TapNode("LaterButton");
  EXPECT_FALSE(host->IsMenuOpen());
  EXPECT_FALSE(Shown("HelpBody"));
}

TEST_F(InLevelHelp, WithoutAConnectionTheAlertSaysSoAndNothingOpens) {
  online = false;
  host->OpenMenu("HelpMenu");
  game_.Step();
  TapNode("WatchButton");
  auto* alert = Node("HelpBody")->GetComponentInChildren<AlertUIController>(true);
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->menuState, UIMiniMenuState::state_InternetError);
  EXPECT_TRUE(alert->node().activeInHierarchy());
  EXPECT_TRUE(engine::app().openedUrls().empty());
  EXPECT_EQ(host->CurrentMenu(), "HelpMenu");
}

TEST_F(InLevelHelp, WalkthroughTilesOpenTheirVideoOnlyWhenReachable) {
  host->OpenMenu("WalkthroughsMenu");
  game_.Step();
  auto* carousel = FindFirst<WalkthroughsPrefabsController>();
  // The tiles are, left to right, a completed, an open and a closed level. The closed one is
  // tapped first, while the list of links is still empty.
  ASSERT_EQ(Shows(*carousel), (std::vector<int>{0, 1, 2}));
  TapNode(carousel->prefabLevelList[2].get());  // closed
  EXPECT_TRUE(engine::app().openedUrls().empty());
  TapNode(carousel->prefabLevelList[1].get());  // open
  EXPECT_EQ(engine::app().openedUrls(), Links{"https://youtu.be/v1"});
  EXPECT_EQ(host->CurrentMenu(), "WalkthroughsMenu") << "back on the panel it came from";
  EXPECT_TRUE(Shown("WalkthroughsBody"));
}

TEST_F(InLevelHelp, TheBonusTileIsLockedUntilEveryItemIsFound) {
  auto* carousel = [&] {
    host->OpenMenu("WalkthroughsMenu");
    game_.Step();
    return FindFirst<WalkthroughsPrefabsController>();
  }();
  // Four levels and the bonus make five positions, so the last start is 2 and two presses reach
  // it. Each slide must end before the next press, which would otherwise be ignored.
  for (int step = 0; step < 2; ++step) {
    TapNode("RightButton");
    game_.StepSeconds(0.6);
  }
  ASSERT_EQ(Shows(*carousel), (std::vector<int>{2, 3, 4}));
  EXPECT_FALSE(Shown("RightButton"));
  // Taken only after the slides, which move the tiles from one slot to another: the bonus is
  // position 4 but sits in slot 2 of the row.
  engine::Node* bonus = carousel->prefabLevelList[2].get();
  auto* look = bonus->GetComponent<WalkthroughsUIController>();
  EXPECT_EQ(look->GetItemState(), UIScrollItemState::item_Lock);
  EXPECT_EQ(look->levelImage.get()->spriteName(), "SecretRoom");
  EXPECT_EQ(look->caption.get()->key, "secretRoom");
  TapNode(bonus);
  EXPECT_TRUE(engine::app().openedUrls().empty());

  // With every item the tile opens (the look is read when the tile is loaded).
  Game().SetCollectedItemsCount(Game().MaxItemsCount());
  carousel->LoadLevelInformation(bonus, 4);
  EXPECT_EQ(look->GetItemState(), UIScrollItemState::item_Open);
  TapNode(bonus);
  // Position 4 is the fifth code. It stands alone in the list, so the tap on the locked tile added
  // nothing.
  EXPECT_EQ(engine::app().openedUrls(), Links{"https://youtu.be/bonus"});
}

// An ad service that calls back twice: the watch-video menu still opens once.
class TwiceClosingAds final : public engine::VideoAdService {
 public:
  bool IsReady(const std::string&) override { return true; }
  // Both calls come before Show returns, so the second arrives while the tap that started the ad
  // is still being handled.
  void Show(const std::string&, std::function<void(ShowResult)> onClosed) override {
    onClosed(ShowResult::Finished);
    onClosed(ShowResult::Finished);
  }
};

TEST_F(InLevelHelp, TheAdGateContinuesOnceWhateverTheAdServiceDoes) {
  engine::SetVideoAdService(std::make_unique<TwiceClosingAds>());
  Game().SetbIsAdsEnabled(true);
  host->OpenMenu("HelpMenu");
  game_.Step();
  TapNode("WatchButton");
  // A second continuation would put the same link in the list twice.
  EXPECT_EQ(engine::app().openedUrls(), Links{"https://youtu.be/v1"});
  EXPECT_TRUE(game_.log().Contains("ShowAdVideo: showing the video"));
}

// A watch-video panel left switched on in a level's file is not a request to open a video.
TEST_F(MenuScreenTest, AWatchPanelShownOutsideItsMenuOpensNothing) {
  UseCatalogue(LevelsOf(2));
  game_.engine().scenes().RegisterBuilder("P0L0", [](engine::Scene& scene) {
    engine::content::Diagnostics problems;
    // A copy of the shared level text with the watch panel's inactive flag cut out. The search
    // text must match the constant to the letter: if it is not found, replace throws
    // std::out_of_range and the test fails instead of passing on an unchanged level.
    std::string text = kLevelWithMenus;
    text.replace(
        text.find(R"("id": "watch", "template": "Menus/WatchVideoBody", "active": false)"),
        std::string(R"("id": "watch", "template": "Menus/WatchVideoBody", "active": false)").size(),
        R"("id": "watch", "template": "Menus/WatchVideoBody")");
    EXPECT_TRUE(engine::content::LoadSceneText(text, "Scenes/P0L0.json", scene, problems));
  });
  Open("P0L0");
  game_.Step();
  EXPECT_EQ(SceneName(), "P0L0");
  EXPECT_TRUE(engine::app().openedUrls().empty());
  EXPECT_TRUE(game_.log().Contains("was shown outside its menu"));
}

// Outside a level each menu's way back is a scene.
TEST_F(MenuScreenTest, OutsideALevelTheMenusReturnByScene) {
  UseCatalogue(LevelsOf(3));
  menus::SetReturnTarget(TransitionMenuType::transition_HowToPlay, "SelectLevelMenu");
  Open("HowToPlayMenu");
  // This menu is left by Escape and the next one by its back button; both end in the scene stored
  // for that menu type.
  game_.Key(engine::KeyCode::Escape);
  game_.Step();
  EXPECT_EQ(SceneName(), "SelectLevelMenu");

  menus::SetReturnTarget(TransitionMenuType::transition_Walkthroughs, "StartMenu");
  Open("WalkthroughsMenu");
  TapNode("BackButton");
  game_.Step();
  EXPECT_EQ(SceneName(), "StartMenu");

  // Help's Later loads the actual level; without one it goes to the start menu.
  Catalogue().SetActualPackByFullIndex(2);
  Catalogue().SetActualIndexByFull(2);
  Open("HelpMenu");
  TapNode("LaterButton");
  game_.Step();
  EXPECT_EQ(SceneName(), "P0L2");
  // The pack stays set; a level index of -1 is enough to mean that there is no level to go back
  // to.
  Catalogue().SetActualLevelIndex(-1);
  Open("HelpMenu");
  TapNode("LaterButton");
  game_.Step();
  EXPECT_EQ(SceneName(), "StartMenu");
}

}  // namespace
}  // namespace keyhole::testing
