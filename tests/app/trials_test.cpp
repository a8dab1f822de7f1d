// The real game program killed while it starts, alone and with other instances on its folder,
// and played hard by a random script: no record is ever torn or lost, no run crashes, and memory
// stays flat. Small counts here; bench/reliability.cpp runs the full ones and reports figures.
#include <gtest/gtest.h>

#include "tests/support/harness.h"
#include "tests/support/trials.h"

namespace keyhole::testing {
namespace {

TEST(KillTrials, KilledWhileStartingAloneOrWithOthersLeavesEveryRecordWhole) {
  for (size_t instances : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(instances) + " instances");
    TempDir data;
    KillTrialResult result =
        RunKillTrials(KEYHOLE_GAME_PROGRAM, DemoContentDir(), data.path(), 8, instances, 1234);
    EXPECT_EQ(result.trials, 8u);
    EXPECT_EQ(result.brokenRecords, 0u) << result.firstProblem;
    // Whether an instance reaches the lock before its kill depends on the machine's load, so
    // the refusals are not counted on here; data_folder_lock_test.cpp proves the lock itself.
  }
}

// A failure names its seed; the script replays with it (tests/support/trials.h writes it out).
TEST(Soak, RandomTapsAndDragsOverTheDemosScenesEndCleanly) {
  for (const char* scene : {"StartMenu", "Showcase"}) {
    SCOPED_TRACE(scene);
    TempDir work;
    SoakResult result =
        RunSoak(KEYHOLE_GAME_PROGRAM, DemoContentDir(), scene, 400, 42, work.path());
    EXPECT_EQ(result.status, 0) << "seed 42";
  }
}

}  // namespace
}  // namespace keyhole::testing
