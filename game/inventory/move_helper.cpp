#include "game/inventory/move_helper.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/routine.h"
#include "engine/transform.h"

namespace keyhole {

KEYHOLE_COMPONENT(MoveHelper);

// The flying movers of one engine, in the order their flights started. One routine advances
// them all once per frame (a routine each would cost a resume, an owner look-up and a scattered
// coroutine frame per flight and frame); it ends when nothing flies and starts again with the
// next flight. A mover leaves by marking its entry, so the list never shifts under a running
// pass; the marks are swept at the end of the pass.
//
// The list keeps its own clock, the sum of the frame steps of its passes. A flight notes the
// clock when it starts, so it counts the steps of the passes after its start, and its place is a
// function of its time so far: nothing is written back per frame and nothing drifts.
class MoveHelper::Flights {
 public:
  Flights() = default;
  Flights(const Flights&) = delete;
  Flights& operator=(const Flights&) = delete;
  ~Flights() {
    for (const Entry& entry : entries_) {
      if (entry.mover) entry.mover->flights_ = nullptr;
    }
  }

  // `time` is a positive finite number, or 0 for a flight that lands on the next frame.
  void Add(MoveHelper* mover, glm::vec3 from, glm::vec3 to, float time) {
    mover->flights_ = this;
    mover->slot_ = entries_.size();
    const glm::vec3 velocity = time > 0.0f ? (to - from) / time : glm::vec3(0.0f);
    entries_.push_back({mover, &mover->transform(), from, velocity, clock_, time});
    if (!running_) {
      running_ = true;
      engine::routines().Start(Run(this));
    }
  }

  void Remove(MoveHelper* mover) {
    entries_[mover->slot_].mover = nullptr;
    mover->flights_ = nullptr;
    swept_ = false;
  }

 private:
  struct Entry {
    MoveHelper* mover;
    engine::Transform* transform;
    glm::vec3 start;
    glm::vec3 velocity;  // (finish - start) / flight time, per second
    double started;      // the list's clock at the start
    double time;         // the whole flight time
  };

  // Ends with the engine's routines, which end before the engine's state.
  static engine::Routine Run(Flights* self) {
    while (self->Pass(engine::time().deltaTime()))
      co_await engine::NextFrame{};
  }

  // One frame of every flight that started before this pass; false when nothing flies any more.
  bool Pass(float dt) {
    clock_ += dt;
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
      const Entry& entry = entries_[i];
      if (!entry.mover) continue;
      const double flown = clock_ - entry.started;
      if (flown >= entry.time) {
        Land(i);
        continue;
      }
      entry.transform->SetPosition(entry.start + entry.velocity * static_cast<float>(flown));
    }
    if (!swept_) Sweep();
    if (!entries_.empty()) return true;
    running_ = false;
    return false;
  }

  // The action may start the next flight of this mover (packing moves a landed item on) or of
  // others, or cancel flights: the mover is off the list before it runs, and the entry is read
  // before (the list may grow). The node is destroyed at the end of the frame at the earliest, so
  // its transform outlives the action.
  void Land(size_t index) {
    MoveHelper& mover = *entries_[index].mover;
    engine::Transform& transform = *entries_[index].transform;
    const glm::vec3 landing = mover.finishPosition;
    Remove(&mover);
    mover.isAnimation = false;
    if (std::function<void()> action = std::exchange(mover.resultAction, nullptr)) action();
    transform.SetPosition(landing);
  }

  void Sweep() {
    size_t kept = 0;
    for (const Entry& entry : entries_) {
      if (!entry.mover) continue;
      entry.mover->slot_ = kept;
      entries_[kept++] = entry;
    }
    entries_.resize(kept);
    swept_ = true;
  }

  std::vector<Entry> entries_;
  double clock_ = 0.0;
  bool swept_ = true;
  bool running_ = false;
};

MoveHelper::~MoveHelper() {
  Cancel();
}

void MoveHelper::StartMoveAnimation(glm::vec3 from, glm::vec3 to, float time,
                                    std::function<void()> actionAfterMoving) {
  Cancel();
  startPosition = from;
  finishPosition = to;
  timeInterval = time;
  resultAction = std::move(actionAfterMoving);
  isAnimation = true;
  // A time that is not a positive finite number lands on the next frame.
  const bool usable = std::isfinite(time) && time > 0.0f;
  engine::engine().State<Flights>().Add(this, from, to, usable ? time : 0.0f);
}

void MoveHelper::Cancel() {
  isAnimation = false;
  resultAction = nullptr;
  if (flights_) flights_->Remove(this);
}

}  // namespace keyhole
