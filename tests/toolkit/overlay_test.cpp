// The immediate-mode overlay draws over the widgets, in pixels counted from the top left.
#include <gtest/gtest.h>

#include "tests/toolkit/ui_test_scene.h"
#include "toolkit/overlay.h"

namespace keyhole::toolkit {
namespace {

using keyhole::testing::TestGame;
using testing::LoadUiScene;
using testing::UiScene;

class Stamp final : public engine::Component, public OverlayDrawer {
 public:
  void OnGUI(OverlayPainter& gui) override {
    gui.Box({10, 20, 30, 40}, engine::Color::FromBytes(255, 0, 0));
    gui.Label({100, 600, 200, 80}, "Build 2026", engine::Color::White(), 20);
  }
};

int BrightPixels(const engine::Canvas& canvas, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x)
      count += canvas.PixelAt(x, y).r > 128;
  }
  return count;
}

TEST(Overlay, DrawsOverWidgetsFromTheTopLeft) {
  TestGame game;
  engine::Node* stamp = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    auto* backdrop = ui.cameraNode->CreateChild("Backdrop")->AddComponent<Sprite>();
    backdrop->SetSpriteName("white");
    backdrop->SetColor(engine::Color::FromBytes(0, 0, 255));
    backdrop->SetAnchor(ui.root);
    stamp = ui.root->CreateChild("Stamp");
    stamp->AddComponent<Stamp>();
  });
  game.Step();
  const engine::Canvas& canvas = game.engine().canvas();
  // Box at x 10..40, y 20..60 from the top: screen rows 660..700 from the bottom.
  EXPECT_EQ(canvas.PixelAt(25, 680), (engine::Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(canvas.PixelAt(45, 680), (engine::Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(canvas.PixelAt(25, 655), (engine::Rgba8{0, 0, 255, 255}));
  // The label's glyphs start at (100, 600) from the top: rows below 120 from the bottom.
  EXPECT_GT(BrightPixels(canvas, 100, 95, 300, 120), 50);
  EXPECT_EQ(BrightPixels(canvas, 100, 125, 300, 200), 0);

  stamp->GetComponent<Stamp>()->SetEnabled(false);
  game.Step();
  EXPECT_EQ(canvas.PixelAt(25, 680), (engine::Rgba8{0, 0, 255, 255}));
}

}  // namespace
}  // namespace keyhole::toolkit
