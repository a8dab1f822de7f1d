#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/engine.h"
#include "engine/log.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

// The sdl backend runs here on SDL's dummy video and audio drivers (set by the test runner), so
// its window, event, presenting and audio paths run in CI without a display.
TEST(SdlBackend, OpensPresentsAndTakesInjectedInput) {
  ASSERT_NE(std::getenv("SDL_VIDEODRIVER"), nullptr) << "tests run with SDL_VIDEODRIVER=dummy";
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
  game.engine().AddRenderHook(0, [](Canvas& canvas) {
    canvas.FillQuad(Quad::Rect({0, 0}, {16, 8}), Color::FromBytes(255, 0, 0));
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

}  // namespace
}  // namespace keyhole::engine
