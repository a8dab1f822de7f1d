#include "game/net/reachability_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/core/game_manager.h"
#include "tests/support/harness.h"

namespace keyhole {
namespace {

using testing::TestGame;
constexpr auto R = ReachabilityStatus::Reachable;
constexpr auto N = ReachabilityStatus::NotReachable;

// Answers what the test says and remembers the game time of every poll.
class ScriptedProbe final : public ReachabilityProbe {
 public:
  ReachabilityStatus Check() override {
    polls.push_back(engine::time().time());
    return status;
  }
  ReachabilityStatus status = R;
  std::vector<double> polls;
};

TEST(ReachabilityManager, PollsAtOnceAndThenOnTheFirstFrameMoreThanFourSecondsLater) {
  TestGame game;
  ReachabilityManager::SetProbeFactory([] { return std::make_unique<ScriptedProbe>(); });
  game.Step(7);  // the monitor starts at some game time, not at zero
  GameManager::Instance();
  ReachabilityManager* monitor = ReachabilityManager::Instance();
  auto* probe = static_cast<ScriptedProbe*>(monitor->Probe());
  ASSERT_EQ(probe->polls.size(), 1u);  // GameManager's start-up poll
  EXPECT_DOUBLE_EQ(probe->polls[0], game.engine().time().time());

  // Frame by frame for a while: every poll comes on the first frame that is more than the
  // interval after the previous poll, and no frame in between polls.
  double previousFrame = game.engine().time().time();
  size_t seen = probe->polls.size();
  for (int frame = 0; frame < 60 * 14; ++frame) {
    game.Step();
    double now = game.engine().time().time();
    double sinceLastPoll = now - probe->polls.back();
    if (probe->polls.size() > seen) {
      ASSERT_EQ(probe->polls.size(), seen + 1) << "two polls in one frame";
      double lastBefore = probe->polls[seen - 1];
      EXPECT_GT(now - lastBefore, monitor->sendingInterval);
      EXPECT_LE(previousFrame - lastBefore, monitor->sendingInterval);
      seen = probe->polls.size();
    } else {
      EXPECT_LE(sinceLastPoll, monitor->sendingInterval);
    }
    previousFrame = now;
  }
  EXPECT_EQ(probe->polls.size(), 4u);  // at 0 and after about 4, 8 and 12 seconds
  EXPECT_LE(monitor->History().size(), 4u);
}

TEST(ReachabilityManager, HistoryAverageAndEvents) {
  TestGame game;
  ReachabilityManager::SetProbeFactory([] { return std::make_unique<ScriptedProbe>(); });
  ReachabilityManager* monitor = ReachabilityManager::Instance();
  std::vector<ReachabilityStatus> current, average;
  monitor->OnInternetReachabilityStatusChangedEvent.Subscribe(
      [&](ReachabilityStatus s) { current.push_back(s); });
  monitor->OnAverageInternetStatusChangedEvent.Subscribe(
      [&](ReachabilityStatus s) { average.push_back(s); });

  // The average turns only when the two results before the new one agree with it.
  for (ReachabilityStatus s : {R, N, N, N, R, N, R, R, R})
    monitor->SetCurrentReachabilityStatus(s);
  EXPECT_EQ(current, (std::vector<ReachabilityStatus>{N, R, N, R}));
  EXPECT_EQ(average, (std::vector<ReachabilityStatus>{N, R}));
  EXPECT_EQ(monitor->History(), (std::vector<ReachabilityStatus>{N, R, R, R}));
  EXPECT_EQ(monitor->AverageReachabilityStatus(), R);

  monitor->SetAverageReachabilityStatus(R);  // the same value raises nothing
  EXPECT_EQ(average.size(), 2u);
}

TEST(ReachabilityManager, AnUnreachableProbeGatesTheNetworkMenus) {
  TestGame game;
  ReachabilityManager::SetProbeFactory([] { return std::make_unique<ScriptedProbe>(); });
  GameManager* manager = GameManager::Instance();
  ReachabilityManager* monitor = ReachabilityManager::Instance();
  auto* probe = static_cast<ScriptedProbe*>(monitor->Probe());
  probe->status = N;
  game.StepSeconds(4.5);
  EXPECT_EQ(monitor->CurrentReachabilityStatus(), N);
  bool success = false, error = false;
  manager->IsInternetAvailable([&] { success = true; }, [&] { error = true; });
  EXPECT_FALSE(success);
  EXPECT_TRUE(error);
}

TEST(ReachabilityManager, ByDefaultEveryPollIsReachable) {
  TestGame game;
  GameManager* manager = GameManager::Instance();
  ReachabilityManager* monitor = ReachabilityManager::Instance();
  game.StepSeconds(13);  // three more polls
  EXPECT_EQ(monitor->CurrentReachabilityStatus(), R);
  EXPECT_EQ(monitor->History(), (std::vector<ReachabilityStatus>{R, R, R, R}));
  bool success = false, error = false;
  manager->IsInternetAvailable([&] { success = true; }, [&] { error = true; });
  EXPECT_TRUE(success);
  EXPECT_FALSE(error);
}

}  // namespace
}  // namespace keyhole
