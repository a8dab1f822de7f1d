// The minigames fixture solved by a play script through the real game program: a sliding block
// against a wall, a dial turned by a drag around it, an ordered panel after a wrong press; the
// screenshots show each puzzle's lamp off before and on after.
#include <gtest/gtest.h>

#include "engine/image.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

bool Green(engine::Rgba8 p) {
  return p.g > 180 && p.r < 90 && p.b < 120;
}

TEST(MinigamesPlay, TheScriptSolvesEveryPuzzleAndTheLampsLight) {
  TempDir work;
  ProgramRun run = RunCommand(
      "cd '" + work.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM + "' --headless --content '" +
      FixtureDir("minigames").string() + "' --data-dir '" + (work.path() / "data").string() +
      "' --scene Puzzles --script '" + (FixtureDir("minigames") / "puzzles.play").string() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(run.Has("[error]")) << run.output;
  for (const char* line : {"the block is home", "the dial points left", "the panel opens"}) {
    EXPECT_TRUE(run.Has(line)) << line;
  }
  auto before = engine::Image::Load(work.path() / "before.png");
  auto after = engine::Image::Load(work.path() / "after.png");
  ASSERT_TRUE(before && after);
  // The lamps stand 250 above the centre, at -400, 0 and 400 (one unit a pixel).
  for (int x : {240, 640, 1040}) {
    int row = before->height() - 1 - (360 + 250);
    EXPECT_FALSE(Green(before->at(x, row))) << x;
    EXPECT_TRUE(Green(after->at(x, row))) << x;
  }
}

}  // namespace
}  // namespace keyhole::testing
