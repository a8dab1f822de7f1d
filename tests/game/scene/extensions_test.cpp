// The mechanics' helpers: the ray cast that skips one object, and collecting resettable pieces.
#include "game/scene/extensions.h"

#include <gtest/gtest.h>

#include "tests/game/scene/scene_fixture.h"

namespace keyhole::testing {
namespace {

class ExtensionsTest : public SceneTest {};

TEST_F(ExtensionsTest, RaycastSkipsTheIgnoredObjectAndKeepsTheNearestOther) {
  engine::Node* piece = AddWidgetNode("Piece", {0, 0, 0});
  engine::Node* near = AddWidgetNode("Near", {100, 0, 0});
  AddWidgetNode("Far", {200, 0, 0});
  engine::RaycastHit hit;
  EXPECT_TRUE(PhysicsExtentions::Raycast(&piece->transform(), {-100, 0, 0}, {1, 0, 0}, hit, 1000.0f,
                                         engine::kAllLayers));
  EXPECT_EQ(hit.node, near);

  // The only hit within reach is the skipped object itself: nothing, and the record is cleared.
  hit.node = near;
  EXPECT_FALSE(PhysicsExtentions::Raycast(&piece->transform(), {-100, 0, 0}, {1, 0, 0}, hit, 100.0f,
                                          engine::kAllLayers));
  EXPECT_EQ(hit.node, nullptr);
}

TEST_F(ExtensionsTest, ResettablesAreCollectedInOrderAndOnlyActiveBeneath) {
  GameplayObject* top = AddObject("Top");
  GameplayObject* child = AddObject("Child", {0, 0, 0}, &top->node());
  GameplayObject* hidden = AddObject("Hidden", {0, 0, 0}, &top->node());
  hidden->node().SetActive(false);

  EXPECT_EQ(CommonExtentions::GetIResettableComponents(*top), (std::vector<IResettable*>{top}));
  EXPECT_EQ(CommonExtentions::GetIResettableComponentsInChildren(*top),
            (std::vector<IResettable*>{top, child}));
  std::vector<std::any> list = {static_cast<IResettable*>(child), static_cast<IResettable*>(top)};
  EXPECT_EQ(CommonExtentions::ConvertToArray(list), (std::vector<IResettable*>{child, top}));
}

}  // namespace
}  // namespace keyhole::testing
