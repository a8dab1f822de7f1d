// `keyhole --script FILE`: a scene file plus a script of player steps as a black-box test of the
// real game program, headless.
#include "app/play_script.h"

#include <gtest/gtest.h>

#include "engine/component.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "tests/support/harness.h"
#include "toolkit/operations.h"

namespace keyhole::testing {

// A door for the fixture of two scenes: its operation (bound to a button) loads another scene.
class PlayScriptTestPortal final : public engine::Component {
 public:
  std::string sceneName;
  void Go() { engine::scenes().LoadScene(sceneName); }
  KEYHOLE_REFLECTED(PlayScriptTestPortal);
  const char* TypeName() const override { return "PlayScriptTestPortal"; }
};
KEYHOLE_COMPONENT(PlayScriptTestPortal).Field("sceneName", &PlayScriptTestPortal::sceneName);

namespace {

[[maybe_unused]] const bool kPortalOperation =
    toolkit::RegisterOperation<PlayScriptTestPortal>("Go", &PlayScriptTestPortal::Go);

using GameRun = ProgramRun;

// Runs the game program over the playground fixture in `workDir` with a script of the fixture.
GameRun PlayFixture(const std::string& script, const TempDir& workDir) {
  return RunCommand("cd '" + workDir.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM +
                    "' --headless --content '" + FixtureDir("scene").string() + "' --data-dir '" +
                    (workDir.path() / "data").string() + "' --scene Playground --script '" +
                    (FixtureDir("scene") / script).string() + "'");
}

bool Has(const GameRun& run, const std::string& text) {
  return run.Has(text);
}

TEST(PlayScript, AWalkThroughTheFixtureRoomPasses) {
  TempDir work;
  GameRun run = PlayFixture("walkthrough.play", work);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Has(run, "Play script")) << run.output;
  // The safe's first operation fails, so the one after it never fires.
  EXPECT_FALSE(Has(run, "ACTION! safe opened")) << run.output;
  // The drag is not a tap: the lamp ran its operations for the single tap only.
  size_t first = run.output.find("ACTION! lamp on");
  EXPECT_EQ(run.output.find("ACTION! lamp on", first + 1), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(work.path() / "playground.png"));
}

TEST(PlayScript, AFailedExpectationExitsWithOneAndNamesItsLine) {
  TempDir work;
  GameRun run = PlayFixture("fails.play", work);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(Has(run, "fails.play:3: expected a log line containing 'ACTION! safe opened'"))
      << run.output;
}

TEST(PlayScript, ABadScriptIsReportedLineByLineWithTwo) {
  TempDir work;
  GameRun run = PlayFixture("broken.play", work);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_TRUE(Has(run, "broken.play:2: wait takes a number of frames")) << run.output;
  EXPECT_TRUE(Has(run, "broken.play:3: unknown step 'jump'")) << run.output;
  EXPECT_TRUE(Has(run, "broken.play:4: drag takes a node id")) << run.output;
  EXPECT_FALSE(Has(run, "Keyhole running")) << "the game does not start for a bad script";
}

TEST(PlayScript, AnUnknownNodeIsAScriptError) {
  TempDir work;
  WriteFile(work.path() / "ghost.play", "wait 1\ntap ghost\n");
  GameRun run =
      RunCommand("'" + std::string(KEYHOLE_GAME_PROGRAM) + "' --headless --content '" +
                 FixtureDir("scene").string() + "' --data-dir '" + (work.path() / "data").string() +
                 "' --scene Playground --script '" + (work.path() / "ghost.play").string() + "'");
  std::string& output = run.output;
  EXPECT_EQ(run.status, 2) << output;
  EXPECT_NE(output.find("ghost.play:2: no node 'ghost'"), std::string::npos) << output;
}

// A script that is not text at all: its lines are echoed with control and stray bytes escaped,
// and the listing stops after ten problems.
TEST(PlayScript, ABinaryScriptIsEchoedEscapedAndStopsAfterTenProblems) {
  std::string binary;
  for (int line = 0; line < 30; ++line)
    binary += std::string("\x01\x1b[2J\xff\xfe ") + std::to_string(line) + "\n";
  std::vector<std::string> problems;
  EXPECT_FALSE(app::ParsePlayScript(binary, "junk.play", problems));
  ASSERT_EQ(problems.size(), 11u);
  EXPECT_EQ(problems[0],
            "junk.play:1: unknown step '\\x01\\x1b[2J\\xff\\xfe' (steps: tap, drag, "
            "key, wait, screenshot, expect)");
  EXPECT_EQ(problems[10], "junk.play: more problems follow; the listing stops after 10");
  for (const std::string& problem : problems) {
    for (char c : problem)
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
          << problem;
  }
  // Text that is UTF-8 is shown as it is; a very long word is cut.
  problems.clear();
  app::ParsePlayScript("sch\xc3\xb6n\n" + std::string(500, 'x') + "\n", "t.play", problems);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_TRUE(problems[0].starts_with("t.play:1: unknown step 'sch\xc3\xb6n'")) << problems[0];
  EXPECT_LT(problems[1].size(), 200u);
  EXPECT_NE(problems[1].find("xxx..."), std::string::npos) << problems[1];
}

// Taps of nodes that no scene or template of the content has are found before the first step,
// all of them at once; a node of another scene is left for when that scene is active.
TEST(PlayScript, NodesNoFileHasAreReportedBeforeTheFirstStep) {
  TempDir work;
  WriteFile(work.path() / "ghosts.play",
            "tap lamp\nexpect ACTION! lamp on\ntap ghost\nwait 1\ndrag phantom 10 0\n"
            "tap Box\n");
  GameRun run =
      RunCommand("'" + std::string(KEYHOLE_GAME_PROGRAM) + "' --headless --content '" +
                 FixtureDir("scene").string() + "' --data-dir '" + (work.path() / "data").string() +
                 "' --scene Playground --script '" + (work.path() / "ghosts.play").string() + "'");
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_TRUE(Has(run, "ghosts.play:3: no node 'ghost'")) << run.output;
  EXPECT_TRUE(Has(run, "ghosts.play:5: no node 'phantom'")) << run.output;
  EXPECT_FALSE(Has(run, "ACTION! lamp on")) << "no step is played: " << run.output;
}

// In the program's own process: the play-script runner over tests/fixtures/play, two scenes of
// which the first places one template twice.
class PlayAcrossScenes : public ::testing::Test {
 protected:
  int Play(const std::string& text) {
    std::vector<std::string> problems;
    auto script = app::ParsePlayScript(text, "test.play", problems);
    EXPECT_TRUE(script) << problems.front();
    if (!script) return -1;
    game_.engine().scenes().LoadSceneNow("First");
    game_.Step();
    return app::PlayScriptSteps(game_.engine(), *script, game_.log());
  }

  TestGame game_{Options()};

 private:
  static TestGameOptions Options() {
    TestGameOptions options;
    options.content = FixtureDir("play");
    return options;
  }
};

TEST_F(PlayAcrossScenes, TapsNodesInsidePlacedTemplatesByInstanceAndInnerId) {
  // Each copy's caption keeps its own once-only first-tap operation, so two copies tapped give
  // two first taps; the second copy's caption is renamed by its placement's overrides.
  EXPECT_EQ(Play("tap tile1/caption\ntap tile1/caption\ntap tile2/caption\n"), app::kScriptPassed);
  EXPECT_EQ(game_.log().Count("ACTION! caption tapped"), 3u);
  EXPECT_EQ(game_.log().Count("ACTION! first tap on this caption"), 2u);
  // The template root answers to the instance id and to the template's own root id.
  EXPECT_EQ(Play("tap tile1\ntap tile2/tile\n"), app::kScriptPassed);
  // A node that the placement's overrides add inside the template has an id of the placing file.
  EXPECT_EQ(Play("tap badge\nexpect ACTION! badge tapped\n"), app::kScriptPassed);
  EXPECT_EQ(Play("tap tile2/badge\n"), app::kScriptError);
}

TEST_F(PlayAcrossScenes, ReadsTheIdsOfEachSceneThatBecomesActive) {
  // "lever" is an id of the second scene only (its node is named Handle).
  EXPECT_EQ(Play("tap door\nwait 1\nexpect Scene loaded: Second\ntap lever\n"
                 "expect ACTION! lever pulled\n"),
            app::kScriptPassed);
  EXPECT_EQ(game_.engine().scenes().activeSceneName(), "Second");
}

TEST_F(PlayAcrossScenes, AnIdOfAnotherSceneWaitsForThatScene) {
  // "lever" exists in the second scene only: the check before the first step lets it pass, and
  // played in the first scene it is not found.
  EXPECT_EQ(Play("tap lever\n"), app::kScriptError);
  EXPECT_TRUE(game_.log().Contains("test.play:1: no node 'lever' in the scene"));
}

TEST_F(PlayAcrossScenes, AnInnerIdTheTemplateLacksIsAScriptError) {
  EXPECT_EQ(Play("tap tile1/nothing\n"), app::kScriptError);
  EXPECT_TRUE(game_.log().Contains("test.play:1: no node 'tile1/nothing'"));
}

}  // namespace
}  // namespace keyhole::testing
