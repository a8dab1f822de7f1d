#include <gtest/gtest.h>

#include "engine/camera.h"
#include "engine/engine.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using testing::TestGame;
using testing::TestGameOptions;

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest()
      : game_(TestGameOptions{
            .width = 800, .height = 600, .renderFrames = false, .installPlugins = false}) {}

  BoxCollider* Box(const char* name, glm::vec3 position, glm::vec3 size, int layer = 0) {
    Node* node = game_.scene().CreateNode(name);
    node->SetLayer(layer);
    node->transform().SetLocalPosition(position);
    auto* box = node->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
  }
  Physics& physics() { return game_.engine().physics(); }
  static Ray Down(float x, float y) { return {{x, y, -100}, {0, 0, 1}}; }

  TestGame game_;
};

TEST_F(PhysicsTest, RaycastFindsNearestAndRaycastAllSortsByDistance) {
  Box("Far", {0, 0, 10}, {20, 20, 1});
  Box("Near", {0, 0, 0}, {20, 20, 1});
  Box("Elsewhere", {100, 0, 0}, {20, 20, 1});

  auto hit = physics().Raycast(Down(5, 5));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node->name(), "Near");
  EXPECT_NEAR(hit->distance, 99.5f, 1e-3f);

  auto all = physics().RaycastAll(Down(5, 5));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].node->name(), "Near");
  EXPECT_EQ(all[1].node->name(), "Far");
  EXPECT_FALSE(physics().Raycast(Down(50, 50)));
  EXPECT_FALSE(physics().Raycast(Down(5, 5), 50.0f));  // beyond the maximum distance
}

TEST_F(PhysicsTest, MasksDisabledCollidersAndInactiveNodesArePassedOver) {
  Box("Masked", {0, 0, 0}, {20, 20, 1}, 8);
  BoxCollider* disabled = Box("Disabled", {0, 0, 1}, {20, 20, 1});
  BoxCollider* inactive = Box("Inactive", {0, 0, 2}, {20, 20, 1});
  Box("Hit", {0, 0, 3}, {20, 20, 1});
  disabled->SetEnabled(false);
  inactive->node().SetActive(false);

  uint32_t withoutLayer8 = kAllLayers & ~(1u << 8);
  auto hit = physics().Raycast(Down(0, 0), 1e9f, withoutLayer8);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node->name(), "Hit");
  EXPECT_EQ(physics().Raycast(Down(0, 0))->node->name(), "Masked");

  inactive->node().SetActive(true);
  EXPECT_EQ(physics().Raycast(Down(0, 0), 1e9f, withoutLayer8)->node->name(), "Inactive");
}

TEST_F(PhysicsTest, RotatedAndScaledBoxesAreHitInTheirOwnSpace) {
  BoxCollider* box = Box("Bar", {0, 0, 0}, {100, 10, 1});
  EXPECT_TRUE(physics().Raycast(Down(40, 0)));
  EXPECT_FALSE(physics().Raycast(Down(0, 40)));
  box->transform().SetLocalEulerAngles({0, 0, 90});
  EXPECT_FALSE(physics().Raycast(Down(40, 0)));
  EXPECT_TRUE(physics().Raycast(Down(0, 40)));
  box->transform().SetLocalScale({0.5f, 1, 1});  // local x is now world y
  EXPECT_FALSE(physics().Raycast(Down(0, 40)));
  EXPECT_TRUE(physics().Raycast(Down(0, 20)));
}

TEST_F(PhysicsTest, LayerNames) {
  Layers& layers = physics().layers();
  EXPECT_EQ(layers.NameToLayer("UI"), 5);
  EXPECT_EQ(layers.NameToLayer("InverseTouch"), -1);
  layers.SetName(9, "InverseTouch");
  EXPECT_EQ(layers.NameToLayer("InverseTouch"), 9);
  EXPECT_EQ(layers.LayerToName(9), "InverseTouch");
  EXPECT_EQ(layers.GetMask({"UI", "InverseTouch", "Unknown"}), (1u << 5) | (1u << 9));
}

TEST_F(PhysicsTest, CameraMapsScreenPointsToWorldAndRays) {
  Node* cameraNode = game_.scene().CreateNode("Camera");
  cameraNode->transform().SetLocalPosition({50, 20, 0});
  auto* camera = cameraNode->AddComponent<Camera>();
  camera->orthographicSize = 300;  // one world unit per pixel on a 600-pixel-high screen
  EXPECT_EQ(Camera::main(), camera);

  glm::vec3 centre = camera->ScreenToWorldPoint({400, 300, 0});
  EXPECT_NEAR(centre.x, 50, 1e-3f);
  EXPECT_NEAR(centre.y, 20, 1e-3f);
  glm::vec3 corner = camera->ScreenToWorldPoint({0, 0, 0});
  EXPECT_NEAR(corner.x, 50 - 400, 1e-3f);
  EXPECT_NEAR(corner.y, 20 - 300, 1e-3f);
  glm::vec3 back = camera->WorldToScreenPoint(corner);
  EXPECT_NEAR(back.x, 0, 1e-3f);
  EXPECT_NEAR(back.y, 0, 1e-3f);

  Box("Target", {150, 70, 0}, {10, 10, 1});
  auto hit = physics().Raycast(camera->ScreenPointToRay({500, 350}));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node->name(), "Target");
}

}  // namespace
}  // namespace keyhole::engine
