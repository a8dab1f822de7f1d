/*
 * Casts rays at box colliders and checks which are hit, in what order and at what distance. Most
 * tests build a scene through the fixture's Box() and query the engine's Physics with rays along
 * +Z. The randomised test compares the collider grid with a plain scan of the scene after each
 * round of changes. The remaining tests cover two engines with separate collider worlds, layer
 * names and masks, and the camera's mapping between screen and world.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using testing::TestGame;
using testing::TestGameOptions;

class PhysicsTest : public ::testing::Test {
 protected:
  // The camera test depends on this screen size: its centre is pixel (400, 300).
  PhysicsTest()
      : game_(TestGameOptions{
            .width = 800, .height = 600, .renderFrames = false, .installPlugins = false}) {}

  // Boxes are centred on `position`, so a box at z 0 with depth 1 has its front face at z -0.5.
  // The node belongs to the game's scene; the returned collider is valid as long as that node is.
  BoxCollider* Box(const char* name, glm::vec3 position, glm::vec3 size, int layer = 0) {
    Node* node = game_.scene().CreateNode(name);
    node->SetLayer(layer);
    node->transform().SetLocalPosition(position);
    auto* box = node->AddComponent<BoxCollider>();
    box->SetSize(size);
    return box;
  }
  Physics& physics() { return game_.engine().physics(); }
  // Starts at z -100 and looks along +Z, so of two boxes the one with the smaller z is nearer.
  static Ray Down(float x, float y) { return {{x, y, -100}, {0, 0, 1}}; }

  TestGame game_;
};

TEST_F(PhysicsTest, RaycastFindsNearestAndRaycastAllSortsByDistance) {
  // The far box is created first, so creation order alone would give the wrong answer.
  Box("Far", {0, 0, 10}, {20, 20, 1});
  Box("Near", {0, 0, 0}, {20, 20, 1});
  Box("Elsewhere", {100, 0, 0}, {20, 20, 1});

  auto hit = physics().Raycast(Down(5, 5));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node->name(), "Near");
  // From z -100 to the front face at -0.5.
  EXPECT_NEAR(hit->distance, 99.5f, 1e-3f);

  auto all = physics().RaycastAll(Down(5, 5));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].node->name(), "Near");
  EXPECT_EQ(all[1].node->name(), "Far");
  // The boxes cover x from -10 to 10 and from 90 to 110, so x 50 meets none.
  EXPECT_FALSE(physics().Raycast(Down(50, 50)));
  EXPECT_FALSE(physics().Raycast(Down(5, 5), 50.0f));  // beyond the maximum distance
}

// Four boxes stand in a line at z 0 to 3. Each of the first three is nearer than "Hit" and is
// passed over for a different reason, so a filter that failed would change the name returned.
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
  // The default mask includes layer 8, so the front box is hit again.
  EXPECT_EQ(physics().Raycast(Down(0, 0))->node->name(), "Masked");

  // Once active again it lies at z 2, in front of "Hit" at z 3; the disabled box at z 1 is still
  // passed over.
  inactive->node().SetActive(true);
  EXPECT_EQ(physics().Raycast(Down(0, 0), 1e9f, withoutLayer8)->node->name(), "Inactive");
}

TEST_F(PhysicsTest, RotatedAndScaledBoxesAreHitInTheirOwnSpace) {
  // The bar covers x ±50 and y ±5. Turned by 90 degrees it covers x ±5 and y ±50, and halving its
  // local x then cuts y to ±25, so y 40 misses and y 20 hits.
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

// Every hit of a ray, nearest first, found by testing every enabled collider on an active node.
std::vector<BoxCollider*> BruteForce(Scene& scene, const Ray& ray, float reach, uint32_t mask) {
  std::vector<std::pair<float, BoxCollider*>> hits;
  // The false argument leaves out inactive nodes, and returning true keeps the visit going to the
  // end.
  scene.VisitNodes(false, [&](const Node& node) {
    for (const auto& component : node.components()) {
      auto* box = dynamic_cast<BoxCollider*>(component.get());
      if (!box || !box->activeAndEnabled() || !(mask & (1u << node.layer()))) continue;
      if (auto t = box->Intersect(ray, reach)) hits.emplace_back(*t, box);
    }
    return true;
  });
  // Sorted by distance alone; hits at equal distance keep the order of the visit.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<BoxCollider*> out;
  for (const auto& hit : hits)
    out.push_back(hit.second);
  return out;
}

// The collider grid against a test of every collider, through moves (small ones, far ones,
// a parent's), rotations, scales, resizes, layer changes, disabling and new colliders, with rays
// along Z and tilted ones.
TEST_F(PhysicsTest, GridAnswersAsEveryColliderWouldThroughChanges) {
  // A fixed seed repeats the same scene and rays on each run, so a failing ray number can be found
  // again.
  std::mt19937 random(7);
  auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  Node* group = game_.scene().CreateNode("Group");
  std::vector<BoxCollider*> boxes;
  auto add = [&](Node* parent) {
    Node* node = parent ? parent->CreateChild("Box") : game_.scene().CreateNode("Box");
    node->transform().SetLocalPosition({uniform(-500, 500), uniform(-300, 300), uniform(-5, 5)});
    auto* box = node->AddComponent<BoxCollider>();
    box->SetSize({uniform(2, 40), uniform(2, 40), 1});
    boxes.push_back(box);
  };
  // Every fourth box, 100 of the 400, is a child of the group, including boxes[0].
  for (int i = 0; i < 400; ++i)
    add(i % 4 == 0 ? group : nullptr);
  // At 5000 units wide it lies behind or among the others across the whole area the rays cover.
  // Every ray therefore hits at least this box until the group is made inactive.
  boxes[0]->SetSize({5000, 5000, 1});  // a backdrop larger than the grid's cells allow

  // Casts 300 rays and compares the grid's answers with BruteForce. One ray in three is tilted and
  // one in five leaves out layer 3. A failed ASSERT returns from this lambda only, so the later
  // stages still run.
  auto check = [&](const char* stage) {
    SCOPED_TRACE(stage);
    for (int i = 0; i < 300; ++i) {
      Ray ray{{uniform(-700, 700), uniform(-400, 400), -100}, {0, 0, 1}};
      if (i % 3 == 0) ray.direction = glm::normalize(glm::vec3(uniform(-1, 1), uniform(-1, 1), 4));
      uint32_t mask = i % 5 == 0 ? ~(1u << 3) : kAllLayers;
      std::vector<BoxCollider*> expected = BruteForce(game_.scene(), ray, 1000.0f, mask);
      std::vector<BoxCollider*> got;
      for (const RaycastHit& hit : physics().RaycastAll(ray, 1000.0f, mask))
        got.push_back(hit.collider);
      // Equal distances may come in any order: compare as sets, and the nearest by distance.
      auto sorted = [](std::vector<BoxCollider*> v) {
        std::sort(v.begin(), v.end());
        return v;
      };
      ASSERT_EQ(sorted(got), sorted(expected)) << "ray " << i;
      auto nearest = physics().Raycast(ray, 1000.0f, mask);
      ASSERT_EQ(nearest.has_value(), !expected.empty());
      if (nearest) {
        // Compares distances, not colliders, because two boxes at the same distance are equally
        // right answers.
        EXPECT_NEAR(nearest->distance, *expected.front()->Intersect(ray, 1000.0f), 1e-3f);
      }
    }
  };
  check("as built");
  glm::ivec2 cells = physics().gridCells();
  // With a single cell, the comparison would say nothing about how colliders are filed among
  // cells.
  EXPECT_GT(cells.x * cells.y, 1);

  for (int round = 0; round < 4; ++round) {
    // Takes boxes 1, 4, 7 and so on, leaving the backdrop and boxes[2] alone. Adding `round` gives
    // a box a different change each round: for i = 7, i / 3 is 2, so the four rounds apply cases
    // 2, 3, 4 and 5.
    for (size_t i = 1; i < boxes.size(); i += 3) {
      Transform& t = boxes[i]->transform();
      switch ((i / 3 + round) % 6) {
        case 0:
          t.Translate({uniform(-3, 3), uniform(-3, 3), 0});  // within its cells, mostly
          break;
        case 1:
          t.SetLocalPosition({uniform(-3000, 3000), uniform(-2000, 2000), 0});  // off the grid
          break;
        case 2:
          t.SetLocalEulerAngles({0, 0, uniform(0, 360)});
          break;
        case 3:
          t.SetLocalScale({uniform(0.2f, 3), uniform(0.2f, 3), 1});
          break;
        case 4:
          // Switches between layers 0 and 3, which matters for the rays whose mask leaves out
          // layer 3.
          boxes[i]->node().SetLayer(boxes[i]->node().layer() == 3 ? 0 : 3);
          break;
        case 5:
          boxes[i]->SetEnabled(!boxes[i]->enabled());
          break;
      }
    }
    // Moves 100 colliders without touching their own transforms, so the grid has to notice a
    // change in a parent.
    group->transform().Translate({uniform(-50, 50), uniform(-50, 50), 0});
    boxes[2]->SetCenter({uniform(-20, 20), 0, 0});
    check("after changes");
  }
  EXPECT_EQ(physics().gridCells(), cells);  // moves file colliders again, never rebuild

  for (int i = 0; i < 500; ++i)
    add(nullptr);  // more than double: the grid is sized anew
  check("after growth");
  // This also takes away the backdrop, a child of the group, so now a ray can miss everything and
  // Raycast has to return nothing.
  group->SetActive(false);
  check("with a group inactive");
}

// A collider belongs to the world of the engine it joined: changing it while another engine is
// current files it again there, and ending it leaves that world.
TEST(PhysicsWorlds, EachEnginesCollidersStayInItsWorld) {
  TestGameOptions options{.renderFrames = false, .installPlugins = false};
  TestGame a(options);
  BoxCollider* box = a.scene().CreateNode("InA")->AddComponent<BoxCollider>();
  box->SetSize({20, 20, 1});
  TestGame b(options);  // now the current engine
  b.scene().CreateNode("InB")->AddComponent<BoxCollider>()->SetSize({20, 20, 1});
  // One ray for the box's later position and one for the origin, where both boxes start in their
  // own worlds.
  Ray at100{{100, 0, -100}, {0, 0, 1}};
  Ray at0{{0, 0, -100}, {0, 0, 1}};
  EXPECT_EQ(a.engine().physics().Raycast(at0)->node->name(), "InA");

  box->transform().SetLocalPosition({100, 0, 0});  // b is current
  box->SetSize({30, 30, 1});
  EXPECT_EQ(a.engine().physics().Raycast(at100)->node->name(), "InA");
  // The box now covers x from 85 to 115, so an entry left behind at the origin would show up here.
  EXPECT_FALSE(a.engine().physics().Raycast(at0));
  EXPECT_FALSE(b.engine().physics().Raycast(at100));
  EXPECT_EQ(b.engine().physics().Raycast(at0)->node->name(), "InB");

  box->SetEnabled(false);
  // A disabled collider is no longer counted, and the other engine's count stays as it was.
  EXPECT_EQ(a.engine().physics().colliderCount(), 0u);
  EXPECT_EQ(b.engine().physics().colliderCount(), 1u);
}

TEST_F(PhysicsTest, LayerNames) {
  Layers& layers = physics().layers();
  EXPECT_EQ(layers.NameToLayer("UI"), 5);
  // A name without a layer reads as -1, so a caller must check it before using it as a shift.
  EXPECT_EQ(layers.NameToLayer("InverseTouch"), -1);
  layers.SetName(9, "InverseTouch");
  EXPECT_EQ(layers.NameToLayer("InverseTouch"), 9);
  EXPECT_EQ(layers.LayerToName(9), "InverseTouch");
  // The unknown name adds no bit: 32 for layer 5 plus 512 for layer 9.
  EXPECT_EQ(layers.GetMask({"UI", "InverseTouch", "Unknown"}), (1u << 5) | (1u << 9));
}

TEST_F(PhysicsTest, CameraMapsScreenPointsToWorldAndRays) {
  Node* cameraNode = game_.scene().CreateNode("Camera");
  cameraNode->transform().SetLocalPosition({50, 20, 0});
  auto* camera = cameraNode->AddComponent<Camera>();
  // The size is half the visible height: 300 units up and 300 down fill the 600 pixels. The
  // 800-pixel width then spans 400 units to each side.
  camera->orthographicSize = 300;  // one world unit per pixel on a 600-pixel-high screen
  EXPECT_EQ(Camera::main(), camera);

  glm::vec3 centre = camera->ScreenToWorldPoint({400, 300, 0});
  EXPECT_NEAR(centre.x, 50, 1e-3f);
  EXPECT_NEAR(centre.y, 20, 1e-3f);
  // Screen y grows upwards from the bottom left corner, so pixel (0, 0) is world (-350, -280).
  glm::vec3 corner = camera->ScreenToWorldPoint({0, 0, 0});
  EXPECT_NEAR(corner.x, 50 - 400, 1e-3f);
  EXPECT_NEAR(corner.y, 20 - 300, 1e-3f);
  glm::vec3 back = camera->WorldToScreenPoint(corner);
  EXPECT_NEAR(back.x, 0, 1e-3f);
  EXPECT_NEAR(back.y, 0, 1e-3f);

  Box("Target", {150, 70, 0}, {10, 10, 1});
  // Pixel (500, 350) is 100 right of and 50 above the centre, which is world (150, 70), the middle
  // of the target.
  auto hit = physics().Raycast(camera->ScreenPointToRay({500, 350}));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node->name(), "Target");
}

}  // namespace
}  // namespace keyhole::engine
