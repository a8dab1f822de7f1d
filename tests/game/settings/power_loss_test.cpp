// Nothing the settings store saves is lost to a power cut or a failing disk: every prefix of a
// traced workload, replayed with unsynced data dropped, leaves each record old or new, and an
// error injected at any call of a save leaves the old file whole and reaches the caller
// (tests/support/power_loss.h).
#include <gtest/gtest.h>

#include "engine/log.h"
#include "tests/support/harness.h"
#include "tests/support/power_loss.h"

namespace keyhole::testing {
namespace {

TEST(PowerLoss, EveryPrefixOfTheTraceLeavesEachRecordOldOrNew) {
  engine::log::SetConsoleEnabled(false);  // the records' trace lines
  TempDir folder;
  ReplayResult result = ReplayWorkload(folder.path(), 12);
  EXPECT_GT(result.prefixes, 100u);
  EXPECT_GT(result.images, result.prefixes);  // renames not yet synced give several images
  EXPECT_EQ(result.violations, 0u) << result.firstViolation;
  RecordProperty("prefixes", static_cast<int>(result.prefixes));
  RecordProperty("images", static_cast<int>(result.images));
}

// The replay has teeth: a writer that renames a file it never synced is caught.
TEST(PowerLoss, AWriterThatSkipsTheFileSyncIsCaught) {
  engine::log::SetConsoleEnabled(false);  // the records' trace lines
  TempDir folder;
  ReplayResult result = ReplayWorkload(folder.path(), 3, /*skipFileSyncs=*/true);
  EXPECT_GT(result.violations, 0u);
  EXPECT_NE(result.firstViolation.find("bytes that no save wrote whole"), std::string::npos)
      << result.firstViolation;
}

TEST(IoFaults, AnErrorAtAnyCallOfASaveKeepsTheOldFileAndReachesTheCaller) {
  engine::log::SetConsoleEnabled(false);  // the records' trace lines
  TempDir scratch;
  FaultResult result = RunFaultPoints(scratch.path());
  // Two error kinds at each of the eight calls of a save, and a short write of its one write.
  EXPECT_GE(result.points, 17u);
  EXPECT_EQ(result.filesLost, 0u) << result.firstProblem;
  EXPECT_EQ(result.silentFailures, 0u) << result.firstProblem;
}

}  // namespace
}  // namespace keyhole::testing
