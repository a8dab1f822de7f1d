// Panels that clip their widgets to a rectangle: what is drawn (a headless screenshot, and the
// canvas of the sdl backend on SDL's dummy drivers) and which touches reach the widgets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "tests/support/harness.h"
#include "toolkit/collider_fit.h"
#include "toolkit/event_camera.h"
#include "toolkit/panel.h"
#include "toolkit/root.h"
#include "toolkit/sprite.h"
#include "toolkit/touch_events.h"

namespace keyhole::toolkit {
namespace {

using engine::Rgba8;

class ClickCounter final : public engine::Component, public TouchHandler {
 public:
  int clicks = 0;
  void OnClick() override { ++clicks; }
};

// On a 640 x 360 screen at 360 UI units (one unit a pixel, world (0, 0) at the screen centre):
// a strip panel clipping to 200 x 100 around (0, 0) holds a red bar 400 wide; inside it a second
// clipping panel, moved to x = 80, clips a green square to 60 x 60; a blue bar outside any
// clipping panel is drawn whole.
struct ClipScene {
  Panel* strip = nullptr;
  ClickCounter* bar = nullptr;
  ClickCounter* plain = nullptr;
};

engine::Node* AddBar(engine::Node& parent, const std::string& name, glm::vec3 at, glm::ivec2 size,
                     engine::Color color, int depth) {
  engine::Node* node = parent.CreateChild(name);
  node->transform().SetLocalPosition(at);
  auto* sprite = node->AddComponent<Sprite>();
  sprite->SetSpriteName("white");
  sprite->SetColor(color);
  sprite->depth = depth;
  sprite->SetSize(size.x, size.y);
  AddWidgetCollider(*node);
  return node;
}

ClipScene LoadClipScene(engine::Engine& engine) {
  ClipScene out;
  engine.scenes().RegisterBuilder("Clip", [&](engine::Scene& scene) {
    engine::Node* ui = scene.CreateNode("Interface");
    auto* root = ui->AddComponent<Root>();
    root->scaling = Root::Scaling::DesignHeight;
    root->designHeight = 360;
    engine::Node* cameraNode = ui->CreateChild("Camera");
    cameraNode->AddComponent<engine::Camera>();
    cameraNode->AddComponent<EventCamera>();

    engine::Node* strip = cameraNode->CreateChild("Strip");
    out.strip = strip->AddComponent<Panel>();
    out.strip->clipToRect = true;
    out.strip->clipSize = {200, 100};
    engine::Node* bar =
        AddBar(*strip, "Bar", {0, 0, 0}, {400, 100}, engine::Color::FromBytes(255, 0, 0), 0);
    out.bar = bar->AddComponent<ClickCounter>();

    engine::Node* window = strip->CreateChild("Window");
    window->transform().SetLocalPosition({80, 0, 0});
    auto* inner = window->AddComponent<Panel>();
    inner->clipToRect = true;
    inner->clipSize = {60, 60};
    AddBar(*window, "Square", {0, 0, 0}, {100, 100}, engine::Color::FromBytes(0, 255, 0), 1);

    engine::Node* plain = AddBar(*cameraNode, "Plain", {0, -130, 0}, {400, 40},
                                 engine::Color::FromBytes(0, 0, 255), 0);
    out.plain = plain->AddComponent<ClickCounter>();
  });
  EXPECT_TRUE(engine.scenes().LoadSceneNow("Clip"));
  engine.Step();
  return out;
}

// Screen pixel of a world point (x right, y up from the screen centre).
Rgba8 At(const engine::Image& shot, int worldX, int worldY) {
  int x = 320 + worldX;
  int yFromBottom = 180 + worldY;
  return shot.at(x, shot.height() - 1 - yFromBottom);
}

void ExpectPixels(const engine::Image& shot) {
  const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  const Rgba8 clear = At(shot, 300, 170);  // a corner nothing draws on
  struct Probe {
    int x, y;
    Rgba8 expected;
    const char* what;
  };
  const Probe probes[] = {
      {-90, 0, red, "bar inside the strip's rectangle"},
      {-99, 45, red, "bar at the rectangle's corner"},
      {-101, 0, clear, "bar just left of the rectangle"},
      {150, 0, clear, "bar far right of the rectangle"},
      {0, 0, red, "bar between the square's window and the strip's edge"},
      {80, 0, green, "square inside both rectangles"},
      {80, 40, red, "square outside its own window (the bar shows)"},
      {-150, -130, blue, "an unclipped bar is drawn whole"},
      {150, -130, blue, "an unclipped bar is drawn whole, other end"},
  };
  for (const Probe& p : probes) {
    Rgba8 got = At(shot, p.x, p.y);
    EXPECT_EQ(got, p.expected) << p.what << " at " << p.x << "," << p.y << ": got " << int(got.r)
                               << "," << int(got.g) << "," << int(got.b);
  }
}

void Tap(engine::Engine& engine, glm::vec2 world) {
  glm::vec2 screen = world + glm::vec2(320.0f, 180.0f);
  engine.backend().Inject({engine::InputEvent::Type::PointerDown, 0, screen});
  engine.Step();
  engine.backend().Inject({engine::InputEvent::Type::PointerUp, 0, screen});
  engine.Step();
}

keyhole::testing::TestGameOptions SmallScreen() {
  keyhole::testing::TestGameOptions options;
  options.width = 640;
  options.height = 360;
  return options;
}

TEST(PanelClip, HeadlessScreenshotShowsWidgetsOnlyInsideTheRectangles) {
  keyhole::testing::TestGame game(SmallScreen());
  LoadClipScene(game.engine());
  keyhole::testing::TempDir dir;
  ASSERT_TRUE(game.engine().SaveScreenshot(dir.path() / "clip.png"));
  auto shot = engine::Image::Load(dir.path() / "clip.png");
  ASSERT_TRUE(shot);
  ExpectPixels(*shot);
}

TEST(PanelClip, SdlBackendDrawsTheSameClipping) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  keyhole::testing::TempDir data;
  engine::EngineConfig config;
  config.backend = "sdl";
  config.width = 640;
  config.height = 360;
  config.contentDir = keyhole::testing::DemoContentDir();
  config.dataDir = data.path();
  engine::Engine engine(config);
  ASSERT_STREQ(engine.backend().name(), "sdl");
  LoadClipScene(engine);
  ASSERT_TRUE(engine.SaveScreenshot(data.path() / "clip.png"));
  auto shot = engine::Image::Load(data.path() / "clip.png");
  ASSERT_TRUE(shot);
  ExpectPixels(*shot);
}

TEST(PanelClip, TapsOutsideTheRectanglePassOverItsWidgets) {
  keyhole::testing::TestGame game(SmallScreen());
  ClipScene scene = LoadClipScene(game.engine());
  Tap(game.engine(), {150, 0});  // on the bar's collider, outside the strip's rectangle
  EXPECT_EQ(scene.bar->clicks, 0);
  Tap(game.engine(), {-90, 0});
  EXPECT_EQ(scene.bar->clicks, 1);
  Tap(game.engine(), {150, -130});  // no clipping panel above: reached anywhere on it
  EXPECT_EQ(scene.plain->clicks, 1);
  // The rectangle follows the panel: moved right, the far end of the bar is inside it.
  scene.strip->clipCenter = {150, 0};
  Tap(game.engine(), {150, 0});
  EXPECT_EQ(scene.bar->clicks, 2);
}

}  // namespace
}  // namespace keyhole::toolkit
