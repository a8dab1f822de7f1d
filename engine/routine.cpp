#include "engine/routine.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"

namespace keyhole::engine {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void NextFrame::await_suspend(Routine::Handle handle) const noexcept {
  // Awaited in frame 10, this stores 11: a pass with frame 10 skips the routine, and one with
  // frame 11 resumes it.
  handle.promise().wakeFrame = time().frameCount() + 1;
}

void WaitSeconds::await_suspend(Routine::Handle handle) const noexcept {
  handle.promise().wakeTime = time().time() + seconds;
}

RoutineScheduler::~RoutineScheduler() {
  Clear();
}

void RoutineScheduler::Clear() {
  // Entries stopped since the last pass hold no frame any more.
  for (auto& entry : routines_) {
    if (entry.handle) entry.handle.destroy();
  }
  routines_.clear();
  calls_.clear();
  nextDue_ = kNever;
  running_.clear();
  dueCalls_.clear();
}

RoutineId RoutineScheduler::Start(Routine routine, const Object* owner) {
  Routine::Handle handle = routine.Release();
  if (!handle) return 0;
  RoutineId id = ++lastId_;
  // The separate owner flag tells "never had an owner" from "owner is gone", since the reference
  // is null in both cases.
  routines_.push_back({id, handle, Ref<Object>(owner), owner != nullptr});
  return id;
}

bool RoutineScheduler::Stop(RoutineId id) {
  auto it =
      std::find_if(routines_.begin(), routines_.end(), [&](const Entry& e) { return e.id == id; });
  if (it == routines_.end()) return false;
  // A routine that stops itself while it runs is destroyed once it has suspended.
  if (it->handle && it->handle != current_) it->handle.destroy();
  it->handle = {};
  return true;
}

void RoutineScheduler::StopAll(const Object* owner) {
  for (auto& entry : routines_) {
    if (entry.hasOwner && entry.owner.get() == owner && entry.handle) {
      if (entry.handle != current_) entry.handle.destroy();
      entry.handle = {};
    }
  }
  std::erase_if(calls_, [&](const Call& c) { return c.hasOwner && c.owner.get() == owner; });
}

RoutineId RoutineScheduler::Invoke(double delay, std::function<void()> call, const Object* owner) {
  RoutineId id = ++lastId_;
  const double due = time().time() + delay;
  calls_.push_back({id, due, std::move(call), Ref<Object>(owner), owner != nullptr});
  nextDue_ = std::min(nextDue_, due);
  return id;
}

bool RoutineScheduler::HasPendingCallSince(
    RoutineId mark, const std::function<bool(const Object* owner)>& counts) const {
  for (const Call& call : calls_) {
    if (call.id <= mark) continue;
    const Object* owner = call.owner.get();
    if (call.hasOwner && !owner) continue;
    if (counts(owner)) return true;
  }
  return false;
}

bool RoutineScheduler::CancelInvoke(RoutineId id) {
  return std::erase_if(calls_, [&](const Call& c) { return c.id == id; }) > 0;
}

void RoutineScheduler::Run(double now, int64_t frame) {
  // The calls are looked through only when the earliest of them is due (a cancelled one may
  // leave the mark early, which costs one look).
  if (!calls_.empty() && nextDue_ <= now) {
    dueCalls_.clear();
    nextDue_ = kNever;
    for (auto it = calls_.begin(); it != calls_.end();) {
      if (it->due <= now) {
        dueCalls_.push_back(std::move(*it));
        it = calls_.erase(it);
      } else {
        nextDue_ = std::min(nextDue_, it->due);
        ++it;
      }
    }
    for (Call& call : dueCalls_) {
      if (call.hasOwner && !call.owner) {
        // An owner set aside (not destroyed) keeps its call for when it is back.
        if (ObjectRegistry::IsSuspended(call.owner.id())) calls_.push_back(std::move(call));
        continue;
      }
      try {
        call.call();
      } catch (const std::exception& error) {
        log::Exception(error);
      }
    }
    dueCalls_.clear();
  }

  if (routines_.empty()) return;
  // Routines started during this pass wait for the next one.
  size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry& entry = routines_[i];
    if (!entry.handle) continue;
    if (entry.hasOwner && !entry.owner) {
      if (ObjectRegistry::IsSuspended(entry.owner.id())) continue;  // set aside: it waits
      entry.handle.destroy();
      entry.handle = {};
      continue;
    }
    auto& promise = entry.handle.promise();
    if (promise.wakeFrame > frame || promise.wakeTime > now) continue;
    if (promise.until) {
      if (!promise.until()) continue;
      promise.until = nullptr;
    }
    Routine::Handle handle = entry.handle;
    current_ = handle;
    handle.resume();
    current_ = {};
    // routines_ may have grown (and moved) during resume; look the entry up again.
    Entry& after = routines_[i];
    if (!after.handle) {  // stopped itself
      handle.destroy();
      continue;
    }
    if (after.handle && after.handle.done()) {
      if (after.handle.promise().error) {
        try {
          std::rethrow_exception(after.handle.promise().error);
        } catch (const std::exception& error) {
          log::Exception(error);
        } catch (...) {
          log::Error("A routine ended with an unknown exception");
        }
      }
      after.handle.destroy();
      after.handle = {};
    }
  }
  std::erase_if(routines_, [](const Entry& e) { return !e.handle; });
}

}  // namespace keyhole::engine
