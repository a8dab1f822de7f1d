// The two backends cannot drift apart: the game program draws the toolkit's showcase and the
// demo's start scene on the sdl backend and headless (the software canvas), and the PNGs agree.
// The sdl backend draws both ways: as it chooses on the dummy video driver (the engine's canvas
// into the window's surface, --screenshot reading the surface's pixels: the same pixels), and
// through SDL's software renderer (--drawing renderer, --screenshot reading the renderer's
// pixels: the same but for a few edge pixels of scaled sprites).
#include <gtest/gtest.h>

#include <string>

#include "engine/image.h"
#include "tests/support/harness.h"
#include "tests/support/image_compare.h"

namespace keyhole::testing {
namespace {

// `backend`: headless, sdl (drawing as it chooses) or renderer (sdl through SDL_Renderer).
std::optional<engine::Image> Shot(const std::string& backend, const std::string& scene,
                                  const TempDir& work) {
  const auto file = work.path() / (backend + "-" + scene + ".png");
  const std::string options =
      backend == "renderer" ? "--backend sdl --drawing renderer" : "--backend " + backend;
  ProgramRun run = RunCommand("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                              std::string(KEYHOLE_GAME_PROGRAM) + "' " + options +
                              " --lang English --content '" + DemoContentDir().string() +
                              "' --data-dir '" + (work.path() / backend).string() + "' --scene " +
                              scene + " --frames 3 --screenshot '" + file.string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  if (backend == "sdl") {
    EXPECT_TRUE(run.Has("running on the sdl backend")) << run.output;
    EXPECT_TRUE(run.Has("Drawing on the engine's canvas into the window's surface")) << run.output;
  } else if (backend == "renderer") {
    EXPECT_TRUE(run.Has("running on the sdl backend")) << run.output;
    EXPECT_TRUE(run.Has("Drawing through SDL's software renderer")) << run.output;
  }
  return engine::Image::Load(file);
}

TEST(BackendsAgree, TheShowcaseAndTheStartSceneLookTheSameOnBothBackends) {
  TempDir work;
  for (const char* scene : {"Showcase", "StartMenu"}) {
    SCOPED_TRACE(scene);
    auto headless = Shot("headless", scene, work);
    ASSERT_TRUE(headless);
    auto surface = Shot("sdl", scene, work);
    ASSERT_TRUE(surface);
    PixelDifference same = Compare(*surface, *headless, 0);
    EXPECT_TRUE(same.sameSize);
    EXPECT_EQ(same.fractionOver, 0.0) << same.Describe();
    auto renderer = Shot("renderer", scene, work);
    ASSERT_TRUE(renderer);
    PixelDifference d = Compare(*renderer, *headless, 32);
    EXPECT_TRUE(d.sameSize);
    // Blending rounds alike within a step or two; only nearest-texel picks of scaled sprites
    // may differ, at their edges.
    EXPECT_LT(d.meanChannelDifference, 0.5) << d.Describe();
    EXPECT_LT(d.fractionOver, 0.001) << d.Describe();
  }
}

}  // namespace
}  // namespace keyhole::testing
