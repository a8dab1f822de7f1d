// The minigames fixture solved by play scripts through the real game program. Puzzles: a
// sliding block against a wall, a dial turned by a drag around it, an ordered panel after a
// wrong press. Machines: a track puzzle (a cart moved into a siding so another can pass) and a
// needle that follows a dragged knob. The screenshots show each puzzle's lamp off before and on
// after.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/image.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

bool Green(engine::Rgba8 p) {
  return p.g > 180 && p.r < 90 && p.b < 120;
}
bool Red(engine::Rgba8 p) {
  return p.r > 180 && p.g < 90 && p.b < 90;
}

// A pixel of a screenshot at a point in scene units from the centre (one unit a pixel).
engine::Rgba8 At(const engine::Image& image, int x, int y) {
  return image.at(640 + x, image.height() - 1 - (360 + y));
}

class MinigamesPlay : public ::testing::Test {
 protected:
  // Plays the script on the scene; every win line is written, and each lamp (at x, 250 above
  // the centre) is off in before.png and on in after.png.
  void ExpectSolved(const std::string& scene, const std::string& script,
                    const std::vector<const char*>& wins, const std::vector<int>& lamps) {
    ProgramRun run =
        RunCommand("cd '" + work_.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM +
                   "' --headless --content '" + FixtureDir("minigames").string() +
                   "' --data-dir '" + (work_.path() / "data").string() + "' --scene " + scene +
                   " --script '" + (FixtureDir("minigames") / script).string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.Has("[error]")) << run.output;
    for (const char* line : wins) {
      EXPECT_TRUE(run.Has(line)) << line;
    }
    auto before = Shot("before.png");
    auto after = Shot("after.png");
    ASSERT_TRUE(before && after);
    for (int x : lamps) {
      EXPECT_FALSE(Green(At(*before, x, 250))) << x;
      EXPECT_TRUE(Green(At(*after, x, 250))) << x;
    }
  }
  std::optional<engine::Image> Shot(const char* file) const {
    return engine::Image::Load(work_.path() / file);
  }
  TempDir work_;
};

TEST_F(MinigamesPlay, TheSlideTheDialAndThePanelAreSolved) {
  ExpectSolved("Puzzles", "puzzles.play",
               {"the block is home", "the dial points left", "the panel opens"}, {-400, 0, 400});
}

TEST_F(MinigamesPlay, TheTrackPuzzleAndTheNeedleAreSolved) {
  ExpectSolved("Machines", "machines.play", {"the red cart is home", "the needle points east"},
               {-320, 320});
  // The first drag of the red cart met the blue one on the middle node: it stayed at the west
  // end. At the end it stands on the gold mark.
  auto blocked = Shot("blocked.png");
  auto after = Shot("after.png");
  ASSERT_TRUE(blocked && after);
  EXPECT_TRUE(Red(At(*blocked, -560, 0)));
  EXPECT_FALSE(Red(At(*blocked, -320, 0)));
  EXPECT_TRUE(Red(At(*after, -80, 0)));
}

// `drag ID by DX DY` moves a piece by scene units, whatever the screen: two drags that add up to
// the block's way home (60 and 40 units, short of the wall) bring it there on the narrowest and
// the widest screens, where the same drags in pixels would stop short.
TEST_F(MinigamesPlay, ADragByUnitsLandsThePieceOnEveryScreen) {
  WriteFile(work_.path() / "slide.play",
            "drag block by 60 0\ndrag block by 40 0 3\nexpect ACTION! the block is home\n");
  for (const char* screen : {"1024x768", "2560x1080"}) {
    ProgramRun run =
        RunCommand("cd '" + work_.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM +
                   "' --headless --screen " + screen + " --content '" +
                   FixtureDir("minigames").string() + "' --data-dir '" +
                   (work_.path() / screen).string() + "' --scene Puzzles --script slide.play");
    EXPECT_EQ(run.status, 0) << screen << ": " << run.output;
  }
}

}  // namespace
}  // namespace keyhole::testing
