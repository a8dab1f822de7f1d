// The catalogue side of the level exit: where LoadNextLevel and a scene-name exit lead from each
// kind of actual level, when the ad comes first, and what happens with levels that cannot be
// entered. Levels are tiny scenes registered by name, one per catalogue level.
#include "game/core/level_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/ads.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "tests/game/core/catalogue_fixture.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

constexpr LevelState C = LevelState::Level_Close;
constexpr LevelState O = LevelState::Level_Open;
constexpr LevelState D = LevelState::Level_Complete;

// The loading screen as the flow sees it; it loads what it is asked to.
class RecordingScreen final : public LevelLoadingScreen {
 public:
  void ShowAndLoad(const std::string& scene) override {
    shown.push_back(scene);
    engine::scenes().LoadScene(scene);
  }
  void Hide() override { ++hidden; }
  std::vector<std::string> shown;
  int hidden = 0;
};

// Counts the questions and holds the video open until the test closes it.
class CountingAds final : public engine::VideoAdService {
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

// One game on a catalogue: a scene for each of its levels (but `missing`) and the start menu,
// started in the level at (pack, level) as the menus would, or in the start menu.
class Flow {
 public:
  Flow(const GamePacks& packs, int pack, int level, const std::set<std::string>& missing = {})
      : game_(Options()) {
    WriteCatalogue(game_.dataDir(), packs);
    for (const auto& p : packs.Packs) {
      for (const auto& l : p->levelList) {
        if (!missing.count(l->sceneName)) Register(l->sceneName);
      }
    }
    Register("StartMenu");
    catalogue = PackConfigManager::Instance();
    manager = GameManager::Instance();
    auto service = std::make_unique<CountingAds>();
    ads = service.get();
    engine::SetVideoAdService(std::move(service));
    manager->SetbIsAdsEnabled(true);
    catalogue->SetActualPackIndex(pack);
    catalogue->SetActualLevelIndex(level);
    std::shared_ptr<GamePack> inPack = catalogue->GetPackByIndex(pack);
    std::shared_ptr<GameLevel> at = inPack ? inPack->GetLevelByIndex(level) : nullptr;
    EXPECT_TRUE(game_.engine().scenes().LoadSceneNow(at ? at->sceneName : "StartMenu"));
    game_.log().Clear();
  }

  static TestGameOptions Options() {
    TestGameOptions options;
    options.renderFrames = false;
    return options;
  }
  void Register(const std::string& name) {
    game_.engine().scenes().RegisterBuilder(name, [name](engine::Scene& s) { s.CreateNode(name); });
  }

  // The exit with "[Next Level]" as the level flow runs it.
  void NextLevel() {
    levels().WinLevel();
    levels().LoadNextLevel([this] { ++won; }, [this] { ++failed; }, screen);
  }
  void SceneExit(const std::string& scene) {
    levels().WinLevel();
    levels().LoadLevelScene(
        scene, [this] { ++failed; }, screen);
  }
  LevelHelper& levels() { return manager->LevelHelper(); }
  std::string Active() { return game_.engine().scenes().activeSceneName(); }
  std::pair<int, int> Actual() {
    return {catalogue->ActualPackIndex(), catalogue->ActualLevelIndex()};
  }
  LevelState State(int pack, int level) {
    return catalogue->GetPackByIndex(pack)->GetLevelByIndex(level)->CurrentLevelState();
  }
  void Step() { game_.Step(); }
  engine::LogCapture& log() { return game_.log(); }

 private:
  TestGame game_;

 public:
  PackConfigManager* catalogue = nullptr;
  GameManager* manager = nullptr;
  CountingAds* ads = nullptr;
  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
  int won = 0;
  int failed = 0;
};

TEST(LevelFlow, NextLevelGoesOnInThePackAcrossItsEndOrWinsTheGame) {
  struct Row {
    const char* name;
    std::vector<int> sizes;
    int pack, level;
    std::string next;  // the scene entered; empty: the game is won
    std::pair<int, int> actual;
    bool ad;
  };
  const Row rows[] = {
      {"the first level", {6, 2}, 0, 0, "P0L1", {0, 1}, false},
      {"level index 3 of the first pack: no ad", {6, 2}, 0, 3, "P0L4", {0, 4}, false},
      {"level index 4: the ad first", {6, 2}, 0, 4, "P0L5", {0, 5}, true},
      {"the last level of a pack: the next pack", {2, 3}, 0, 1, "P1L0", {1, 0}, false},
      {"any level of a later pack: the ad first", {2, 3}, 1, 0, "P1L1", {1, 1}, true},
      {"no actual pack: the first level", {2, 3}, -1, -1, "P0L0", {0, 0}, false},
      {"the last level of the last pack: won", {2, 3}, 1, 2, "", {1, 2}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Flow flow(MakeCatalogueOfSizes(row.sizes), row.pack, row.level);
    const std::string before = flow.Active();

    flow.NextLevel();
    EXPECT_EQ(flow.ads->asked > 0, row.ad);
    if (row.ad) {
      flow.Step();
      EXPECT_EQ(flow.Active(), before) << "nothing moves before the video closes";
      EXPECT_TRUE(flow.screen->shown.empty());
      flow.ads->Close();
    }
    flow.Step();

    EXPECT_EQ(flow.failed, 0);
    EXPECT_EQ(flow.Actual(), row.actual);
    if (row.next.empty()) {
      EXPECT_EQ(flow.won, 1);
      EXPECT_EQ(flow.screen->hidden, 1);
      EXPECT_EQ(flow.Active(), before);
      EXPECT_EQ(flow.State(row.pack, row.level), D);
      EXPECT_FALSE(flow.log().Contains("currentLevelIndex"));
    } else {
      EXPECT_EQ(flow.won, 0);
      EXPECT_EQ(flow.screen->shown, std::vector<std::string>{row.next});
      EXPECT_EQ(flow.Active(), row.next);
      EXPECT_EQ(flow.State(row.actual.first, row.actual.second), O) << "opened by the win";
      EXPECT_TRUE(flow.log().Contains("currentLevelIndex  " + std::to_string(row.level) +
                                      "\nActualPackIndex " + std::to_string(row.pack)));
    }
  }
}

// A next level that cannot be entered takes the fail path, with the actual indices, the screen
// and the scene left alone.
TEST(LevelFlow, ANextLevelThatCannotBeEnteredFails) {
  struct Row {
    const char* name;
    std::vector<std::vector<LevelState>> packs;
    int pack, level;
    std::set<std::string> missing;
  };
  const Row rows[] = {
      // Invalid indices: the win saves nothing, so the next level (level 0) stays closed.
      {"a closed next level", {{C, C}}, 0, -1, {}},
      {"a next level without a scene", {{O, C}}, 0, 0, {"P0L1"}},
      {"an actual pack past the last one", {{O, C}}, 3, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Flow flow(MakeCatalogue(row.packs), row.pack, row.level, row.missing);
    const auto actual = flow.Actual();
    const std::string before = flow.Active();

    flow.NextLevel();
    flow.Step();

    EXPECT_EQ(flow.failed, 1);
    EXPECT_EQ(flow.won, 0);
    EXPECT_TRUE(flow.screen->shown.empty());
    EXPECT_EQ(flow.Actual(), actual);
    EXPECT_EQ(flow.Active(), before);
  }
}

// A scene-name exit to a catalogue level makes it the actual level, so the next "[Next Level]"
// goes on from there instead of completing the old level again and reloading its scene.
TEST(LevelFlow, ASceneNameExitToALevelMakesItTheActualLevel) {
  Flow flow(MakeCatalogue({{O, O, O}, {O, C}}), 0, 0);
  flow.SceneExit("P1L0");
  flow.Step();
  EXPECT_EQ(flow.Active(), "P1L0");
  EXPECT_EQ(flow.Actual(), std::make_pair(1, 0));

  flow.NextLevel();
  flow.ads->Close();  // a later pack: the ad comes first
  flow.Step();
  EXPECT_EQ(flow.Active(), "P1L1");
  EXPECT_EQ(flow.Actual(), std::make_pair(1, 1));
  EXPECT_EQ(flow.State(1, 0), D);
  EXPECT_EQ(flow.State(1, 1), O);
  EXPECT_EQ(flow.failed, 0);
}

TEST(LevelFlow, ASceneNameExitIsJudgedByItsLevelOrElseByTheFirstLevel) {
  struct Row {
    const char* name;
    std::vector<std::vector<LevelState>> packs;
    std::string scene;
    std::set<std::string> missing;
    bool enters;
  };
  const Row rows[] = {
      {"a closed level", {{O, C}}, "P0L1", {}, false},
      {"a level whose scene is missing", {{O, O}}, "P0L1", {"P0L1"}, false},
      {"a scene no level has, the first level open", {{O, C}}, "Extra", {}, true},
      {"a scene no level has, the first level closed", {{C, O}}, "Extra", {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Flow flow(MakeCatalogue(row.packs), -1, -1, row.missing);
    flow.Register("Extra");
    flow.levels().LoadLevelScene(
        row.scene, [&] { ++flow.failed; }, flow.screen);
    flow.Step();
    EXPECT_EQ(flow.Active(), row.enters ? row.scene : "StartMenu");
    EXPECT_EQ(flow.failed, row.enters ? 0 : 1);
    EXPECT_EQ(flow.Actual(), std::make_pair(-1, -1)) << "no catalogue level was entered";
  }
}

}  // namespace
}  // namespace keyhole::testing
