#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <SDL.h>

#include "engine/audio.h"
#include "engine/backends/sdl/sdl_drawing.h"
#include "engine/backends/sdl/surface_drawing.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "tests/support/harness.h"
#include "tests/support/image_compare.h"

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

  // Asked for before the first frame is shown, a clip starts on the frame after it (its
  // conversion would hold that frame back); a voice stopped meanwhile never starts.
  auto* source = engine.scenes().activeScene()->CreateNode("Speaker")->AddComponent<AudioPlayer>();
  auto* stopped = engine.scenes().activeScene()->CreateNode("Muted")->AddComponent<AudioPlayer>();
  stopped->clip = engine.resources().Sound("bell");
  ASSERT_NE(stopped->clip, nullptr);
  stopped->Play();
  stopped->Stop();
  source->clip = clip;
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(engine.backend().audio().playingCount(), 1);
  // Real time, not frames: the mixer plays on its own thread.
  for (int i = 0; i < 100 && source->isPlaying(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    engine.Step();
  }
  EXPECT_GE(engine.presentedFrames(), 1);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FALSE(stopped->isPlaying());
  EXPECT_EQ(engine.backend().audio().playingCount(), 0);
  // Once a frame is shown, a clip starts at once.
  source->Play();
  EXPECT_TRUE(source->isPlaying());
}

// The mixer opens after the first frame; when it cannot, the voices asked for before (and after)
// keep time silently: a clip plays for its length, a looping one until stopped.
TEST_F(SdlBackend, VoicesKeepTimeWhenTheMixerCannotOpen) {
  const std::string driver = std::getenv("SDL_AUDIODRIVER");
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::TempDir data;
  EngineConfig config;
  config.backend = "sdl";
  config.width = 160;
  config.height = 120;
  config.contentDir = testing::DemoContentDir();
  config.dataDir = data.path();
  config.installPlugins = false;
  LogCapture log;
  {
    Engine engine(config);
    ASSERT_STREQ(engine.backend().name(), "sdl");
    Scene& scene = *engine.scenes().activeScene();
    auto* once = scene.CreateNode("Once")->AddComponent<AudioPlayer>();
    auto* looping = scene.CreateNode("Loop")->AddComponent<AudioPlayer>();
    once->clip = engine.resources().Sound("win");  // long enough to outlast slow first frames
    looping->clip = engine.resources().Sound("bell");
    ASSERT_NE(once->clip, nullptr);
    ASSERT_NE(looping->clip, nullptr);
    looping->loop = true;
    // From the ask: the frames before the mixer was tried count towards the clip (they may be
    // slow on a loaded machine).
    const auto start = std::chrono::steady_clock::now();
    once->Play();
    looping->Play();
    engine.Step();  // shown: the mixer opens on the next frame
    engine.Step();
    EXPECT_TRUE(log.Contains("No audio device")) << "the reason is in the log";
    EXPECT_TRUE(once->isPlaying());
    EXPECT_EQ(engine.backend().audio().playingCount(), 2);
    while (once->isPlaying() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      engine.Step();
    }
    const double played =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(once->isPlaying());
    EXPECT_GE(played, once->clip->length() * 0.8) << "ended early";
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_GT(looping->time(), 0.0);
    looping->Stop();
    EXPECT_EQ(engine.backend().audio().playingCount(), 0);
    // Asked for now, a clip keeps time at once.
    once->Play();
    EXPECT_TRUE(once->isPlaying());
  }
  setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
}

// Draws one frame of every kind of command on `window` and on a headless backend and compares
// the pixels; `exact`: they must be the same.
void DrawCommandsOnBoth(Backend& window, bool exact) {
  BackendConfig config{200, 150, "Keyhole", 1.0 / 60.0, false};
  std::unique_ptr<Backend> canvas = CreateBackend("headless", config);
  Image backdrop(4, 3);
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < 4; ++x)
      backdrop.at(x, row) = {static_cast<uint8_t>(x * 60), static_cast<uint8_t>(row * 100), 90,
                             255};
  }
  Image ring(16, 16);
  for (int row = 0; row < 16; ++row) {
    for (int x = 0; x < 16; ++x) {
      const int d = (x - 8) * (x - 8) + (row - 8) * (row - 8);
      ring.at(x, row) = {230, static_cast<uint8_t>(x * 15), 40,
                         static_cast<uint8_t>(d < 30   ? 255
                                              : d < 50 ? 128
                                                       : 0)};
    }
  }
  DrawList list;
  list.Begin(200, 150, Color::FromBytes(10, 20, 30));
  list.DrawImage(backdrop, Quad::Rect({0, 0}, {200, 150}));
  list.DrawImage(ring, Quad::Rect({10, 10}, {16, 16}));
  list.DrawImage(ring, Quad::Rect({40.5f, 10.25f}, {48, 32}), Color{1, 0.5f, 0.5f, 0.7f});
  const float c = 0.8660254f, s = 0.5f;  // 30 degrees
  list.DrawImage(ring, {{120, 20}, {40 * c, 40 * s}, {-40 * s, 40 * c}}, Color{0.5f, 1, 1, 1});
  list.DrawImage(ring, {{60, 120}, {-30, 0}, {0, -30}});  // turned a half
  list.FillQuad(Quad::Rect({150, 100}, {30, 30}), Color{0, 0, 1, 0.5f});
  list.FillQuad({{20, 80}, {30 * c, 30 * s}, {-30 * s, 30 * c}}, Color{1, 1, 0, 1});
  list.SetClip({100, 60, 130, 90});
  list.DrawImage(ring, Quad::Rect({90, 50}, {50, 50}));
  list.ClearClip();
  // One-colour images are drawn as fills: stretched past the screen's edge and dimmed, opaque and
  // tinted, turned.
  Image white(8, 8, {255, 255, 255, 255});
  Image amber(2, 2, {250, 180, 20, 200});
  list.DrawImage(white, Quad::Rect({-300, -200}, {400, 260}), Color{0, 0, 0, 0.3f});
  list.DrawImage(white, Quad::Rect({150, 5}, {40, 20}), Color{0.2f, 0.9f, 0.4f, 1});
  list.DrawImage(amber, {{100, 100}, {20 * c, 20 * s}, {-20 * s, 20 * c}}, Color{1, 1, 1, 0.8f});
  window.Present(list);
  canvas->Present(list);
  Image a, b;
  ASSERT_TRUE(window.ReadPixels(a));
  ASSERT_TRUE(canvas->ReadPixels(b));
  testing::PixelDifference d = testing::Compare(a, b, 32);
  ASSERT_TRUE(d.sameSize) << a.width() << "x" << a.height();
  if (exact) {
    EXPECT_EQ(std::memcmp(a.data(), b.data(), static_cast<size_t>(a.width()) * a.height() * 4), 0)
        << "the window does not show the canvas's pixels: " << d.Describe();
    return;
  }
  // The edges of the rotated quads, and the texels a scaled image shows where a clip or the
  // screen's edge cuts it (SDL cuts the source rectangle at whole texels), may differ.
  EXPECT_LT(d.meanChannelDifference, 1.0) << d.Describe();
  EXPECT_LT(d.fractionOver, 0.02) << d.Describe();
  // Inside the shapes they agree exactly or within a rounding step (a rotated image may take a
  // neighbouring texel: its inside is left to the statistics above).
  for (auto [x, row] : {std::pair{18, 131},
                        {64, 115},
                        {25, 54},
                        {165, 35},
                        {115, 75},
                        {5, 5},
                        {170, 135},
                        {103, 36},
                        {50, 119}}) {
    const Rgba8 p = a.at(x, row), q = b.at(x, row);
    EXPECT_LE(std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b), 6)
        << "at " << x << "," << row << ": " << int(p.r) << "," << int(p.g) << "," << int(p.b)
        << " against " << int(q.r) << "," << int(q.g) << "," << int(q.b);
  }
}

// The same commands on both backends: upright, scaled, tinted, rotated and flipped images, fills
// and clip rectangles come out alike on SDL's software renderer and on the software canvas (both
// pick the pixels whose centres lie inside an upright quad and blend "source over"). Drawn on the
// canvas into the window's surface (the dummy driver's choice), the window shows the canvas's
// pixels exactly.
TEST_F(SdlBackend, DrawsTheCommandsAsTheCanvasDoes) {
  for (WindowDrawing drawing : {WindowDrawing::Renderer, WindowDrawing::Auto}) {
    SCOPED_TRACE(drawing == WindowDrawing::Renderer ? "renderer" : "auto");
    LogCapture log;
    BackendConfig config{200, 150, "Keyhole", 1.0 / 60.0, false, drawing};
    std::unique_ptr<Backend> window = CreateBackend("sdl", config);
    ASSERT_STREQ(window->name(), "sdl");
    const bool onCanvas = drawing == WindowDrawing::Auto;
    EXPECT_TRUE(log.Contains(onCanvas ? "Drawing on the engine's canvas into the window's surface"
                                      : "Drawing through SDL's software renderer"));
    DrawCommandsOnBoth(*window, onCanvas);
  }
}

// Drawn into the window's surface, a frame writes and shows only the rows and columns that
// changed (the whole surface first), an unchanged frame shows nothing, and a resized window's new
// surface is written whole at its new size.
TEST_F(SdlBackend, SurfaceFramesWriteOnlyWhatChanged) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("Surface", 0, 0, 64, 48, SDL_WINDOW_RESIZABLE);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    SurfaceFrameDrawer drawer(window);
    Image dot(2, 2, {255, 0, 0, 255});
    DrawList list;
    auto frame = [&](int width, int height, float x) {
      list.Begin(width, height, Color::FromBytes(0, 0, 80));
      list.DrawImage(dot, Quad::Rect({x, 10}, {4, 4}));
      ASSERT_TRUE(drawer.Draw(list));
      EXPECT_TRUE(drawer.ShowChanges());
    };
    auto rects = [&] {
      std::string text;
      for (const SDL_Rect& r : drawer.changed())
        text += std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
                std::to_string(r.h) + ";";
      return text;
    };
    frame(64, 48, 20);
    EXPECT_EQ(rects(), "0,0 64x48;");
    frame(64, 48, 20);
    EXPECT_EQ(rects(), "");
    // Moved right by 6: the old and the new square, rows 34..37 from the top.
    frame(64, 48, 26);
    EXPECT_EQ(rects(), "20,34 10x4;");
    Image shown;
    ASSERT_TRUE(drawer.ReadPixels(shown));
    EXPECT_EQ(shown.at(27, 35), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(shown.at(21, 35), (Rgba8{0, 0, 80, 255}));
    EXPECT_TRUE(drawer.ShowAgain());

    SDL_SetWindowSize(window, 80, 40);
    drawer.SurfaceLost();
    frame(80, 40, 70);
    EXPECT_EQ(rects(), "0,0 80x40;");
    ASSERT_TRUE(drawer.ReadPixels(shown));
    EXPECT_EQ(shown.width(), 80);
    EXPECT_EQ(shown.height(), 40);
    EXPECT_EQ(shown.at(71, 27), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(drawer.canvas().PixelAt(71, 11), (Rgba8{255, 0, 0, 255}));
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Textures are made once per image and keyed on its identity: drawing it again uploads nothing,
// a written image shows its new pixels through a texture of its own, and textures no frame has
// used for a while are dropped.
TEST(SdlFrameDrawer, UploadsEachImageOnceAndFollowsReplacedImages) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  {
    SdlFrameDrawer drawer(renderer, SDL_PIXELFORMAT_ARGB8888);
    Image red(2, 2, {255, 0, 0, 255});
    Image blue(2, 2, {0, 0, 255, 255});
    DrawList list;
    auto frame = [&](bool withBlue) {
      list.Begin(8, 8, Color::Black());
      list.DrawImage(red, Quad::Rect({0, 0}, {4, 4}));
      list.DrawImage(red, Quad::Rect({4, 4}, {4, 4}));
      if (withBlue) list.DrawImage(blue, Quad::Rect({4, 0}, {4, 4}));
      ASSERT_TRUE(drawer.Draw(list));
    };
    frame(true);
    frame(true);
    EXPECT_EQ(drawer.textureCount(), 2u);

    red.Fill({0, 255, 0, 255});
    frame(false);
    Image pixels;
    ASSERT_TRUE(drawer.ReadPixels(pixels));
    EXPECT_EQ(pixels.at(1, 6), (Rgba8{0, 255, 0, 255}));  // bottom left, rows from the top
    EXPECT_EQ(pixels.at(6, 1), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(pixels.at(6, 6), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(drawer.textureCount(), 3u);

    for (int i = 0; i < SdlFrameDrawer::kUnusedFrames + 60; ++i)
      frame(false);
    EXPECT_EQ(drawer.textureCount(), 1u);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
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
