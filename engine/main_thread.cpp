#include "engine/main_thread.h"

#include <mutex>

#include "engine/assert.h"
#include "engine/log.h"

namespace keyhole::engine {

struct MainThreadQueue::State {
  std::mutex mutex;
  std::vector<Task> pending;
  bool closed = false;
};

bool MainThreadQueue::Poster::Post(Task task) const {
  if (!state_ || !task) return false;
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return false;  // `task` is released on this thread, after the unlock
  state_->pending.push_back(std::move(task));
  return true;
}

MainThreadQueue::MainThreadQueue()
    : state_(std::make_shared<State>()), mainThread_(std::this_thread::get_id()) {}

MainThreadQueue::~MainThreadQueue() {
  Close();
}

size_t MainThreadQueue::Drain() {
  KEYHOLE_ASSERT(IsMainThread(), "the main-thread queue was drained off the main thread");
  {
    std::lock_guard lock(state_->mutex);
    if (state_->pending.empty()) return 0;
    // Swapping keeps both buffers' capacity, so a steady stream of posts stops allocating.
    running_.swap(state_->pending);
  }
  size_t ran = 0;
  for (Task& task : running_) {
    try {
      task();
    } catch (const std::exception& error) {
      log::Exception(error);
    }
    ++ran;
  }
  running_.clear();
  return ran;
}

void MainThreadQueue::Close() {
  std::vector<Task> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    dropped.swap(state_->pending);
  }
  // `dropped` releases the tasks' captures here, outside the lock.
}

}  // namespace keyhole::engine
