// MoveHelper: flies its node in a straight line, at constant speed, to a world position.
//
//   mover->StartMoveAnimation(from, to, 0.5f, [this] { Landed(); });
//
// The node is not moved until the next frame; each frame adds the frame's share of the way to
// every axis that has not reached its target, and on the frame in which the time runs out the
// node lands exactly on the target (the finishing action runs first, then the final position is
// applied). A flight time that is not a positive finite number lands on the next frame. Starting
// a flight while one runs replaces it (the old finishing action is dropped); Cancel stops it
// without running the action. The flight is a routine of the mover, so an idle mover costs
// nothing per frame.
#pragma once

#include <functional>

#include <glm/vec3.hpp>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/routine.h"

namespace keyhole {

class MoveHelper final : public engine::Component {
 public:
  void StartMoveAnimation(glm::vec3 from, glm::vec3 to, float time,
                          std::function<void()> actionAfterMoving);
  // Stops a running flight where it is; the finishing action does not run.
  void Cancel();
  bool IsFlying() const { return isAnimation; }
  glm::vec3 Target() const { return finishPosition; }

  void OnDestroy() override { Cancel(); }
  const char* TypeName() const override { return "MoveHelper"; }

 private:
  KEYHOLE_REFLECTED(MoveHelper);
  static engine::Routine Fly(MoveHelper* self);
  // One frame of the flight; false once it has landed.
  bool Step(float dt);

  glm::vec3 startPosition{0.0f};
  glm::vec3 finishPosition{0.0f};
  glm::vec3 currentPosition{0.0f};
  float timeInterval = 0.0f;
  float moveTime = 0.0f;
  bool isAnimation = false;
  std::function<void()> resultAction;
  engine::RoutineId flight_ = 0;
};

}  // namespace keyhole
