// The minigame solvers on the demo's minigames and the fixture trays, from their authored starts:
// the kind each is read as, whether it can be solved, its optimal move count and the
// configurations its search reached; and the searches on hand-made sliding models.
#include "game/solve/minigame_solver.h"

#include <gtest/gtest.h>

#include "engine/node.h"
#include "game/minigames/minigame.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

struct Case {
  const char* fixture;  // nullptr: the demo content
  const char* scene;
  const char* minigame;
  const char* kind;
  bool solvable;
  bool presolved;
  int optimalMoves;
  size_t configurations;
};

class MinigameSolverTest : public ::testing::TestWithParam<Case> {};

TEST_P(MinigameSolverTest, SolvesFromTheAuthoredStart) {
  const Case& c = GetParam();
  TestGameOptions options;
  if (c.fixture) options.content = FixtureDir(c.fixture);
  options.renderFrames = false;
  TestGame game(options);
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow(c.scene));
  game.Step();
  engine::Node* node = nullptr;
  game.scene().VisitNodes(true, [&](const engine::Node& n) {
    if (n.name() == c.minigame) node = const_cast<engine::Node*>(&n);
    return node == nullptr;
  });
  ASSERT_NE(node, nullptr) << c.minigame;
  auto* minigame = node->GetComponent<Minigame>();
  ASSERT_NE(minigame, nullptr);
  std::optional<solve::MinigameResult> result = solve::SolveMinigame(*minigame);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->kind, c.kind);
  EXPECT_EQ(result->solvable, c.solvable);
  EXPECT_EQ(result->presolved, c.presolved);
  EXPECT_EQ(result->optimalMoves, c.optimalMoves);
  EXPECT_EQ(result->configurations, c.configurations);
  EXPECT_TRUE(result->complete);
  EXPECT_EQ(result->solution.size(), static_cast<size_t>(std::max(c.optimalMoves, 0)));
}

INSTANTIATE_TEST_SUITE_P(
    Minigames, MinigameSolverTest,
    ::testing::Values(Case{nullptr, "Greenhouse", "TrayGame", "sliding blocks", true, false, 3,
                           1295},
                      Case{nullptr, "Study", "SafeGame", "dials", true, false, 3, 33},
                      Case{nullptr, "ClockRoom", "ClockGame", "needles", true, false, 2, 1},
                      Case{nullptr, "LampRoom", "LensGame", "tracks", true, false, 6, 206},
                      Case{nullptr, "Attic", "PianoGame", "ordered presses", true, false, 5, 6},
                      Case{nullptr, "KeepersRoom", "ChestGame", "sequences", true, false, 7, 85},
                      // Four pipes turned a quarter by their taps and the valve dragged round; the
                      // spare pieces turn too but no block judges them.
                      Case{nullptr, "Cellar", "PipeGame", "turning pieces", true, false, 9, 845},
                      Case{"solve", "Sliding", "Good", "sliding blocks", true, false, 1, 2},
                      // Already on its mark, with nothing that stops a slide: no move at all.
                      Case{"solve", "Sliding", "Done", "sliding blocks", false, true, -1, 1},
                      // Walled in: the nine places in its box, none on the mark.
                      Case{"solve", "Sliding", "Boxed", "sliding blocks", false, false, -1, 9}),
    [](const ::testing::TestParamInfo<Case>& param) {
      return std::string(param.param.scene) + param.param.minigame;
    });

}  // namespace
}  // namespace keyhole::testing
