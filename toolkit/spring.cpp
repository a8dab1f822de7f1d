/*
 * Eases values toward a target and damps velocities with exponentials, so that splitting a time
 * span into more frames does not change the result. Spring builds on this: Begin sets up the
 * component on a node, Update moves the node a step per frame, and on arrival the spring switches
 * itself off and reports.
 */
#include "toolkit/spring.h"

#include <algorithm>
#include <cmath>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace keyhole::toolkit {
namespace {

// Steps longer than a second are taken as one second, so a stalled frame does not overshoot.
float ClampStep(float deltaTime) {
  return std::clamp(deltaTime, 0.0f, 1.0f);
}

template <class V>
V Dampen(V& velocity, float strength, float deltaTime) {
  float dt = ClampStep(deltaTime);
  // The formula below would divide by zero here. Without damping the velocity stays as it is: 2
  // per frame over half a second covers 60 units.
  if (strength <= 0.0f) return velocity * (dt * 60.0f);
  float decay = std::exp(-strength * dt);
  // Velocity is per frame at 60 frames a second; the integral of v*60*e^(-s t) over dt.
  V covered = velocity * (60.0f * (1.0f - decay) / strength);
  // Decayed only after the distance is taken, which needs the starting velocity. At velocity 1 and
  // strength 6 the whole glide approaches 10 units.
  velocity *= decay;
  return covered;
}

}  // namespace

float ApproachFraction(float strength, float deltaTime) {
  // Strength 10 over 0.1 seconds covers about 0.63 of the way; a negative strength counts as zero
  // and gives no movement.
  return 1.0f - std::exp(-std::max(0.0f, strength) * ClampStep(deltaTime));
}

float ApproachFraction(float from, float to, float strength, float deltaTime) {
  return from + (to - from) * ApproachFraction(strength, deltaTime);
}

glm::vec2 ApproachFraction(glm::vec2 from, glm::vec2 to, float strength, float deltaTime) {
  return from + (to - from) * ApproachFraction(strength, deltaTime);
}

glm::vec3 ApproachFraction(glm::vec3 from, glm::vec3 to, float strength, float deltaTime) {
  return from + (to - from) * ApproachFraction(strength, deltaTime);
}

glm::vec2 DampVelocity(glm::vec2& velocity, float strength, float deltaTime) {
  return Dampen(velocity, strength, deltaTime);
}

glm::vec3 DampVelocity(glm::vec3& velocity, float strength, float deltaTime) {
  return Dampen(velocity, strength, deltaTime);
}

Spring* Spring::Begin(engine::Node& node, glm::vec3 position, float strength) {
  // A spring already on the node is reused: its old callback is dropped uncalled, while worldSpace
  // and ignoreTimeScale keep their values. Set onFinished after this call, not before.
  auto* spring = node.GetComponent<Spring>();
  if (!spring) spring = node.AddComponent<Spring>();
  spring->target = position;
  spring->strength = strength;
  spring->onFinished = nullptr;
  spring->SetEnabled(true);
  return spring;
}

void Spring::Update() {
  engine::Time& time = engine::time();
  float dt = ignoreTimeScale ? time.unscaledDeltaTime() : time.deltaTime();
  engine::Transform& t = transform();
  glm::vec3 now = worldSpace ? t.position() : t.localPosition();
  glm::vec3 next = ApproachFraction(now, target, strength, dt);
  // The distance is squared, so 0.01 means 0.1 units. Easing only closes a fraction of the gap
  // each step, so this snap is what ends the motion.
  bool arrived = glm::dot(next - target, next - target) < 0.01f;
  if (arrived) next = target;
  if (worldSpace)
    t.SetPosition(next);
  else
    t.SetLocalPosition(next);
  if (arrived) {
    // Disabled before the callback runs, so a callback that enables the spring again is not
    // undone.
    SetEnabled(false);
    if (onFinished) onFinished();
  }
}

KEYHOLE_COMPONENT(Spring)
    .Field("target", &Spring::target)
    .Field("strength", &Spring::strength)
    .Field("worldSpace", &Spring::worldSpace)
    .Field("ignoreTimeScale", &Spring::ignoreTimeScale);

}  // namespace keyhole::toolkit
