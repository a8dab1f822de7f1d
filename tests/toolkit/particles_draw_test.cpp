// Particles are drawn into the frame among the widgets by sorting order: a screenshot of a
// headless frame shows them over lower and equal orders and under higher ones.
#include <gtest/gtest.h>

#include "engine/image.h"
#include "engine/particles.h"
#include "tests/support/harness.h"
#include "tests/toolkit/ui_test_scene.h"

namespace keyhole::toolkit {
namespace {

using testing::AddPanel;
using testing::LoadUiScene;
using testing::Screen;

Sprite* AddBox(engine::Node& parent, glm::vec2 at, glm::ivec2 size, engine::Color color) {
  engine::Node* node = parent.CreateChild("Box");
  node->transform().SetLocalPosition({at, 0.0f});
  auto* sprite = node->AddComponent<Sprite>();
  sprite->SetSpriteName("white");
  sprite->SetSize(size.x, size.y);
  sprite->SetColor(color);
  return sprite;
}

// One still particle of `side` units at `at`.
engine::ParticleSource* AddStillParticle(engine::Node& parent, glm::vec2 at, float side,
                                         engine::Color color, int sortingOrder,
                                         std::string sprite) {
  engine::Node* node = parent.CreateChild("Effect");
  node->transform().SetLocalPosition({at, 0.0f});
  auto* source = node->AddComponent<engine::ParticleSource>();
  source->rate = 0.0f;
  source->burst = 1;
  source->speed = 0.0f;
  source->lifetime = 100.0f;
  source->startSize = source->endSize = side;
  source->startColor = source->endColor = color;
  source->sortingOrder = sortingOrder;
  source->sprite = std::move(sprite);
  return source;
}

TEST(ParticleDrawing, ParticlesSortWithWidgetsInTheScreenshot) {
  keyhole::testing::TestGame game;
  const engine::Color blue{0, 0, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1}, yellow{1, 1, 0, 1};
  LoadUiScene(game, [&](testing::UiScene& ui) {
    AddBox(*ui.root, {0, 0}, {400, 400}, blue);  // order 0, under everything
    AddStillParticle(*ui.root, {0, 0}, 40, red, 1, "white");
    AddStillParticle(*ui.root, {100, 0}, 20, yellow, 0, "");                // a plain square
    AddBox(*AddPanel(*ui.root, "Level1", 1), {-10, 25}, {10, 20}, yellow);  // order 1, under
    AddBox(*AddPanel(*ui.root, "Level2", 2), {15, 0}, {20, 40}, green);     // order 2, over
  });
  game.Step();
  keyhole::testing::TempDir dir;
  std::filesystem::path file = dir.path() / "particles.png";
  ASSERT_TRUE(game.engine().SaveScreenshot(file));
  std::optional<engine::Image> shot = engine::Image::Load(file);
  ASSERT_TRUE(shot);

  auto pixel = [&](glm::vec2 world) {
    glm::ivec2 p(Screen(world));
    return shot->at(p.x, shot->height() - 1 - p.y);
  };
  const engine::Rgba8 kBlue{0, 0, 255, 255}, kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255},
      kYellow{255, 255, 0, 255};
  EXPECT_EQ(pixel({-10, 0}), kRed);      // over the order-0 background
  EXPECT_EQ(pixel({-10, 17}), kRed);     // over the widget of its own order
  EXPECT_EQ(pixel({-10, 30}), kYellow);  // that widget beyond the particle
  EXPECT_EQ(pixel({10, 0}), kGreen);     // under the higher panel
  EXPECT_EQ(pixel({100, 0}), kYellow);   // the plain square
  EXPECT_EQ(pixel({60, 0}), kBlue);
}

}  // namespace
}  // namespace keyhole::toolkit
