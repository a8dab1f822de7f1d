// Spring helpers are frame-rate independent; the spring-position tween arrives and stops.
#include <gtest/gtest.h>

#include "tests/support/harness.h"
#include "toolkit/spring.h"

namespace keyhole::toolkit {
namespace {

TEST(Springs, SameMotionAtAnyFrameRate) {
  for (float strength : {9.0f, 20.0f}) {
    SCOPED_TRACE(strength);
    // Interpolation: one step of 0.1 s covers what ten steps of 0.01 s cover.
    float oneStep = ApproachFraction(0.0f, 100.0f, strength, 0.1f);
    float manySteps = 0.0f;
    for (int i = 0; i < 10; ++i)
      manySteps = ApproachFraction(manySteps, 100.0f, strength, 0.01f);
    EXPECT_NEAR(oneStep, manySteps, 1e-3f);
    EXPECT_GT(oneStep, 0.0f);
    EXPECT_LT(oneStep, 100.0f);

    // Dampening: the same distance covered and the same velocity left.
    glm::vec3 v1(5.0f, -2.0f, 0.0f), v2 = v1;
    glm::vec3 covered1 = DampVelocity(v1, strength, 0.1f);
    glm::vec3 covered2(0.0f);
    for (int i = 0; i < 10; ++i)
      covered2 += DampVelocity(v2, strength, 0.01f);
    EXPECT_NEAR(covered1.x, covered2.x, 1e-3f);
    EXPECT_NEAR(v1.x, v2.x, 1e-4f);
    EXPECT_LT(std::abs(v1.x), 5.0f);
  }
  EXPECT_FLOAT_EQ(ApproachFraction(10.0f, 5.0f),
                  ApproachFraction(10.0f, 1.0f));  // long stalls are capped
}

TEST(Springs, SpringPositionArrivesThenStops) {
  keyhole::testing::TestGame game;
  engine::Node* node = nullptr;
  game.engine().scenes().RegisterBuilder(
      "Spring", [&](engine::Scene& scene) { node = scene.CreateNode("Mover"); });
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Spring"));
  int finished = 0;
  Spring* spring = Spring::Begin(*node, {100, 50, 0}, 10.0f);
  spring->onFinished = [&] { ++finished; };
  game.Step(5);
  glm::vec3 partway = node->transform().localPosition();
  EXPECT_GT(partway.x, 0.0f);
  EXPECT_LT(partway.x, 100.0f);
  game.StepSeconds(3.0);
  EXPECT_EQ(node->transform().localPosition(), glm::vec3(100, 50, 0));
  EXPECT_FALSE(spring->enabled());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(Spring::Begin(*node, {0, 0, 0}, 10.0f), spring);  // reused and restarted
  EXPECT_TRUE(spring->enabled());
}

}  // namespace
}  // namespace keyhole::toolkit
