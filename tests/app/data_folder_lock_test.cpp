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

// A save cut short leaves "<name>.tmp.XXXXXX"; the next game on the folder removes those, and only
// those, while it holds the folder. An instance refused the folder removes nothing.
TEST(DataFolderLock, TheGameHoldingTheFolderSweepsLeftoverTemporaryFiles) {
  TempDir work;
  const auto data = work.path() / "data";
  const auto user = data / "UserSettings";
  const std::vector<std::string> leftovers = {"UserData.xml.tmp.aB3xZ9",
                                              "UserPrefs.xml.tmp.000000"};
  const std::vector<std::string> kept = {"UserData.xml", "notes.tmp.txt", "UserData.xml.tmp.short",
                                         "UserData.xml.tmp.toolong7"};
  for (const auto& name : leftovers)
    WriteFile(user / name, "half a save");
  WriteFile(user / "UserData.xml", "<?xml version=\"1.0\"?>\n<UserData />\n");
  for (const auto& name : {kept[1], kept[2], kept[3]})
    WriteFile(user / name, "not ours");

  {
    std::string error;
    std::optional<engine::FolderLock> held = engine::FolderLock::Take(data, error);
    ASSERT_TRUE(held) << error;
    EXPECT_EQ(RunGameOn(data).status, 1);
    for (const auto& name : leftovers)
      EXPECT_TRUE(std::filesystem::exists(user / name)) << name;
  }
  ProgramRun run = RunGameOn(data);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Has("Removed 2 leftover temporary files from " + user.string())) << run.output;
  for (const auto& name : leftovers)
    EXPECT_FALSE(std::filesystem::exists(user / name)) << name;
  for (const auto& name : kept)
    EXPECT_TRUE(std::filesystem::exists(user / name)) << name;
}

}  // namespace
}  // namespace keyhole::testing
