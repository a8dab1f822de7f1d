#include "game/inventory/move_helper.h"

#include <cmath>
#include <utility>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace keyhole {

KEYHOLE_COMPONENT(MoveHelper);

void MoveHelper::StartMoveAnimation(glm::vec3 from, glm::vec3 to, float time,
                                    std::function<void()> actionAfterMoving) {
  Cancel();
  startPosition = from;
  finishPosition = to;
  currentPosition = from;
  timeInterval = time;
  moveTime = time;
  resultAction = std::move(actionAfterMoving);
  isAnimation = true;
  flight_ = engine::routines().Start(Fly(this), this);
}

void MoveHelper::Cancel() {
  isAnimation = false;
  resultAction = nullptr;
  if (flight_ == 0) return;
  if (engine::Engine* running = engine::Engine::TryGet()) running->routines().Stop(flight_);
  flight_ = 0;
}

bool MoveHelper::Step(float dt) {
  bool usableTime = std::isfinite(timeInterval) && timeInterval > 0.0f;
  float left = usableTime ? moveTime - dt : 0.0f;
  moveTime = left;
  if (usableTime) {
    for (int axis = 0; axis < 3; ++axis) {
      if (currentPosition[axis] != finishPosition[axis]) {
        currentPosition[axis] += (finishPosition[axis] - startPosition[axis]) * dt / timeInterval;
      }
    }
  }
  if (left > 0.0f) {
    transform().SetPosition(currentPosition);
    return true;
  }
  isAnimation = false;
  currentPosition = finishPosition;
  glm::vec3 landing = finishPosition;
  // The action may start the next flight (packing moves a landed item on): it is taken out and
  // this routine forgotten first, so the new flight neither loses its action nor stops this
  // routine while it runs.
  std::function<void()> action = std::exchange(resultAction, nullptr);
  flight_ = 0;
  if (action) action();
  transform().SetPosition(landing);
  return false;
}

// Ends with its owner, so `self` is alive whenever it resumes. Its first pass is already on the
// frame after the start.
engine::Routine MoveHelper::Fly(MoveHelper* self) {
  while (self->Step(engine::time().deltaTime()))
    co_await engine::NextFrame{};
}

}  // namespace keyhole
