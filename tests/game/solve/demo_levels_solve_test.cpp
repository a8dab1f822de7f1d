// Every level the shipped catalogue lists (content/Resources/UserSettings/PackConfig.xml) is
// explored by the solver through the real game. New levels are picked up as the catalogue lists
// them.
//
// The search is bounded so the suite stays cheap: 8,000 states a level in optimised builds, 600
// in sanitizer builds (several times slower). A level whose search completes within the bound is
// proved here, finishable and free of soft-locks but those known; every level's search checks
// what it reaches: the paths to states found all through the search play back as found, every
// move comes to rest, every minigame solution it played won. The full proof of every level (the
// largest take tens of seconds) runs in bench/solve.cpp, which reports each level's time, states
// and findings.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/content/loader.h"
#include "engine/node.h"
#include "game/solve/solver.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

// The paths to every kPlayedBackEvery-th state found are played back again (about 1,100 paths,
// a second a level, in optimised builds).
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr size_t kStates = 600;
constexpr size_t kPlayedBackEvery = 61;
#else
constexpr size_t kStates = 8000;
constexpr size_t kPlayedBackEvery = 7;
#endif

// Soft-locks the content still has, by level and the node of the move that enters them. A fix
// in the content makes its entry fail here: take it out then.
const std::set<std::pair<std::string, std::string>> kKnownSoftLocks = {
    // Leaving the lamp works once the lamp is lit but before the gallery key is taken: the lit
    // lamp no longer leads back to the works, and the key is out of reach.
    {"LampRoom", "LeftButton"},
};

std::vector<std::string> CatalogueLevels() {
  std::vector<std::string> levels;
  pugi::xml_document catalogue;
  if (!catalogue.load_file((DemoContentDir() / "Resources/UserSettings/PackConfig.xml").c_str()))
    return levels;
  for (pugi::xpath_node level : catalogue.select_nodes("//Level")) {
    std::string scene = level.node().attribute("sceneName").value();
    auto file = engine::content::SceneFilePath(DemoContentDir(), scene);
    std::error_code error;
    if (file && std::filesystem::is_regular_file(*file, error)) levels.push_back(scene);
  }
  return levels;
}

class DemoLevel : public ::testing::TestWithParam<std::string> {};

TEST_P(DemoLevel, IsSolvableAndSoftLockFree) {
  const std::string& level = GetParam();
  TestGameOptions options;
  options.renderFrames = false;
  TestGame game(options);
  solve::SolveOptions solveOptions;
  solveOptions.maxStates = kStates;
  solve::LevelSolver solver(game.engine(), solveOptions);
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow(level));
  game.Step();
  solve::LevelReport report = solver.Solve();
  EXPECT_EQ(report.restless, 0u);
  EXPECT_TRUE(report.macroFailures.empty());
  EXPECT_FALSE(report.inexact);
  for (size_t state = 1; state < solver.StateCount(); state += kPlayedBackEvery) {
    std::vector<std::string> differences = solver.VerifyPath(state);
    EXPECT_TRUE(differences.empty()) << level << " state " << state << ": " << differences.front();
  }
  if (!report.complete) return;
  ASSERT_TRUE(report.solvable) << level;
  std::set<std::pair<std::string, std::string>> found;
  for (const auto& lock : report.softLocks) {
    const solve::Move& entering = lock.path.back();
    found.emplace(level, entering.node ? entering.node->name() : std::string("(back key)"));
  }
  for (const auto& entry : found)
    EXPECT_TRUE(kKnownSoftLocks.count(entry))
        << "a new soft-lock in " << level << ", entered by " << entry.second;
  for (const auto& known : kKnownSoftLocks) {
    if (known.first == level) {
      EXPECT_TRUE(found.count(known)) << level << " no longer has the soft-lock entered by "
                                      << known.second << ": take it out of the known ones";
    }
  }
  // The shortest solution plays back from the start as it was found.
  std::vector<std::string> differences = solver.VerifyPath(report.solutionState);
  EXPECT_TRUE(differences.empty()) << level << ": " << differences.front();
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DemoLevel, ::testing::ValuesIn(CatalogueLevels()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           return param.param;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DemoLevel);

}  // namespace
}  // namespace keyhole::testing
