// Easing curves start at 0 and end exactly at 1; tweens reach their end values after their
// delay and duration, call back once, can be cancelled or replaced, and stop with their node.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/harness.h"
#include "toolkit/sprite.h"
#include "toolkit/tween.h"

namespace keyhole::toolkit {
namespace {

using keyhole::testing::TestGame;

// Nothing ties this list to the Ease enum, so a curve added there goes untested until it is added
// here by hand.
const Ease kAllEases[] = {Ease::Linear,  Ease::QuadIn,    Ease::QuadOut,    Ease::QuadInOut,
                          Ease::CubicIn, Ease::CubicOut,  Ease::CubicInOut, Ease::BackIn,
                          Ease::BackOut, Ease::BackInOut, Ease::ElasticOut, Ease::BounceOut};

TEST(Easing, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
  for (Ease ease : kAllEases) {
    SCOPED_TRACE(static_cast<int>(ease));
    EXPECT_EQ(ApplyEase(ease, 0.0f), 0.0f);
    EXPECT_EQ(ApplyEase(ease, 1.0f), 1.0f);
    EXPECT_EQ(ApplyEase(ease, 1.5f), 1.0f);  // clamped
    // Continuous at the ends: no jump into the last or out of the first value.
    EXPECT_NEAR(ApplyEase(ease, 0.999f), 1.0f, 0.03f);
    // A tolerance of 0.03 over a step of 0.001 allows a slope of up to 30 times linear, so steep
    // starts pass and a jump fails.
    EXPECT_NEAR(ApplyEase(ease, 0.001f), 0.0f, 0.03f);
  }
  struct Case {
    Ease ease;
    float t, expected;
  };
  // Worked points of the curves: QuadOut at 0.5 is 1 - 0.5 * 0.5 = 0.75, QuadInOut at 0.25 is 2 *
  // 0.25 * 0.25 = 0.125, and BounceOut first touches 1 at 1 / 2.75, where 7.5625 * t * t is 1.
  const Case shapes[] = {
      {Ease::Linear, 0.25f, 0.25f},   {Ease::QuadIn, 0.5f, 0.25f},
      {Ease::QuadOut, 0.5f, 0.75f},   {Ease::QuadInOut, 0.25f, 0.125f},
      {Ease::CubicIn, 0.5f, 0.125f},  {Ease::CubicOut, 0.5f, 0.875f},
      {Ease::CubicInOut, 0.5f, 0.5f}, {Ease::BounceOut, 1.0f / 2.75f, 1.0f},
  };
  for (const Case& c : shapes)
    EXPECT_NEAR(ApplyEase(c.ease, c.t), c.expected, 1e-5f) << static_cast<int>(c.ease);
  EXPECT_LT(ApplyEase(Ease::BackIn, 0.3f), 0.0f);   // pulls back first
  EXPECT_GT(ApplyEase(Ease::BackOut, 0.7f), 1.0f);  // overshoots
  EXPECT_GT(ApplyEase(Ease::ElasticOut, 0.2f), 1.0f);
}

// Loads a scene with one bare node. The load runs the builder before it returns, so node is set
// when the constructor ends; the builder keeps this, so a Fixture has to stay where it was built.
struct Fixture {
  TestGame game;
  engine::Node* node = nullptr;
  Fixture() {
    game.engine().scenes().RegisterBuilder(
        "Tweens", [this](engine::Scene& scene) { node = scene.CreateNode("Mover"); });
    EXPECT_TRUE(game.engine().scenes().LoadSceneNow("Tweens"));
  }
};

TEST(Tweens, ReachTheirEndValuesAfterDelayAndDurationAndCallBackOnce) {
  Fixture f;
  f.node->transform().SetLocalEulerAngles({0, 0, 350});
  auto* sprite = f.node->AddComponent<Sprite>();
  sprite->SetColor({1, 1, 1, 1});
  int moved = 0, rotated = 0, faded = 0;
  TweenOptions move;
  move.ease = Ease::BackOut;
  move.delay = 0.25f;
  move.onFinished = [&] { ++moved; };
  TweenHandle moving = MoveTo(*f.node, {120, -40, 0}, 0.5f, move);
  TweenOptions turn;
  turn.onFinished = [&] { ++rotated; };
  RotateTo(*f.node, {0, 0, 20}, 0.5f, turn);  // the short way, through 0
  ScaleTo(*f.node, {2, 2, 1}, 0.5f);
  TweenOptions fade;
  fade.ease = Ease::Linear;
  fade.onFinished = [&] { ++faded; };
  FadeTo(*sprite, 0.0f, 1.0f, fade);

  f.game.StepSeconds(0.2);  // inside the delay: not moved yet
  EXPECT_EQ(f.node->transform().localPosition(), glm::vec3(0));
  float turned = f.node->transform().localEulerAngles().z;  // 350 to 20 the short way, via 0
  // The short way is 30 degrees, so a linear turn would be at 2 here, 40% through; the long way
  // would still be far above 20.
  EXPECT_GT(turned, 0.0f);
  EXPECT_LT(turned, 20.0f);
  f.game.StepSeconds(0.35);
  EXPECT_GT(f.node->transform().localPosition().x, 0.0f);
  EXPECT_TRUE(IsTweening(moving));
  f.game.StepSeconds(0.5);
  EXPECT_EQ(f.node->transform().localPosition(), glm::vec3(120, -40, 0));  // exact
  EXPECT_FLOAT_EQ(f.node->transform().localEulerAngles().z, 20.0f);
  EXPECT_EQ(f.node->transform().localScale(), glm::vec3(2, 2, 1));
  EXPECT_FALSE(IsTweening(moving));
  f.game.StepSeconds(1.0);
  EXPECT_EQ(sprite->color(), (engine::Color{1, 1, 1, 0}));
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(rotated, 1);
  EXPECT_EQ(faded, 1);
  // The test adds no Tweens component itself; starting a tween put it on the node.
  EXPECT_FALSE(f.node->GetComponent<Tweens>()->enabled());  // idle once empty
}

TEST(Tweens, RotateByTurnsWholeCirclesAndTintReachesTheColour) {
  Fixture f;
  auto* sprite = f.node->AddComponent<Sprite>();
  RotateBy(*f.node, {0, 0, 720}, 1.0f, {.ease = Ease::Linear});
  TintTo(*sprite, {1, 0, 0, 0.5f}, 1.0f);
  f.game.StepSeconds(0.25);
  // A quarter of 720 is 180; the whole turn ends where it began, so only a check on the way shows
  // that it turned.
  EXPECT_NEAR(f.node->transform().localEulerAngles().z, 180.0f, 4.0f);
  f.game.StepSeconds(1.0);
  EXPECT_NEAR(f.node->transform().localEulerAngles().z, 0.0f, 1e-3f);
  EXPECT_EQ(sprite->color(), (engine::Color{1, 0, 0, 0.5f}));
}

TEST(Tweens, CancelReplaceAndDestroyStopWithoutCallingBack) {
  Fixture f;
  int calls = 0;
  TweenOptions counted;
  // One counter serves the cancelled, the replaced, the chained and the orphaned move; only the
  // chained one may finish, so calls ends at 1.
  counted.onFinished = [&] { ++calls; };

  TweenHandle cancelled = MoveTo(*f.node, {100, 0, 0}, 0.5f, counted);
  f.game.StepSeconds(0.1);
  EXPECT_TRUE(CancelTween(cancelled));
  EXPECT_FALSE(CancelTween(cancelled));
  float where = f.node->transform().localPosition().x;
  f.game.StepSeconds(1.0);
  EXPECT_FLOAT_EQ(f.node->transform().localPosition().x, where);  // stays where it stopped

  MoveTo(*f.node, {100, 0, 0}, 0.5f, counted);
  TweenHandle replacing = MoveTo(*f.node, {-50, 0, 0}, 0.5f);  // same property: replaces
  f.game.StepSeconds(1.0);
  EXPECT_EQ(f.node->transform().localPosition(), glm::vec3(-50, 0, 0));
  EXPECT_FALSE(IsTweening(replacing));

  // A callback may chain the next tween of the same property.
  TweenOptions chain;
  chain.onFinished = [&] { MoveTo(*f.node, {0, 0, 0}, 0.2f, counted); };
  MoveTo(*f.node, {30, 0, 0}, 0.2f, chain);
  f.game.StepSeconds(1.0);
  // Ending at 0 and not 30 shows that the tween started inside the callback outlived the one that
  // had just finished.
  EXPECT_EQ(f.node->transform().localPosition(), glm::vec3(0, 0, 0));
  EXPECT_EQ(calls, 1);

  TweenHandle orphan = MoveTo(*f.node, {100, 0, 0}, 0.5f, counted);
  engine::Destroy(f.node);
  f.game.StepSeconds(1.0);
  EXPECT_FALSE(IsTweening(orphan));
  EXPECT_FALSE(CancelTween(orphan));
  EXPECT_EQ(calls, 1);
}

TEST(Tweens, AFadeOfADestroyedWidgetJustStops) {
  Fixture f;
  auto* sprite = f.node->AddComponent<Sprite>();
  int calls = 0;
  TweenOptions counted;
  counted.onFinished = [&] { ++calls; };
  TweenHandle fade = FadeTo(*sprite, 0.0f, 0.5f, counted);
  MoveTo(*f.node, {10, 0, 0}, 0.5f);
  // One frame lets both tweens start before the sprite goes; the node stays, so the move has
  // something left to act on.
  f.game.Step();
  engine::Destroy(sprite);
  f.game.StepSeconds(1.0);
  EXPECT_FALSE(IsTweening(fade));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(f.node->transform().localPosition(), glm::vec3(10, 0, 0));  // the rest goes on
}

}  // namespace
}  // namespace keyhole::toolkit
