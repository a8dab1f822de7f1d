/*
 * Checks how a node's local position, angles and scale combine with its parent's to give world
 * values, and how setting a world value is turned back into a local one. The nodes are made in a
 * headless game's scene, and the expected numbers follow from small rotations about Z. Positions
 * are compared within a tolerance, while most angles must match exactly.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using testing::TestGame;
using testing::TestGameOptions;

void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

TEST(Transform, EulerAnglesReadBackExactly) {
  struct Case {
    float set;
    float read;
  };
  // Angles read back in the range from 0 up to but not including 360: -90 becomes 270 and 720.5
  // becomes 0.5. The comparison is exact, so rounding errors from a trip through a matrix or
  // quaternion would fail here.
  const Case cases[] = {{270, 270},       {-90, 270}, {360, 0},  {720.5f, 0.5f},
                        {359.9f, 359.9f}, {90, 90},   {-360, 0}, {45, 45}};
  TestGame game(TestGameOptions{.renderFrames = false, .installPlugins = false});
  Node* node = game.scene().CreateNode("N");
  for (const Case& c : cases) {
    node->transform().SetLocalEulerAngles({0, 0, c.set});
    EXPECT_EQ(node->transform().localEulerAngles().z, c.read) << "set " << c.set;
    // The node has no parent, so its world angle equals its local one.
    EXPECT_EQ(node->transform().eulerAngles().z, c.read) << "set " << c.set;
  }
}

TEST(Transform, WorldAndLocalUnderRotatedScaledParent) {
  TestGame game(TestGameOptions{.renderFrames = false, .installPlugins = false});
  Node* parent = game.scene().CreateNode("Parent");
  parent->transform().SetLocalPosition({100, 50, 0});
  parent->transform().SetLocalEulerAngles({0, 0, 90});
  parent->transform().SetLocalScale({2, 2, 1});
  Node* child = parent->CreateChild("Child");
  child->transform().SetLocalPosition({10, 0, 0});
  child->transform().SetLocalEulerAngles({0, 0, 270});

  // Rotating (10, 0) by 90 degrees gives (0, 10); scaled by 2, then moved by the parent.
  ExpectNear(child->transform().position(), {100, 70, 0});
  EXPECT_EQ(child->transform().eulerAngles().z, 0.0f);  // 90 + 270 wraps exactly
  ExpectNear(child->transform().worldScale(), {2, 2, 1});

  // The world offset from the parent is (-20, 0). Undoing the 90 degree turn gives (0, 20), and
  // undoing the scale of 2 gives (0, 10).
  child->transform().SetPosition({80, 50, 0});
  ExpectNear(child->transform().localPosition(), {0, 10, 0});
  child->transform().SetEulerAngles({0, 0, 180});
  // World 180 less the parent's 90.
  EXPECT_EQ(child->transform().localEulerAngles().z, 90.0f);

  ExpectNear(
      parent->transform().InverseTransformPoint(parent->transform().TransformPoint({3, 4, 5})),
      {3, 4, 5});

  // Moving the parent moves the child's world position (cached matrices are refreshed).
  parent->transform().SetLocalPosition({0, 0, 0});
  // Local (0, 10) turned by 90 degrees is (-10, 0), and scaled by 2 is (-20, 0).
  ExpectNear(child->transform().position(), {-20, 0, 0});
}

TEST(Transform, ReparentingKeepsWorldPositionWhenAsked) {
  TestGame game(TestGameOptions{.renderFrames = false, .installPlugins = false});
  Node* a = game.scene().CreateNode("A");
  a->transform().SetLocalPosition({10, 0, 0});
  Node* b = game.scene().CreateNode("B");
  b->transform().SetLocalPosition({0, 20, 0});
  b->transform().SetLocalEulerAngles({0, 0, 30});
  Node* child = a->CreateChild("Child");
  child->transform().SetLocalPosition({1, 1, 0});

  // The world position is (10 + 1, 1) before and after. The parent is turned by 30 degrees, so the
  // local position and angle must change to keep it.
  child->SetParent(b, /*worldPositionStays=*/true);
  ExpectNear(child->transform().position(), {11, 1, 0});
  EXPECT_NEAR(child->transform().eulerAngles().z, 0.0f, 1e-3f);
  EXPECT_EQ(child->parent(), b);

  child->SetParent(nullptr);
  EXPECT_EQ(child->parent(), nullptr);
  // With no parent the child becomes a root beside A and B.
  EXPECT_EQ(game.scene().roots().size(), 3u);
  a->SetParent(a);  // refused, logged
  EXPECT_EQ(a->parent(), nullptr);
}

}  // namespace
}  // namespace keyhole::engine
