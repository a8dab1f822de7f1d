// Delayed calls and per-frame routines (C++20 coroutines).
//
//   Routine Blink(Node* n) { for (;;) { n->SetActive(!n->activeSelf()); co_await WaitSeconds{0.5};
//   } } engine::routines().Start(Blink(node), owner);
//
// A routine resumes at most once per frame, after the Updates. It stops when it returns, when it
// is stopped by its id, or when its owner object is destroyed. Waits use game (scaled) time.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "engine/object.h"

namespace keyhole::engine {

class Routine {
 public:
  struct promise_type {
    // Declared so the promise is not an aggregate: C++20 would otherwise initialise it from the
    // coroutine's own parameters (parenthesised aggregate initialisation).
    promise_type() noexcept {}
    double wakeTime = 0.0;
    int64_t wakeFrame = 0;
    std::function<bool()> until;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    std::exception_ptr error;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// Resume on the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const noexcept;
  void await_resume() const noexcept {}
};

// Resume once this much game time has passed.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return seconds <= 0.0; }
  void await_suspend(Routine::Handle handle) const noexcept;
  void await_resume() const noexcept {}
};

// Resume on the first frame on which the predicate holds.
struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(Routine::Handle handle) const { handle.promise().until = predicate; }
  void await_resume() const noexcept {}
};

using RoutineId = uint64_t;

class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  // Owns coroutine frames: not copied (a copy over a scheduler would drop its frames unended).
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  // Ends every routine (its frame is destroyed without resuming) and drops every delayed call.
  void Clear();

  // Starts a routine; it first runs on the next scheduler pass. With an owner, it ends when the
  // owner is destroyed.
  RoutineId Start(Routine routine, const Object* owner = nullptr);
  bool Stop(RoutineId id);
  // Stops every routine and delayed call of an owner.
  void StopAll(const Object* owner);

  // Calls `call` after `delay` seconds of game time (0: on the next pass).
  RoutineId Invoke(double delay, std::function<void()> call, const Object* owner = nullptr);
  bool CancelInvoke(RoutineId id);

  size_t activeCount() const { return routines_.size() + calls_.size(); }
  // Delayed calls not yet made.
  size_t pendingCalls() const { return calls_.size(); }
  // The last id handed out: routines and calls started later have greater ids.
  RoutineId lastId() const { return lastId_; }
  // Whether a delayed call made after `mark` is still to be made, among those `counts` accepts.
  // It is given the call's owner: nullptr for a call without one; a call whose owner is gone or
  // set aside (it waits for its owner's return) is not offered.
  bool HasPendingCallSince(RoutineId mark,
                           const std::function<bool(const Object* owner)>& counts) const;

  // One pass: due delayed calls, then routines whose wait is over.
  void Run(double now, int64_t frame);

 private:
  struct Entry {
    RoutineId id;
    Routine::Handle handle;
    Ref<Object> owner;
    bool hasOwner;
  };
  struct Call {
    RoutineId id;
    double due;
    std::function<void()> call;
    Ref<Object> owner;
    bool hasOwner;
  };
  std::vector<Entry> routines_;
  std::vector<Call> calls_;
  // No call is due before this game time.
  static constexpr double kNever = std::numeric_limits<double>::infinity();
  double nextDue_ = kNever;
  std::vector<Entry> running_;
  std::vector<Call> dueCalls_;
  RoutineId lastId_ = 0;
  Routine::Handle current_;
};

}  // namespace keyhole::engine
