// The toolkit's draw lists: widgets join and leave as they turn on and off, keep their hierarchy
// order through that, follow the tree, panels and depths, and are sorted again only when an
// order changed; an idle frame is not drawn again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image.h"
#include "tests/support/harness.h"
#include "tests/toolkit/ui_test_scene.h"
#include "toolkit/renderer.h"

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
  sprite->spriteName = "white";
  sprite->SetSize(100, 100);
  sprite->color = color;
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

}  // namespace
}  // namespace keyhole::toolkit
