// The hotspot reveal in the real program, in the window backend (SDL, on its dummy video
// driver, drawing both ways: on the engine's canvas into the window's surface and through SDL's
// renderer) and headless: while Tab is held every object a tap reaches is outlined in the frame
// the backend presents; a covered one is not; letting go takes the outlines away.
#include <gtest/gtest.h>

#include <string>

#include "engine/image.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

// The touch fixture on a 1280x720 screen (one design unit a pixel): the screen row of the
// targets' centres and the columns of the outlines left of each (three pixels out of its box).
constexpr int kRow = 360;
constexpr int kFineOutline = 640 + 300 - 30 - 2;
constexpr int kSmallOutline = 640 - 300 - 15 - 2;
constexpr int kHiddenOutline = 640 - 40 - 2;  // inside the cover above it

bool Outlined(const engine::Image& shot, int x) {
  const engine::Rgba8 pixel = shot.at(x, kRow);
  return pixel.r > 200 && pixel.g > 150 && pixel.b < 120;
}

TEST(HotspotReveal, HoldingTabOutlinesWhatATapReachesInBothBackends) {
  for (const char* backend :
       {"--backend sdl ", "--backend sdl --drawing renderer ", "--headless "}) {
    SCOPED_TRACE(backend);
    TempDir work;
    ProgramRun run = RunCommand(
        "cd '" + work.path().string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
        KEYHOLE_GAME_PROGRAM + "' " + backend + "--screen 1280x720 --content '" +
        FixtureDir("touch").string() + "' --data-dir '" + (work.path() / "data").string() +
        "' --scene Targets --script '" + (FixtureDir("touch") / "reveal.play").string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has(std::string(backend) == "--headless " ? "running on the headless backend"
                                                              : "running on the sdl backend"))
        << run.output;
    auto before = engine::Image::Load(work.path() / "before.png");
    auto held = engine::Image::Load(work.path() / "held.png");
    auto after = engine::Image::Load(work.path() / "after.png");
    ASSERT_TRUE(before && held && after);
    ASSERT_EQ(held->width(), 1280);
    for (int x : {kFineOutline, kSmallOutline}) {
      EXPECT_FALSE(Outlined(*before, x)) << x;
      EXPECT_TRUE(Outlined(*held, x)) << x;
      EXPECT_FALSE(Outlined(*after, x)) << x;
    }
    EXPECT_FALSE(Outlined(*held, kHiddenOutline));
    EXPECT_EQ(held->at(kHiddenOutline, kRow).b, before->at(kHiddenOutline, kRow).b);
  }
}

}  // namespace
}  // namespace keyhole::testing
