// Screen layout: the root's scaling, anchors, kept aspect ratios, fitted colliders, labels.
#include <gtest/gtest.h>

#include "engine/image.h"
#include "tests/toolkit/ui_test_scene.h"
#include "toolkit/label.h"
#include "toolkit/texture.h"

namespace keyhole::toolkit {
namespace {

using keyhole::testing::TestGame;
using keyhole::testing::TestGameOptions;
using testing::LoadUiScene;
using testing::UiScene;

// Only the screen size is set here; the rest of the options keep their defaults.
TestGameOptions Screen(int width, int height) {
  TestGameOptions options;
  options.width = width;
  options.height = height;
  return options;
}

// One row of the table. The rows are brace-initialised, so the field order matters: manual,
// minimum and maximum go to the root's designHeight, minHeight and maxHeight.
struct ScalingCase {
  int width, height;
  Root::Scaling style;
  int manual, minimum, maximum;
  int expectedHeight;
};

TEST(RootScaling, DesignHeightFillsTheScreen) {
  // ScreenPixels takes the screen's own height, held between minimum and maximum: 600 stays 600,
  // 200 is raised to 320 and 2000 is cut to 1536. DesignHeight gives the manual height whatever
  // the screen, as in the 1080 pixel row that yields 640.
  const ScalingCase cases[] = {
      {1280, 720, Root::Scaling::DesignHeight, 720, 320, 1536, 720},
      {1024, 768, Root::Scaling::DesignHeight, 720, 320, 1536, 720},
      {1920, 1080, Root::Scaling::DesignHeight, 640, 640, 640, 640},
      {640, 1136, Root::Scaling::DesignHeightOnPhones, 1136, 320, 1536, 1136},
      {800, 600, Root::Scaling::ScreenPixels, 720, 320, 1536, 600},
      {640, 200, Root::Scaling::ScreenPixels, 720, 320, 1536, 320},
      {3000, 2000, Root::Scaling::ScreenPixels, 720, 320, 1536, 1536},
  };
  for (const ScalingCase& c : cases) {
    // Names the screen size in a failure, since all rows share the same expectations.
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TestGame game(Screen(c.width, c.height));
    engine::Node* full = nullptr;
    UiScene ui = LoadUiScene(game, [&](UiScene& scene) {
      auto* root = scene.root->GetComponent<Root>();
      root->scaling = c.style;
      root->designHeight = c.manual;
      root->minHeight = c.minimum;
      root->maxHeight = c.maximum;
      full = scene.cameraNode->CreateChild("Full");
      full->AddComponent<Sprite>()->SetAnchor(scene.root);
    });
    auto* root = ui.root->GetComponent<Root>();
    EXPECT_EQ(root->virtualHeight(), c.expectedHeight);
    // An orthographic size is half the height in view, hence the division by two.
    EXPECT_FLOAT_EQ(ui.camera->orthographicSize, c.expectedHeight / 2.0f);
    // The 640 x 200 row, for example, gives 320 / 200 = 1.6 units a pixel.
    EXPECT_FLOAT_EQ(root->unitsPerPixel(), float(c.expectedHeight) / float(c.height));
    // The design height spans the screen height exactly; the width follows the aspect.
    glm::vec3 top = ui.camera->WorldToScreenPoint({0, c.expectedHeight / 2.0f, 0});
    EXPECT_NEAR(top.y, c.height, 0.01);
    auto* sprite = full->GetComponent<Sprite>();
    EXPECT_EQ(sprite->height(), c.expectedHeight);
    // The exact width can be a fraction: 640 * 1920 / 1080 is 1137.78. Half a unit of tolerance
    // lets the sprite round to a whole number.
    EXPECT_NEAR(sprite->width(), float(c.expectedHeight) * c.width / c.height, 0.5f);
  }
}

TEST(Anchors, SidesFollowTheirTargetsWithOffsets) {
  TestGame game(Screen(1024, 768));  // 960 x 720 UI units
  engine::Node *framed = nullptr, *bar = nullptr, *button = nullptr, *tag = nullptr;
  LoadUiScene(game, [&](UiScene& scene) {
    framed = scene.cameraNode->CreateChild("Framed");
    // Offsets run left, bottom, right, top, and positive means right or up. From a root spanning
    // -480..480 by -360..360 the sides land at -470, -340, 450 and 320: a size of 920 x 660
    // centred on (-10, -10).
    framed->AddComponent<Sprite>()->SetAnchor(scene.root, 10, 20, -30, -40);

    // The bar covers x -200..200 and y -330..-270; the expected positions below are worked out
    // from these edges.
    bar = scene.cameraNode->CreateChild("Bar");
    bar->transform().SetLocalPosition({0, -300, 0});
    bar->AddComponent<Sprite>()->SetSize(400, 60);

    // A button standing 10 units above the bar, as tall as its picture (50).
    button = scene.cameraNode->CreateChild("Button");
    button->transform().SetLocalPosition({200, 0, 0});
    auto* b = button->AddComponent<Sprite>();
    b->SetSize(80, 30);
    // Both sides hang on fraction 0, the bar's bottom edge at -330, so they land at -320 and -270.
    // That replaces the height of 30 with 50 and puts the centre at -295.
    b->anchorBottom.Set(bar, 0.0f, 10);
    b->anchorTop.Set(bar, 0.0f, 60);

    // Only its left side follows the bar's right edge, under an offset parent.
    engine::Node* holder = scene.cameraNode->CreateChild("Holder");
    holder->transform().SetLocalPosition({100, 50, 0});
    tag = holder->CreateChild("Tag");
    auto* t = tag->AddComponent<Sprite>();
    t->SetSize(40, 20);
    t->SetPivot(Pivot::Left);
    // Fraction 1 is the bar's right edge at 200, plus 5. With a left pivot the position is the
    // left edge itself, so world 205 becomes local 105 under the holder at 100.
    t->anchorLeft.Set(bar, 1.0f, 5);
  });

  auto* f = framed->GetComponent<Sprite>();
  EXPECT_EQ(f->width(), 920);
  EXPECT_EQ(f->height(), 660);
  EXPECT_EQ(framed->transform().localPosition(), glm::vec3(-10, -10, 0));

  auto* b = button->GetComponent<Sprite>();
  EXPECT_EQ(b->height(), 50);
  EXPECT_EQ(b->width(), 80);  // sides without anchors keep their place
  EXPECT_EQ(button->transform().localPosition(), glm::vec3(200, -295, 0));

  auto* t = tag->GetComponent<Sprite>();
  EXPECT_EQ(t->width(), 40);
  EXPECT_EQ(tag->transform().localPosition(), glm::vec3(105, 0, 0));  // world x 205

  // A raised offset is applied by the next update, and a moved target is followed each frame.
  b->anchorTop.offset = 110;
  // Applies the offset without a frame: the top moves to -330 + 110 = -220 while the bottom stays
  // at -320.
  b->UpdateAnchors();
  EXPECT_EQ(b->height(), 100);
  // The bar's bottom edge is now -230, so the button spans -220..-120 around -170. The tag keeps
  // its x because the bar moved only vertically.
  bar->transform().SetLocalPosition({0, -200, 0});
  game.Step();
  EXPECT_EQ(button->transform().localPosition(), glm::vec3(200, -170, 0));
  EXPECT_EQ(tag->transform().position().x, 205.0f);
}

TEST(Widgets, KeptAspectRatioDerivesTheOtherSide) {
  TestGame game;
  engine::Node* node = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    node = ui.cameraNode->CreateChild("Picture");
    node->AddComponent<Texture>()->SetSize(300, 300);
  });
  auto* texture = node->GetComponent<Texture>();
  engine::Image picture(400, 200, {10, 20, 30, 255});
  texture->SetImage(std::make_shared<const engine::Image>(picture));
  texture->aspectRatio = float(picture.width()) / float(picture.height());
  EXPECT_EQ(texture->aspectRatio, 2.0f);

  texture->aspectLock = AspectLock::FromWidth;
  // The width leads, so the requested height of 301 gives way to 300 / 2 = 150.
  texture->SetSize(texture->width(), texture->height() + 1);
  EXPECT_EQ(texture->width(), 300);
  EXPECT_EQ(texture->height(), 150);
  texture->aspectLock = AspectLock::FromHeight;
  // Now the height leads: the requested 301 is dropped for 150 * 2 = 300.
  texture->SetSize(texture->width() + 1, texture->height());
  EXPECT_EQ(texture->width(), 300);
  texture->SetHeight(100);
  EXPECT_EQ(texture->width(), 200);

  // 12 is the length of the text in bytes. A failed decode returns false and leaves a log entry.
  EXPECT_FALSE(texture->LoadImageBytes("not an image", 12));
  EXPECT_TRUE(game.log().Contains("not an image"));
  EXPECT_EQ(texture->mainTexture()->width(), 400);  // the old picture stays
}

TEST(Widgets, ColliderFitsTheWidgetOrTheWidgetsBeneath) {
  TestGame game;
  engine::Node *own = nullptr, *group = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    own = ui.cameraNode->CreateChild("Own");
    auto* sprite = own->AddComponent<Sprite>();
    sprite->SetSize(120, 60);
    sprite->SetPivot(Pivot::BottomLeft);
    group = ui.cameraNode->CreateChild("Group");
    for (glm::vec3 at : {glm::vec3(-50, 0, 0), glm::vec3(50, 20, 0)}) {
      engine::Node* child = group->CreateChild("Part");
      child->transform().SetLocalPosition(at);
      child->AddComponent<Sprite>()->SetSize(20, 20);
    }
  });
  engine::BoxCollider* box = AddWidgetCollider(*own);
  // The pivot is the bottom left corner, so the box's centre lies half the size away from the
  // node.
  EXPECT_EQ(box->center(), glm::vec3(60, 30, 0));
  EXPECT_EQ(box->size(), glm::vec3(120, 60, 0));
  own->GetComponent<Sprite>()->SetSize(200, 60);
  EXPECT_EQ(AddWidgetCollider(*own), box);  // refitted, not doubled
  EXPECT_EQ(box->size().x, 200.0f);

  engine::BoxCollider* groupBox = AddWidgetCollider(*group);
  // The parts cover x -60..60 and y -10..30 together, which makes a 120 x 40 box centred on (0,
  // 10).
  EXPECT_EQ(groupBox->center(), glm::vec3(0, 10, 0));
  EXPECT_EQ(groupBox->size(), glm::vec3(120, 40, 0));
  // The camera node's parent was never given a collider in this test, and the update reports false
  // for it.
  EXPECT_FALSE(UpdateWidgetCollider(*own->parent()->parent()));
}

TEST(Labels, WrapAtTheWidthAndResizeToTheirText) {
  TestGame game;
  engine::Node *wrapped = nullptr, *free = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    wrapped = ui.cameraNode->CreateChild("Wrapped");
    auto* label = wrapped->AddComponent<Label>();
    label->text = "one two three four five six\nseven";
    label->SetSize(120, 200);
    free = ui.cameraNode->CreateChild("Free");
    auto* other = free->AddComponent<Label>();
    other->text = "Hello";
    other->fontSize = 40;
    other->fit = Label::TextFit::GrowBoth;
  });
  auto* label = wrapped->GetComponent<Label>();
  auto lines = label->lines();
  // The newline alone accounts for two lines; a third proves that the width of 120 wrapped the
  // text.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "seven");
  EXPECT_LE(label->printedSize().x, 120.0f);

  auto* other = free->GetComponent<Label>();
  // Lays the text out now, so the grown size can be read without stepping a frame.
  other->ProcessText();
  EXPECT_GT(other->width(), 60);
  EXPECT_EQ(other->height(), static_cast<int>(std::ceil(other->printedSize().y)));
  EXPECT_GE(other->height(), 40);
}

TEST(Widgets, SlicedSpritesKeepTheirBorders) {
  TestGame game;
  Sprite* sprite = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    // The frame art: a 256 pixel square with an 8 pixel brown outline around a cream fill.
    sprite = ui.cameraNode->CreateChild("Frame")->AddComponent<Sprite>();
    sprite->SetSpriteName("panel_frame");
    sprite->SetSize(600, 200);
  });
  // The reference stays valid across Step, so the later probes read the newly drawn frame.
  const engine::Canvas& canvas = game.engine().canvas();
  const engine::Rgba8 outline{0x8d, 0x6e, 0x63, 255};
  const engine::Rgba8 fill{0xf5, 0xec, 0xd7, 255};
  // The frame spans x 340..940 on screen; 14 pixels in lies the outline when stretched...
  EXPECT_EQ(canvas.PixelAt(340 + 14, 360), outline);
  sprite->SetMode(Sprite::Mode::NineSlice);
  // Stretched, the 8 pixel outline is 8 * 600 / 256 = 18.75 pixels wide and covers the probe at
  // 14. With 32 pixel borders kept at their own size it is 8 wide, so 14 falls in the fill and 6
  // still hits the outline.
  sprite->SetBorders(32, 32, 32, 32);
  game.Step();
  // ...and the fill once the borders keep their own width; the outline is still there.
  EXPECT_EQ(canvas.PixelAt(340 + 14, 360), fill);
  EXPECT_EQ(canvas.PixelAt(340 + 6, 360), outline);
  // The frame is 200 tall around the screen's middle row 360, so its bottom edge is at 260.
  EXPECT_EQ(canvas.PixelAt(640, 260 + 6), outline);
  EXPECT_EQ(canvas.PixelAt(640, 360), fill);
}

}  // namespace
}  // namespace keyhole::toolkit
