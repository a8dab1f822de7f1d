// The two backends cannot drift apart: the game program draws the toolkit's showcase and the
// demo's start scene on the sdl backend (SDL's software renderer on the dummy video driver,
// --screenshot reading the renderer's pixels) and headless (the software canvas), and the PNGs
// agree but for a few edge pixels of scaled sprites.
#include <gtest/gtest.h>

#include <string>

#include "engine/image.h"
#include "tests/support/harness.h"
#include "tests/support/image_compare.h"

namespace keyhole::testing {
namespace {

std::optional<engine::Image> Shot(const std::string& backend, const std::string& scene,
                                  const TempDir& work) {
  const auto file = work.path() / (backend + "-" + scene + ".png");
  ProgramRun run = RunCommand("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                              std::string(KEYHOLE_GAME_PROGRAM) + "' --backend " + backend +
                              " --lang English --content '" + DemoContentDir().string() +
                              "' --data-dir '" + (work.path() / backend).string() + "' --scene " +
                              scene + " --frames 3 --screenshot '" + file.string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  if (backend == "sdl") {
    EXPECT_TRUE(run.Has("running on the sdl backend")) << run.output;
  }
  return engine::Image::Load(file);
}

TEST(BackendsAgree, TheShowcaseAndTheStartSceneLookTheSameOnBothBackends) {
  TempDir work;
  for (const char* scene : {"Showcase", "StartMenu"}) {
    SCOPED_TRACE(scene);
    auto window = Shot("sdl", scene, work);
    auto headless = Shot("headless", scene, work);
    ASSERT_TRUE(window && headless);
    PixelDifference d = Compare(*window, *headless, 32);
    EXPECT_TRUE(d.sameSize);
    // Blending rounds alike within a step or two; only nearest-texel picks of scaled sprites
    // may differ, at their edges.
    EXPECT_LT(d.meanChannelDifference, 0.5) << d.Describe();
    EXPECT_LT(d.fractionOver, 0.001) << d.Describe();
  }
}

}  // namespace
}  // namespace keyhole::testing
