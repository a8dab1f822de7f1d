// Spring helpers and the spring-position tween.
//
// ApproachFraction and DampVelocity are frame-rate independent exponential forms: the same strength
// gives the same motion over the same time whatever the frame rate.
//   ApproachFraction(strength, dt)  the fraction of the remaining way covered in dt: 1 -
//   e^(-strength*dt) DampVelocity(v, s, dt)    decays a per-frame velocity v (at 60 frames a
//   second) by e^(-s*dt)
//                             and returns the distance covered meanwhile (its integral)
#pragma once

#include <glm/glm.hpp>

#include <functional>

#include "engine/component.h"
#include "engine/content/reflected.h"

namespace keyhole::engine {
class Node;
}

namespace keyhole::toolkit {

float ApproachFraction(float strength, float deltaTime);
float ApproachFraction(float from, float to, float strength, float deltaTime);
glm::vec2 ApproachFraction(glm::vec2 from, glm::vec2 to, float strength, float deltaTime);
glm::vec3 ApproachFraction(glm::vec3 from, glm::vec3 to, float strength, float deltaTime);

glm::vec2 DampVelocity(glm::vec2& velocity, float strength, float deltaTime);
glm::vec3 DampVelocity(glm::vec3& velocity, float strength, float deltaTime);

// Moves its node toward `target` with a spring each frame; disables itself on arrival (within
// 0.1 units, where it snaps to the target) and then calls onFinished.
class Spring final : public engine::Component {
 public:
  glm::vec3 target{0.0f};
  float strength = 10.0f;
  bool worldSpace = false;
  bool ignoreTimeScale = false;
  std::function<void()> onFinished;

  // Starts (or retargets) the spring on a node, adding the component when missing.
  static Spring* Begin(engine::Node& node, glm::vec3 position, float strength);

  void Update() override;
  KEYHOLE_REFLECTED(Spring);
  const char* TypeName() const override { return "Spring"; }
};

}  // namespace keyhole::toolkit
