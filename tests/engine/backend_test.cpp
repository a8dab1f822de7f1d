#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <SDL.h>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

// The sdl backend runs here on SDL's dummy video and audio drivers, so its window, event,
// presenting and audio paths run in CI without a display or a sound card.
class SdlBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
};

TEST_F(SdlBackend, OpensPresentsAndTakesInjectedInput) {
  testing::TempDir data;
  EngineConfig config;
  config.backend = "sdl";
  config.width = 320;
  config.height = 200;
  config.dataDir = data.path();
  config.installPlugins = false;
  Engine engine(config);
  ASSERT_STREQ(engine.backend().name(), "sdl");
  EXPECT_EQ(engine.screenWidth(), 320);
  engine.backend().Inject({InputEvent::Type::KeyDown, 0, {}, KeyCode::Space});
  engine.Step();
  EXPECT_TRUE(engine.input().GetKeyDown(KeyCode::Space));
  EXPECT_GE(engine.time().deltaTime(), 0.0f);
  EXPECT_LE(engine.time().deltaTime(), 0.1f);
}

// The window's own key events reach the back handlers: Escape and the Android back key alike.
TEST_F(SdlBackend, BackKeysFromTheWindowReachTheBackHandler) {
  testing::TempDir data;
  EngineConfig config;
  config.backend = "sdl";
  config.width = 160;
  config.height = 120;
  config.dataDir = data.path();
  config.installPlugins = false;
  Engine engine(config);
  ASSERT_STREQ(engine.backend().name(), "sdl");
  int presses = 0;
  engine.backKey().Push([&] { return ++presses > 0; });
  for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_AC_BACK}) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.keysym.sym = key;
      ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
      engine.Step();
    }
  }
  EXPECT_EQ(presses, 2);
}

// Real sound through SDL_mixer (on the dummy audio driver, which consumes samples in real time).
TEST_F(SdlBackend, PlaysAClipThroughTheMixerUntilItEnds) {
  testing::TempDir data;
  EngineConfig config;
  config.backend = "sdl";
  config.width = 160;
  config.height = 120;
  config.contentDir = testing::DemoContentDir();
  config.dataDir = data.path();
  config.installPlugins = false;
  Engine engine(config);
  ASSERT_STREQ(engine.backend().name(), "sdl");
  auto clip = engine.resources().Sound("Tap the screen");
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->native(), nullptr) << "loaded by the mixer, not the silent device";
  EXPECT_GT(clip->length(), 0.0);
  EXPECT_LT(clip->length(), 1.0);

  auto* source = engine.scenes().activeScene()->CreateNode("Speaker")->AddComponent<AudioPlayer>();
  source->clip = clip;
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // Real time, not frames: the mixer plays on its own thread.
  for (int i = 0; i < 100 && source->isPlaying(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    engine.Step();
  }
  EXPECT_FALSE(source->isPlaying());
}

TEST(Backends, UnknownChoiceFallsBackToHeadless) {
  LogCapture log;
  auto backend = CreateBackend("vulkan", BackendConfig{});
  EXPECT_STREQ(backend->name(), "headless");
  EXPECT_TRUE(log.Contains("Unknown backend vulkan; running headless"));
}

TEST(HeadlessBackend, ScreenshotShowsTheCanvas) {
  testing::TestGame game(
      testing::TestGameOptions{.width = 64, .height = 32, .installPlugins = false});
  game.engine().clearColor = Color::FromBytes(10, 20, 30);
  game.engine().AddRenderHook(0, [](DrawList& list) {
    list.FillQuad(Quad::Rect({0, 0}, {16, 8}), Color::FromBytes(255, 0, 0));
  });
  game.Step();
  auto file = game.dataDir() / "shot.png";
  ASSERT_TRUE(game.engine().SaveScreenshot(file));
  auto image = Image::Load(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 64);
  EXPECT_EQ(image->at(0, 31), (Rgba8{255, 0, 0, 255}));  // bottom-left corner, PNG row 31
  EXPECT_EQ(image->at(40, 5), (Rgba8{10, 20, 30, 255}));
}

// An idle frame costs no drawing: a frame that records what the last one did is neither drawn
// nor shown again, and any change of what it draws (a quad, the pixels of an image drawn from
// the same address, the clear colour) is.
TEST(HeadlessBackend, DrawsAFrameOnlyWhenItsDrawingChanged) {
  testing::TestGame game(
      testing::TestGameOptions{.width = 32, .height = 16, .installPlugins = false});
  Engine& engine = game.engine();
  Image dot(2, 2, {255, 0, 0, 255});
  float x = 0;
  engine.AddRenderHook(0, [&](DrawList& list) {
    list.DrawImage(dot, Quad::Rect({x, 0}, {4, 4}));
    list.FillQuad(Quad::Rect({0, 8}, {4, 4}), Color::Clear());  // draws nothing: not recorded
  });
  game.Step();
  EXPECT_EQ(engine.presentedFrames(), 1);
  game.Step(3);
  EXPECT_EQ(engine.presentedFrames(), 1);
  EXPECT_EQ(engine.canvas().PixelAt(1, 1), (Rgba8{255, 0, 0, 255}));

  x = 10;
  game.Step();
  EXPECT_EQ(engine.presentedFrames(), 2);
  EXPECT_EQ(engine.canvas().PixelAt(11, 1), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(engine.canvas().PixelAt(1, 1), (Rgba8{0, 0, 0, 255}));

  dot.Fill({0, 255, 0, 255});
  game.Step();
  EXPECT_EQ(engine.presentedFrames(), 3);
  EXPECT_EQ(engine.canvas().PixelAt(11, 1), (Rgba8{0, 255, 0, 255}));

  engine.clearColor = Color::FromBytes(0, 0, 90);
  game.Step(2);
  EXPECT_EQ(engine.presentedFrames(), 4);
  EXPECT_EQ(engine.canvas().PixelAt(30, 14), (Rgba8{0, 0, 90, 255}));
}

}  // namespace
}  // namespace keyhole::engine
