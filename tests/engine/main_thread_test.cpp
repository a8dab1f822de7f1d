#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using testing::TestGame;
using testing::TestGameOptions;

// Records whether the posted task had already run when the frame's Updates came.
class UpdateWatcher final : public Component {
 public:
  void Update() override { sawTask.push_back(*taskRan); }
  const bool* taskRan = nullptr;
  std::vector<bool> sawTask;
};

TEST(MainThreadQueue, TasksFromWorkerThreadsRunOnTheMainThreadInPostingOrder) {
  TestGame game(TestGameOptions{.renderFrames = false, .installPlugins = false});
  MainThreadQueue& queue = game.engine().mainThread();
  const std::thread::id mainThread = std::this_thread::get_id();
  constexpr int kWorkers = 4;
  constexpr int kTasksEach = 500;
  // Written only by tasks, so only on the main thread: no lock.
  std::vector<std::vector<int>> seen(kWorkers);
  int offThread = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kTasksEach; ++i) {
        queue.Post([&, w, i] {
          if (std::this_thread::get_id() != mainThread) ++offThread;
          seen[w].push_back(i);
        });
      }
    });
  }
  // Frames run while the workers post.
  int total = 0;
  for (int frame = 0; frame < 10000 && total < kWorkers * kTasksEach; ++frame) {
    game.Step();
    total = 0;
    for (const auto& list : seen)
      total += static_cast<int>(list.size());
  }
  for (std::thread& worker : workers)
    worker.join();
  game.Step();
  EXPECT_EQ(offThread, 0);
  for (int w = 0; w < kWorkers; ++w) {
    ASSERT_EQ(seen[w].size(), static_cast<size_t>(kTasksEach)) << "worker " << w;
    for (int i = 0; i < kTasksEach; ++i)
      ASSERT_EQ(seen[w][i], i) << "worker " << w;
  }
}

TEST(MainThreadQueue, DrainsOnceAFrameBeforeTheUpdates) {
  TestGame game(TestGameOptions{.renderFrames = false, .installPlugins = false});
  bool ran = false;
  auto* watcher = game.scene().CreateNode("Watcher")->AddComponent<UpdateWatcher>();
  watcher->taskRan = &ran;
  game.Step();  // Start
  watcher->sawTask.clear();
  int chained = 0;
  std::thread([&] {
    game.engine().mainThread().Post([&] {
      ran = true;
      // Posted while the queue drains: waits for the next frame.
      game.engine().mainThread().Post([&] { ++chained; });
    });
  }).join();
  EXPECT_FALSE(ran);  // nothing runs outside a frame
  game.Step();
  EXPECT_EQ(watcher->sawTask, (std::vector<bool>{true}));
  EXPECT_EQ(chained, 0);
  game.Step();
  EXPECT_EQ(chained, 1);
}

TEST(MainThreadQueue, PostingAfterTheEngineEndedIsDropped) {
  auto game =
      std::make_unique<TestGame>(TestGameOptions{.renderFrames = false, .installPlugins = false});
  MainThreadQueue::Poster poster = game->engine().mainThread().poster();
  // A task still queued when the engine ends is dropped without running, and its captures are
  // released (the leak checker of the sanitizer build would see them otherwise).
  auto capture = std::make_shared<int>(0);
  std::weak_ptr<int> watch = capture;
  std::atomic<long> accepted{0};
  std::atomic<long> refused{0};
  // The worker posts on while the engine steps, ends and is gone.
  std::thread worker([&, poster, capture]() mutable {
    while (refused < 100) {
      if (poster.Post([capture] { ++*capture; })) {
        ++accepted;
      } else {
        ++refused;
      }
    }
    capture.reset();
  });
  while (accepted == 0)  // the worker is posting before the engine steps and ends
    std::this_thread::yield();
  capture.reset();
  game->Step(3);
  game.reset();
  worker.join();
  EXPECT_EQ(refused.load(), 100);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace keyhole::engine
