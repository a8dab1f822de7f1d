// MainThreadQueue: work that other threads hand to the main thread.
//
// Objects are created and scenes changed on the main thread only. A worker thread (a download, a
// file read) posts a task instead; the engine drains the queue once per frame, after input and
// before the Starts and Updates, so a task sees the same world a component's Update does.
//
//   auto poster = engine.mainThread().poster();          // on the main thread
//   std::thread([poster] { ...; poster.Post([] { ... }); }).detach();
//
// A Poster may outlive the engine: once the engine has ended, posting through it drops the task
// and returns false. Tasks run in posting order; tasks posted while the queue drains run at the
// next drain, and tasks still queued when the engine ends are dropped without running.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace keyhole::engine {

class MainThreadQueue {
 public:
  using Task = std::function<void()>;

  // Shared between the queue and its posters.
  struct State;

  class Poster {
   public:
    // Any thread. False when the queue has closed (the task is dropped).
    bool Post(Task task) const;

   private:
    friend class MainThreadQueue;
    explicit Poster(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  // The constructing thread is the main thread.
  MainThreadQueue();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread, while the queue exists; threads that may outlive it keep a Poster instead.
  bool Post(Task task) { return poster().Post(std::move(task)); }
  Poster poster() const { return Poster(state_); }
  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // Main thread only: runs the tasks posted before the call and returns how many ran. A task
  // that throws is logged and the rest still run. Does not allocate when nothing was posted.
  size_t Drain();
  // Drops the queued tasks and refuses new ones (the engine calls it when it ends).
  void Close();

 private:
  std::shared_ptr<State> state_;
  std::thread::id mainThread_;
  std::vector<Task> running_;
};

}  // namespace keyhole::engine
