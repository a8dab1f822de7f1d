// The toolkit's draw lists: widgets join and leave as they turn on and off, keep their hierarchy
// order through that, follow the tree, panels and depths, and are sorted again only when an
// order changed; an idle frame is not drawn again; a widget that repeats its last draw shows
// every change of what it is drawn from in the next frame.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/reflect.h"
#include "engine/draw_list.h"
#include "engine/image.h"
#include "engine/image_codecs.h"
#include "tests/support/harness.h"
#include "tests/toolkit/ui_test_scene.h"
#include "toolkit/renderer.h"
#include "toolkit/texture.h"
#include "toolkit/tween.h"

namespace keyhole::toolkit {
namespace {

using testing::LoadUiScene;
using testing::Screen;

constexpr engine::Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

Sprite* AddSquare(engine::Node& parent, const std::string& name, engine::Color color,
                  glm::vec2 at = {0, 0}) {
  engine::Node* node = parent.CreateChild(name);
  node->transform().SetLocalPosition({at, 0.0f});
  auto* sprite = node->AddComponent<Sprite>();
  sprite->SetSpriteName("white");
  sprite->SetSize(100, 100);
  sprite->SetColor(color);
  return sprite;
}

std::string Order() {
  std::string out;
  for (Widget* widget : CollectDrawList(*engine::Camera::main()))
    out += widget->node().name();
  return out;
}

engine::Rgba8 Centre(engine::Engine& engine) {
  glm::vec2 at = Screen({0, 0});
  return engine.canvas().PixelAt(static_cast<int>(at.x), static_cast<int>(at.y));
}

TEST(DrawLists, WidgetsKeepTheirHierarchyPlaceThroughHidingAndFollowTheTree) {
  keyhole::testing::TestGame game;
  engine::Engine& engine = game.engine();
  Sprite *a = nullptr, *b = nullptr, *c = nullptr;
  LoadUiScene(game, [&](testing::UiScene& ui) {
    a = AddSquare(*ui.cameraNode, "A", {1, 0, 0, 1});
    b = AddSquare(*ui.cameraNode, "B", {0, 1, 0, 1});
    c = AddSquare(*ui.cameraNode, "C", {0, 0, 1, 1});
  });
  EXPECT_EQ(Order(), "ABC");
  EXPECT_EQ(Centre(engine), kBlue);

  // Shown again, a widget goes back to its place in the hierarchy, not to the end.
  a->SetEnabled(false);
  game.Step();
  EXPECT_EQ(Order(), "BC");
  a->SetEnabled(true);
  b->node().SetActive(false);
  game.Step();
  b->node().SetActive(true);
  game.Step();
  EXPECT_EQ(Order(), "ABC");
  c->SetEnabled(false);
  game.Step();
  EXPECT_EQ(Centre(engine), kGreen);
  c->SetEnabled(true);

  // Moved in the tree, it is drawn where it now is.
  a->node().SetParent(&c->node());
  game.Step();
  EXPECT_EQ(Order(), "BCA");
  EXPECT_EQ(Centre(engine), kRed);

  // Idle frames neither sort nor draw; a depth changed in place re-sorts once and shows.
  const int64_t sorts = DrawListSorts();
  const int64_t shown = engine.presentedFrames();
  game.Step(3);
  EXPECT_EQ(DrawListSorts(), sorts);
  EXPECT_EQ(engine.presentedFrames(), shown);
  b->depth = 5;
  game.Step(3);
  EXPECT_EQ(DrawListSorts(), sorts + 1);
  EXPECT_EQ(engine.presentedFrames(), shown + 1);
  EXPECT_EQ(Order(), "CAB");
  EXPECT_EQ(Centre(engine), kGreen);
}

// Frames that are not drawn (the level tools run so) still drop the places of widgets that
// left: a widget turned on and off again and again must not grow the list.
TEST(DrawLists, UndrawnFramesDropTheWidgetsThatLeft) {
  keyhole::testing::TestGameOptions options;
  options.renderFrames = false;
  keyhole::testing::TestGame game(options);
  Sprite* a = nullptr;
  LoadUiScene(game, [&](testing::UiScene& ui) {
    a = AddSquare(*ui.cameraNode, "A", {1, 0, 0, 1});
    AddSquare(*ui.cameraNode, "B", {0, 1, 0, 1});
  });
  const size_t settled = DrawListLength();
  for (int i = 0; i < 200; ++i) {
    a->SetEnabled(false);
    a->SetEnabled(true);
    game.Step();
  }
  EXPECT_LE(DrawListLength(), settled + 1);
  EXPECT_EQ(Order(), "AB");
  // Nor with no frame at all between the changes (a level state's restores follow each other
  // so): the holes are dropped once they are most of the list, and the order holds.
  for (int i = 0; i < 1000; ++i) {
    a->SetEnabled(false);
    a->SetEnabled(true);
  }
  EXPECT_LE(DrawListLength(), 2 * settled + 70);
  game.Step();
  EXPECT_LE(DrawListLength(), settled + 1);
  EXPECT_EQ(Order(), "AB");
}

// The drawing loop looks at the anchors as it goes: one set in place after idle frames, or
// dropped, or whose panel is switched off, is followed from the next frame on.
TEST(DrawLists, AnchorsSetOrDroppedInPlaceAreFollowedTheNextFrame) {
  keyhole::testing::TestGame game;
  Sprite *target = nullptr, *follower = nullptr;
  Panel* panel = nullptr;
  LoadUiScene(game, [&](testing::UiScene& ui) {
    target = AddSquare(*ui.cameraNode, "T", {1, 0, 0, 1}, {-200, 0});
    engine::Node* side = testing::AddPanel(*ui.cameraNode, "Side", 1);
    panel = side->GetComponent<Panel>();
    follower = AddSquare(*side->CreateChild("Holder"), "F", {0, 1, 0, 1}, {200, 0});
  });
  game.Step(3);
  auto left = [&] { return follower->worldCorners()[0].x; };
  EXPECT_FLOAT_EQ(left(), 150.0f);
  follower->anchorLeft.Set(&target->node(), 0.0f, 0);
  follower->anchorRight.Set(&target->node(), 1.0f, 0);
  game.Step();
  EXPECT_FLOAT_EQ(left(), -250.0f);
  panel->SetEnabled(false);  // a widget of a switched-off panel is not placed
  target->node().transform().SetLocalPosition({-100, 0, 0});
  game.Step();
  EXPECT_FLOAT_EQ(left(), -250.0f);
  panel->SetEnabled(true);
  game.Step();
  EXPECT_FLOAT_EQ(left(), -150.0f);
  follower->anchorLeft = {};
  follower->anchorRight = {};
  target->node().transform().SetLocalPosition({0, 0, 0});
  game.Step();
  EXPECT_FLOAT_EQ(left(), -150.0f);
}

TEST(DrawLists, APanelWakingOrEndingRegroupsTheWidgetsBeneathIt) {
  keyhole::testing::TestGame game;
  engine::Engine& engine = game.engine();
  engine::Node* group = nullptr;
  LoadUiScene(game, [&](testing::UiScene& ui) {
    group = ui.cameraNode->CreateChild("Group");
    AddSquare(*group, "R", {1, 0, 0, 1});
    AddSquare(*testing::AddPanel(*ui.cameraNode, "Front", 1), "G", {0, 1, 0, 1});
  });
  EXPECT_EQ(Centre(engine), kGreen);

  auto* panel = group->AddComponent<Panel>();
  panel->sortingOrder = 2;
  game.Step();
  EXPECT_EQ(Order(), "GR");
  EXPECT_EQ(Centre(engine), kRed);
  panel->sortingOrder = 0;
  game.Step();
  EXPECT_EQ(Centre(engine), kGreen);
  panel->sortingOrder = 3;
  panel->SetEnabled(false);  // a disabled panel draws none of its widgets
  game.Step();
  EXPECT_EQ(Order(), "G");
  panel->SetEnabled(true);
  game.Step();
  EXPECT_EQ(Centre(engine), kRed);

  engine::Destroy(panel);
  game.Step(2);
  EXPECT_EQ(Order(), "RG");
  EXPECT_EQ(Centre(engine), kGreen);
}

// Sets a field as content and tools do, through the type's reflected description.
template <class V>
void SetReflected(engine::Component& component, const char* name, const V& value) {
  const engine::content::TypeInfo* type = engine::content::TypeOf(component);
  ASSERT_NE(type, nullptr);
  const engine::content::TypeInfo::FlatField* field = type->FindField(name);
  ASSERT_NE(field, nullptr) << name;
  field->field->set(field->Owner(type->fromObject(&component)), &value);
}

std::shared_ptr<engine::Image> Checker(engine::Rgba8 a, engine::Rgba8 b) {
  auto image = std::make_shared<engine::Image>(4, 4);
  for (int row = 0; row < 4; ++row) {
    for (int x = 0; x < 4; ++x)
      image->at(x, row) = (x + row) % 2 ? a : b;
  }
  return image;
}

// What the frame must show: every visible widget drawn anew, in drawing order, into a canvas of
// its own (nothing repeated from an earlier frame).
engine::Canvas DrawnAnew(engine::Engine& engine) {
  engine::Camera& camera = *engine::Camera::main();
  engine::DrawList list;
  list.Begin(engine.canvas().width(), engine.canvas().height(), engine.clearColor);
  for (Widget* widget : CollectDrawList(camera)) {
    const Panel* panel = widget->panel();
    widget->OnDraw(DrawContext{list, camera, panel ? panel->alpha : 1.0f});
  }
  engine::Canvas canvas;
  canvas.Draw(list);
  return canvas;
}

bool SamePixels(const engine::Image& a, const engine::Image& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::memcmp(a.data(), b.data(), sizeof(engine::Rgba8) * a.width() * a.height()) == 0;
}

// Sprites and textures repeat their last frame's draw while nothing it was made from changed.
// Each way of changing what they draw (every setter, the animation and tween channels, the
// reflected fields that content and tools write, the node, its parent, the camera, the panel, a
// layer, the pixels of a held image) must show in the next frame exactly as a fresh drawing of
// every widget shows it.
TEST(DrawLists, RepeatedDrawsShowEveryChangeOfWhatTheyAreDrawnFrom) {
  keyhole::testing::TestGame game;
  engine::Engine& engine = game.engine();
  engine::Node* group = nullptr;
  Sprite* sprite = nullptr;
  Texture* texture = nullptr;
  Panel* panel = nullptr;
  const std::shared_ptr<engine::Image> held = Checker(kRed, kGreen);
  LoadUiScene(game, [&](testing::UiScene& ui) {
    // Beside the camera, not beneath it, so that the camera's moves show.
    group = testing::AddPanel(*ui.root, "Group", 1);
    panel = group->GetComponent<Panel>();
    sprite = AddSquare(*group, "S", {1, 1, 1, 1}, {-150, 0});
    sprite->SetBorders(30, 30, 30, 30);  // shown once sliced
    engine::Node* node = group->CreateChild("T");
    node->transform().SetLocalPosition({150, 0, 0});
    texture = node->AddComponent<Texture>();
    texture->SetImage(Checker(kBlue, kGreen));
    texture->SetSize(80, 80);
  });
  engine::Camera& camera = *engine::Camera::main();
  const std::string bytes = engine::EncodePng(*Checker(kGreen, kBlue));
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"SetColor",
       [&] {
         sprite->SetColor({0, 0, 1, 1});
       }},
      {"SetAlpha", [&] { sprite->SetAlpha(0.5f); }},
      {"SetAnimatedAlpha", [&] { sprite->SetAnimatedAlpha(0.8f); }},
      {"SetPivot", [&] { sprite->SetPivot(Pivot::BottomLeft); }},
      {"SetSize", [&] { sprite->SetSize(60, 40); }},
      {"SetWidth", [&] { sprite->SetWidth(90); }},
      {"SetHeight", [&] { sprite->SetHeight(70); }},
      {"SetSpriteName", [&] { sprite->SetSpriteName("key"); }},
      {"SetAnimatedSprite", [&] { sprite->SetAnimatedSprite("panel_frame"); }},
      {"SetMode", [&] { sprite->SetMode(Sprite::Mode::NineSlice); }},
      {"SetBorders", [&] { sprite->SetBorders(10, 12, 14, 16); }},
      {"SetMode back", [&] { sprite->SetMode(Sprite::Mode::Whole); }},
      {"reflected color",
       [&] {
         SetReflected(*sprite, "color", engine::Color{1, 0, 0, 1});
       }},
      {"reflected pivot", [&] { SetReflected(*sprite, "pivot", Pivot::TopRight); }},
      {"reflected width", [&] { SetReflected(*sprite, "width", 120); }},
      {"reflected height", [&] { SetReflected(*sprite, "height", 30); }},
      {"reflected spriteName", [&] { SetReflected(*sprite, "spriteName", std::string("key")); }},
      {"reflected mode", [&] { SetReflected(*sprite, "mode", Sprite::Mode::NineSlice); }},
      {"reflected borderLeft", [&] { SetReflected(*sprite, "borderLeft", 40); }},
      {"reflected borderTop", [&] { SetReflected(*sprite, "borderTop", 50); }},
      {"tween",
       [&] {
         TintTo(*sprite, {0, 1, 0, 1}, 0.0f);
       }},
      {"anchored", [&] { sprite->SetAnchor(&texture->node(), -20, -20, 20, 20); }},
      {"unanchored",
       [&] {
         sprite->anchorLeft = sprite->anchorRight = sprite->anchorBottom = sprite->anchorTop = {};
         sprite->transform().SetLocalPosition({-200, 50, 0});
       }},
      {"node moved",
       [&] {
         sprite->transform().Translate({10, 0, 0});
       }},
      {"node turned",
       [&] {
         sprite->transform().SetLocalEulerAngles({0, 0, 30});
       }},
      {"parent scaled",
       [&] {
         group->transform().SetLocalScale({1.5f, 1.5f, 1});
       }},
      {"camera moved",
       [&] {
         camera.transform().Translate({25, 0, 0});
       }},
      {"panel alpha", [&] { panel->alpha = 0.5f; }},
      {"layer hidden",
       [&] {
         sprite->node().SetLayer(3);
         camera.cullingMask = ~(1u << 3);
       }},
      {"layer shown", [&] { camera.cullingMask = engine::kAllLayers; }},
      {"SetImage", [&] { texture->SetImage(held); }},
      {"held image written", [&] { held->at(0, 0) = kBlue; }},
      {"LoadImageBytes", [&] { texture->LoadImageBytes(bytes.data(), bytes.size()); }},
      {"texture colour",
       [&] {
         texture->SetColor({1, 1, 1, 0.3f});
       }},
  };
  game.Step(2);
  for (const Case& c : cases) {
    const engine::Image before = engine.canvas().image();
    c.change();
    game.Step(2);  // the tween applies in the frame after it starts
    const engine::Canvas expected = DrawnAnew(engine);
    EXPECT_FALSE(SamePixels(expected.image(), before)) << c.what << " changes nothing";
    EXPECT_TRUE(SamePixels(engine.canvas().image(), expected.image())) << c.what;
  }
}

}  // namespace
}  // namespace keyhole::toolkit
