// One game per data folder: while one instance holds the folder, a second one on the same folder
// names it and exits with 1 before it writes anything; a folder of its own still works.
#include <gtest/gtest.h>

#include "engine/folder_lock.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

ProgramRun RunGameOn(const std::filesystem::path& data) {
  return RunCommand(std::string("'") + KEYHOLE_GAME_PROGRAM + "' --headless --content '" +
                    FixtureDir("scene").string() + "' --scene Playground --frames 1 --data-dir '" +
                    data.string() + "'");
}

TEST(DataFolderLock, ASecondInstanceOnTheSameFolderSaysWhichAndExitsWithOne) {
  TempDir work;
  const auto data = work.path() / "data";
  std::string error;
  std::optional<engine::FolderLock> held = engine::FolderLock::Take(data, error);
  ASSERT_TRUE(held) << error;
  EXPECT_FALSE(engine::FolderLock::Take(data, error));
  EXPECT_NE(error.find(data.string()), std::string::npos) << error;

  ProgramRun second = RunGameOn(data);
  EXPECT_EQ(second.status, 1) << second.output;
  EXPECT_TRUE(second.Has(data.string() + " is in use")) << second.output;
  EXPECT_TRUE(std::filesystem::is_empty(data));

  ProgramRun elsewhere = RunGameOn(work.path() / "other");
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.output;
  EXPECT_TRUE(elsewhere.Has("Data folder: " + (work.path() / "other").string()))
      << elsewhere.output;

  held.reset();
  ProgramRun after = RunGameOn(data);
  EXPECT_EQ(after.status, 0) << after.output;
}

}  // namespace
}  // namespace keyhole::testing
