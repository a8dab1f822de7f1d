// The solver in process, on the fixture levels: every state it found is reached again when its
// path is played from the start with no state written back on the way (so exploring through
// restores sees what a player sees), and what it reports of the cellar's known soft-lock.
#include "game/solve/solver.h"

#include <gtest/gtest.h>

#include "engine/node.h"
#include "game/solve/level_state.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

struct Level {
  const char* fixture;
  const char* scene;
  std::vector<std::string> goals;
  size_t maxStates;
};

class SolverTest : public ::testing::TestWithParam<Level> {};

TEST_P(SolverTest, EveryStateFoundIsReachedAgainByPlayingItsPath) {
  const Level& level = GetParam();
  TestGameOptions options;
  options.content = FixtureDir(level.fixture);
  options.renderFrames = false;
  TestGame game(options);
  solve::SolveOptions solveOptions;
  solveOptions.goals = level.goals;
  solveOptions.maxStates = level.maxStates;
  solveOptions.checkRest = true;
  solve::LevelSolver solver(game.engine(), solveOptions);
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow(level.scene));
  game.Step();
  solve::LevelReport report = solver.Solve();
  EXPECT_TRUE(report.solvable);
  ASSERT_GT(solver.StateCount(), 4u);
  // Every state of a small level, every 37th of a large one.
  size_t stride = solver.StateCount() > 200 ? 37 : 1;
  for (size_t state = 1; state < solver.StateCount(); state += stride) {
    std::vector<std::string> differences = solver.VerifyPath(state);
    std::string text;
    for (const std::string& line : differences)
      text += "\n  " + line;
    EXPECT_TRUE(differences.empty()) << "state " << state << ":" << text;
  }
  EXPECT_EQ(report.restless, 0u);
  EXPECT_FALSE(report.inexact);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, SolverTest,
    ::testing::Values(Level{"locations", "Manor", {"ACTION! the chest is unlocked"}, 100000},
                      Level{"solve", "Cellar", {}, 100000},
                      Level{"minigames",
                            "Puzzles",
                            {"ACTION! the block is home", "ACTION! the dial points left",
                             "ACTION! the panel opens"},
                            1500}),
    [](const ::testing::TestParamInfo<Level>& param) { return std::string(param.param.scene); });

TEST(Solver, TheCellarsKeyUsedOnTheCrateIsTheOneSoftLock) {
  TestGameOptions options;
  options.content = FixtureDir("solve");
  options.renderFrames = false;
  TestGame game(options);
  solve::LevelSolver solver(game.engine(), {});
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Cellar"));
  game.Step();
  solve::LevelReport report = solver.Solve();
  EXPECT_TRUE(report.complete);
  ASSERT_TRUE(report.solvable);
  ASSERT_EQ(report.solution.size(), 3u);
  EXPECT_EQ(report.solution[0].node->name(), "Key");
  EXPECT_EQ(report.solution[2].node->name(), "Door");
  ASSERT_EQ(report.softLocks.size(), 1u);
  const auto& path = report.softLocks[0].path;
  ASSERT_EQ(path.size(), 3u);
  EXPECT_EQ(path[0].node->name(), "Key");
  EXPECT_EQ(path[1].node->name(), "Cell");
  EXPECT_EQ(path[2].node->name(), "Crate");
  EXPECT_GT(path[0].rest, 0) << "the key flies into the panel";
  EXPECT_EQ(report.deadEndStates, 1u);
  EXPECT_TRUE(report.neverTappable.empty());
  EXPECT_TRUE(report.itemsNeverTaken.empty());
  EXPECT_TRUE(report.operationsNeverRun.empty());
}

}  // namespace
}  // namespace keyhole::testing
