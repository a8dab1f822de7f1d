// MoveHelper: flies its node in a straight line, at constant speed, to a world position.
//
//   mover->StartMoveAnimation(from, to, 0.5f, [this] { Landed(); });
//
// The node is not moved until the next frame; each frame puts it at the frame's point of the
// line (an axis without a way to go never moves), and on the frame in which the time runs out it
// lands exactly on the target (the finishing action runs first, then the final position is
// applied). A flight time that is not a positive finite number lands on the next frame. Starting
// a flight while one runs replaces it (the old finishing action is dropped); Cancel stops it
// without running the action.
//
// The engine's flying movers advance in one pass per frame (a routine of the engine's flight
// list, running only while something flies), in the order their flights started: an idle mover
// costs nothing per frame, and a flying one little more than the write of its position.
#pragma once

#include <cstddef>
#include <functional>

#include <glm/vec3.hpp>

#include "engine/component.h"
#include "engine/content/reflected.h"

namespace keyhole {

class MoveHelper final : public engine::Component {
 public:
  ~MoveHelper() override;

  void StartMoveAnimation(glm::vec3 from, glm::vec3 to, float time,
                          std::function<void()> actionAfterMoving);
  // Stops a running flight where it is; the finishing action does not run.
  void Cancel();
  bool IsFlying() const { return isAnimation; }
  glm::vec3 Target() const { return finishPosition; }

  void OnDestroy() override { Cancel(); }
  const char* TypeName() const override { return "MoveHelper"; }

  // The engine's list of flying movers (move_helper.cpp).
  class Flights;

 private:
  KEYHOLE_REFLECTED(MoveHelper);
  friend class Flights;

  glm::vec3 startPosition{0.0f};
  glm::vec3 finishPosition{0.0f};
  float timeInterval = 0.0f;
  bool isAnimation = false;
  std::function<void()> resultAction;
  // The list this mover flies in, and its place there, while it flies. The list keeps what each
  // frame of a flight reads (the start, the speed, the time), packed side by side for all.
  Flights* flights_ = nullptr;
  size_t slot_ = 0;
};

}  // namespace keyhole
