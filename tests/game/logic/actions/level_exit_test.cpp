// The level exit in real level scenes: each level is a small scene with an exit object whose
// tap runs a LoadLevelAction, some with the in-level menu host and the rate button bar. Where the
// exit leads, that it runs once, the rate prompt before it, the end-of-game paths, and levels
// that cannot be loaded.
#include "game/logic/actions/level_exit_action.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/ads.h"
#include "engine/content/check.h"
#include "engine/content/loader.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "game/ui/alert.h"
#include "game/ui/gameplay_panel.h"
#include "game/ui/menus.h"
#include "tests/game/core/catalogue_fixture.h"
#include "tests/game/locations/level_fixture.h"
#include "tests/game/ui/menu_host_fixture.h"
#include "toolkit/sprite.h"  // before alert.h, whose blackout.h reads Sprite refs inline
#include "toolkit/touch_dispatcher.h"

namespace keyhole::testing {
namespace {

constexpr LevelState C = LevelState::Level_Close;
constexpr LevelState O = LevelState::Level_Open;
constexpr LevelState D = LevelState::Level_Complete;

// What a level scene holds besides its room.
struct LevelSpec {
  std::string exit = "[Next Level]";  // the exit's LevelName
  bool host = false;
  bool rateBar = false;
  bool secondExit = false;       // a second exit object with its own action
  std::string hostWithout = "";  // a host panel field left unset
};

std::string ExitObject(const std::string& name, const std::string& action, int x) {
  return R"({ "id": ")" + name + R"(", "name": ")" + name + R"(", "layer": "UI",
      "transform": { "position": [)" +
         std::to_string(x) + R"(, 0, 0] },
      "components": [ { "type": "Sprite", "fields": { "width": 80, "height": 80 } },
                      { "type": "BoxCollider", "fields": { "size": [80, 80, 1] } },
                      { "type": "GameplayObject", "fields": { "operationsList": [
                          { "gameEvent": "SimpleClick", "gameAction": ")" +
         action + R"(" } ] } } ] })";
}

std::string LevelScene(const LevelSpec& spec) {
  std::string nodes = R"({ "id": "start", "name": "Start",
      "components": [ { "type": "StartLevelInitializerObject", "fields": {} } ] })";
  if (spec.host) nodes += ", " + MenuHostNode("menus", spec.hostWithout);
  if (spec.rateBar) {
    nodes += R"(, { "id": "bar", "name": "Bar",
        "components": [ { "type": "UIGamePlayPanelControllerWithRate", "fields": {} } ] })";
  }
  std::string exits = ExitObject("Exit", "exit", -200);
  std::string assets = R"({ "id": "exit", "type": "LoadLevelAction", "fields": { "LevelName": ")" +
                       spec.exit + R"(" } })";
  if (spec.secondExit) {
    exits += ", " + ExitObject("Door", "door", 200);
    assets += R"(, { "id": "door", "type": "LoadLevelAction", "fields": { "LevelName": ")" +
              spec.exit + R"(" } })";
  }
  return LevelText({{"A", R"("_isRoot": true)", "", exits}}, nodes, assets);
}

// An ad service with a video always ready, held open until the test closes it.
class HeldAds final : public engine::VideoAdService {
 public:
  bool IsReady(const std::string&) override {
    ++asked;
    return true;
  }
  void Show(const std::string&, std::function<void(ShowResult)> onClosed) override {
    pending = std::move(onClosed);
  }
  void Close() {
    if (auto closed = std::exchange(pending, nullptr)) closed(ShowResult::Finished);
  }
  int asked = 0;
  std::function<void(ShowResult)> pending;
};

// One game: the catalogue, a scene per level as `specs` say (the default spec for the others,
// none for `missing`), a start menu, and the game started in the level at (pack, level).
class ExitGame {
 public:
  explicit ExitGame(const GamePacks& packs, std::map<std::string, LevelSpec> specs = {},
                    std::set<std::string> missing = {}, TestGameOptions options = Options())
      : game_(std::move(options)) {
    WriteCatalogue(game_.dataDir(), packs);
    for (const auto& p : packs.Packs) {
      for (const auto& l : p->levelList) {
        if (!missing.count(l->sceneName)) Register(l->sceneName, LevelScene(specs[l->sceneName]));
      }
    }
    if (!missing.count("StartMenu")) Register("StartMenu", LevelText({}));
    manager = GameManager::Instance();
    catalogue = PackConfigManager::Instance();
    auto service = std::make_unique<HeldAds>();
    ads = service.get();
    engine::SetVideoAdService(std::move(service));
    manager->SetbIsAdsEnabled(true);
  }

  static TestGameOptions Options() {
    TestGameOptions options;
    options.renderFrames = false;
    return options;
  }
  void Register(const std::string& name, std::string text) {
    game_.engine().scenes().RegisterBuilder(name, [name, text](engine::Scene& scene) {
      engine::content::Diagnostics diagnostics;
      EXPECT_TRUE(
          engine::content::LoadSceneText(text, "Scenes/" + name + ".json", scene, diagnostics))
          << diagnostics.Summary();
    });
  }
  // Enters a level as the level list would; one frame lets its components start.
  void Enter(int pack, int level) {
    catalogue->SetActualPackIndex(pack);
    catalogue->SetActualLevelIndex(level);
    auto at = catalogue->GetPackByIndex(pack)->GetLevelByIndex(level);
    ASSERT_TRUE(game_.engine().scenes().LoadSceneNow(at->sceneName));
    game_.Step();
    game_.log().Clear();
  }
  void Tap(const std::string& name) {
    engine::Node* node = game_.engine().scenes().FindNode(name);
    ASSERT_NE(node, nullptr) << name;
    auto point = toolkit::ScreenPointOf(*node);
    ASSERT_TRUE(point.has_value()) << name;
    game_.Tap(*point);
  }
  LoadLevelAction* Action(const std::string& id) {
    for (const auto& asset : game_.scene().assets()) {
      if (asset->GetName() == id) return dynamic_cast<LoadLevelAction*>(asset.get());
    }
    ADD_FAILURE() << "no action " << id;
    return nullptr;
  }
  std::string Active() { return game_.engine().scenes().activeSceneName(); }
  std::pair<int, int> Actual() {
    return {catalogue->ActualPackIndex(), catalogue->ActualLevelIndex()};
  }
  LevelState State(int pack, int level) {
    return catalogue->GetPackByIndex(pack)->GetLevelByIndex(level)->CurrentLevelState();
  }
  bool PanelShown(const std::string& name) {
    bool shown = false;
    game_.scene().VisitNodes(true, [&](const engine::Node& node) {
      if (node.name() == name) shown = node.activeSelf();
      return true;
    });
    return shown;
  }
  // Loading overlays standing in the active scene.
  size_t Overlays() {
    size_t count = 0;
    for (AlertUIController* alert : game_.engine().scenes().FindObjectsOfType<AlertUIController>())
      count += alert->menuState == UIMiniMenuState::state_Loading ? 1 : 0;
    return count;
  }
  TestGame& game() { return game_; }

 private:
  TestGame game_;

 public:
  GameManager* manager = nullptr;
  PackConfigManager* catalogue = nullptr;
  HeldAds* ads = nullptr;
};

// Two exit objects, or one action run twice, in one scene: the exit runs once. Left running, the
// second run would complete the level just entered and skip it. The next scene exits again.
TEST(LevelExit, RunsOncePerScene) {
  ExitGame game(MakeCatalogue({{O, C, C, C, C, C}}), {{"P0L4", {.secondExit = true}}});
  game.Enter(0, 0);
  LoadLevelAction* exit = game.Action("exit");
  exit->Invoke();
  exit->Invoke();
  game.game().Step();
  EXPECT_EQ(game.Active(), "P0L1");
  EXPECT_EQ(game.Actual(), std::make_pair(0, 1));
  EXPECT_EQ(game.State(0, 2), C);
  EXPECT_EQ(game.game().log().Count("ACTION! Load level: [Next Level]"), 1u);
  EXPECT_EQ(game.game().log().Count("Level exit already under way"), 1u);

  game.Tap("Exit");
  EXPECT_EQ(game.Active(), "P0L2") << "a new scene exits again";

  // While the ad shows (level index 4), the overlay stands and a second exit object's action
  // does nothing; the video's close leads on once.
  game.Enter(0, 4);
  game.Tap("Exit");
  EXPECT_EQ(game.ads->asked, 1);
  EXPECT_EQ(game.Overlays(), 1u);
  game.Tap("Door");  // the overlay covers it
  game.Action("door")->Invoke();
  game.game().Step();
  EXPECT_EQ(game.Active(), "P0L4");
  game.ads->Close();
  game.game().Step();
  EXPECT_EQ(game.Active(), "P0L5");
  EXPECT_EQ(game.Actual(), std::make_pair(0, 5));
  EXPECT_EQ(game.ads->asked, 1);
}

// A scene-name exit to a catalogue level makes it the actual level: the next "[Next Level]"
// leads on from there instead of back into the same scene.
TEST(LevelExit, AfterASceneNameExitNextLevelLeadsOn) {
  ExitGame game(MakeCatalogue({{O, O, O, C}}), {{"P0L0", {.exit = "P0L2"}}});
  game.Enter(0, 0);
  game.Tap("Exit");
  EXPECT_EQ(game.Active(), "P0L2");
  EXPECT_EQ(game.Actual(), std::make_pair(0, 2));
  EXPECT_EQ(game.State(0, 0), D);
  game.Tap("Exit");
  EXPECT_EQ(game.Active(), "P0L3");
  EXPECT_EQ(game.Actual(), std::make_pair(0, 3));
  EXPECT_EQ(game.State(0, 2), D);
  EXPECT_EQ(game.State(0, 1), O);
}

TEST(LevelExit, TheRatePromptComesFirstWhenTheBarAskedForIt) {
  ExitGame game(MakeCatalogueOfSizes({10}), {{"P0L3", {.host = true, .rateBar = true}}});
  game.Enter(0, 3);  // the bar's first frame sets NeedRate
  ASSERT_TRUE(game.manager->NeedRate());
  game.Tap("Exit");
  EXPECT_EQ(game.Active(), "P0L3");
  EXPECT_TRUE(game.PanelShown("RatePrompt"));
  EXPECT_EQ(game.State(0, 3), D) << "the level is won before the prompt";
  EXPECT_FALSE(game.manager->NeedRate());
  EXPECT_EQ(menus::ReturnTarget(TransitionMenuType::transition_Rate), "RateMeInScene");
  EXPECT_EQ(UIGamePlayPanelControllerWithRate::LastRatedLevel(), 3);
  EXPECT_NE(ReadFile(UserFile(game.game().dataDir(), "UserPrefs")).find("lastratelevel=\"3\""),
            std::string::npos);
  EXPECT_EQ(game.Overlays(), 0u);

  menus::Host()->CloseRateMeMenu();
  EXPECT_EQ(game.Overlays(), 1u);
  menus::Host()->CloseRateMeMenu();
  game.game().Step();
  EXPECT_EQ(game.Active(), "P0L4");
  EXPECT_EQ(game.game().log().Count("ACTION! Load level"), 1u);
}

TEST(LevelExit, WithoutAHostNoPromptIsShown) {
  ExitGame game(MakeCatalogueOfSizes({10}), {{"P0L3", {.rateBar = true}}});
  game.Enter(0, 3);
  ASSERT_TRUE(game.manager->NeedRate());
  game.Tap("Exit");
  EXPECT_EQ(game.Active(), "P0L4");
  EXPECT_EQ(UIGamePlayPanelControllerWithRate::LastRatedLevel(), 0);
}

// The end of the game: the end-of-game panel of the host over the level, or the start menu.
TEST(LevelExit, TheEndOfTheGame) {
  struct Row {
    const char* name;
    LevelSpec spec;
    bool panel;
  };
  const Row rows[] = {
      {"[Win all Game] with a host", {.exit = "[Win all Game]", .host = true}, true},
      {"[Win all Game] without a host", {.exit = "[Win all Game]"}, false},
      {"[Next Level] at the last level with a host", {.host = true}, true},
      {"[Next Level] at the last level without a host", {}, false},
      {"a host without the end-of-game panel",
       {.exit = "[Win all Game]", .host = true, .hostWithout = "winGameMenu"},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExitGame game(MakeCatalogue({{D, D}, {D, O}}), {{"P1L1", row.spec}});
    game.Enter(1, 1);
    game.Tap("Exit");
    EXPECT_EQ(game.State(1, 1), D);
    EXPECT_EQ(game.ads->asked, 0) << "no ad before the end";
    EXPECT_EQ(game.Active(), row.panel ? "P1L1" : "StartMenu");
    if (row.panel) {
      EXPECT_TRUE(game.PanelShown("WinGameMenu"));
      EXPECT_TRUE(game.PanelShown("Background"));
      EXPECT_FALSE(game.PanelShown("A"));
      EXPECT_EQ(game.Overlays(), 0u);
    }
  }
}

// The secret room's exit ends the game and leaves the catalogue alone: the room is none of its
// levels, so the level the player came from (an open one, through its item screen) stays open,
// and from the level list (no actual level) the catalogue has nothing to complain about.
TEST(LevelExit, TheSecretRoomEndsTheGameWithoutFinishingALevel) {
  for (int level : {1, -1}) {
    SCOPED_TRACE(level < 0 ? "from the level list" : "from an open level");
    ExitGame game(MakeCatalogue({{D, O}}));
    game.Register("SecretRoom", LevelScene({.exit = "[Win all Game]", .host = true}));
    auto items = UserSettings::Get<ItemSettings>();
    items->SetItemsCount(2);
    UserSettings::Set(items);
    game.manager->SetCollectedItemsCount(2);
    game.manager->SetIsSecretRoom(true);
    game.catalogue->SetActualPackIndex(level < 0 ? -1 : 0);
    game.catalogue->SetActualLevelIndex(level);
    ASSERT_TRUE(game.game().engine().scenes().LoadSceneNow("SecretRoom"));
    game.game().Step();
    game.Tap("Exit");
    EXPECT_EQ(game.State(0, 1), O);
    EXPECT_EQ(game.game().log().Count("not correct indexes"), 0u);
    EXPECT_EQ(game.Active(), "SecretRoom");
    EXPECT_TRUE(game.PanelShown("WinGameMenu"));
  }
}

// A level that cannot be loaded: the overlay goes and the start menu loads; when the start menu
// cannot load either, the player stays where they are and nothing is asked again.
TEST(LevelExit, ALevelThatCannotBeLoadedLeadsToTheStartMenu) {
  struct Row {
    const char* name;
    std::set<std::string> missing;
    bool brokenNext;
    std::string ends;
  };
  const Row rows[] = {
      {"the next level's scene is missing", {"P0L1"}, false, "StartMenu"},
      {"the next level's scene fails to build", {"P0L1"}, true, "StartMenu"},
      {"the start menu is missing too", {"P0L1", "StartMenu"}, false, "P0L0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The demo's resources without its scenes, for a game without a start menu.
    TempDir content;
    TestGameOptions options = ExitGame::Options();
    if (row.missing.count("StartMenu")) {
      std::filesystem::copy(DemoContentDir() / "Resources", content.path() / "Resources",
                            std::filesystem::copy_options::recursive);
      options.content = content.path();
    }
    ExitGame game(MakeCatalogue({{O, C}}), {}, row.missing, options);
    if (row.brokenNext) {
      game.game().engine().scenes().AddProvider(
          [](const std::string& name, engine::Scene&) -> std::optional<std::string> {
            if (name != "P0L1") return std::nullopt;
            return std::string("broken on purpose");
          },
          [](const std::string& name) { return name == "P0L1"; });
    }
    game.Enter(0, 0);
    game.Tap("Exit");
    game.game().Step(3);
    EXPECT_EQ(game.Active(), row.ends);
    EXPECT_EQ(game.Overlays(), 0u);
    EXPECT_EQ(game.State(0, 0), D) << "the win is saved whatever follows";
    if (!row.brokenNext) {
      EXPECT_EQ(game.Actual(), std::make_pair(0, 0));
    }
    EXPECT_EQ(game.game().log().Count("cannot be loaded either"),
              row.missing.count("StartMenu") ? 1u : 0u);
  }
}

// Without the overlay's template the exit logs one error and goes on without it.
TEST(LevelExit, AMissingOverlayTemplateIsOneErrorAndTheExitGoesOn) {
  TestGameOptions options = ExitGame::Options();
  options.content = FixtureDir("locations");
  ExitGame game(MakeCatalogue({{O, C}}), {}, {}, options);
  game.Enter(0, 0);
  game.Tap("Exit");
  EXPECT_EQ(game.Active(), "P0L1");
  EXPECT_EQ(game.game().log().CountLevel(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(game.game().log().Contains("the template Alerts/AlertPrefab is missing"));
  EXPECT_NE(ReadFile(UserFile(game.game().dataDir(), "PackConfig")).find("Level_Complete"),
            std::string::npos);
}

}  // namespace
}  // namespace keyhole::testing

namespace keyhole::testing {
namespace {

// The checker: an exit's LevelName is one of the two flags or a scene of the content.
TEST(LevelExit, TheCheckerWantsAFlagOrAnExistingScene) {
  TempDir content;
  auto exit = [](const std::string& id, const std::string& fields) {
    return R"({ "id": ")" + id + R"(", "type": "LoadLevelAction", "fields": { )" + fields + " } }";
  };
  WriteFile(content.path() / "Scenes" / "Level.json",
            R"({ "nodes": [ { "id": "n", "name": "N" } ], "assets": [ )" +
                exit("next", R"("LevelName": "[Next Level]")") + ", " +
                exit("won", R"("LevelName": "[Win all Game]")") + ", " +
                exit("other", R"("LevelName": "Other")") + ", " +
                exit("typo", R"("LevelName": "Othr")") + ", " +
                exit("panel-flag", R"("LevelName": "[Exit scene]")") + ", " + exit("unset", "") +
                " ] }");
  WriteFile(content.path() / "Scenes" / "Other.json", R"({ "nodes": [ ] })");
  engine::content::CheckReport report = engine::content::CheckContent(content.path());
  std::string summary = report.problems.Summary();
  EXPECT_EQ(report.problems.items.size(), 3u) << summary;
  EXPECT_NE(summary.find("missing scene 'Othr'"), std::string::npos) << summary;
  EXPECT_NE(summary.find("missing scene '[Exit scene]'"), std::string::npos) << summary;
  EXPECT_NE(summary.find("missing required field 'LevelName'"), std::string::npos) << summary;
}

}  // namespace
}  // namespace keyhole::testing
