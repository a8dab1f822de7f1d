// `keyhole --script FILE`: a scene file plus a script of player steps as a black-box test of the
// real game program, headless.
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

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

}  // namespace
}  // namespace keyhole::testing
