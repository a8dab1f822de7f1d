// Screenshots on a disk that fills up: the game program runs under a file size limit of one
// block (the shell's `ulimit -f`, with SIGXFSZ ignored so a write fails with EFBIG as a full disk
// fails with ENOSPC). The failure must reach the exit status, and no partial file may be left.
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

std::string Limited(const std::string& arguments) {
  return std::string("ulimit -f 1 && trap '' XFSZ && '") + KEYHOLE_GAME_PROGRAM + "' --headless " +
         arguments;
}

TEST(FullDisk, AScreenshotThatCannotBeWrittenFailsAndLeavesNoFile) {
  TempDir work;
  auto shot = work.path() / "shot.png";
  ProgramRun run = RunCommand(Limited("--content '" + FixtureDir("scene").string() +
                                      "' --scene Playground --frames 1 --data-dir '" +
                                      (work.path() / "data").string() + "' --screenshot '" +
                                      shot.string() + "'"));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_FALSE(run.Has("Screenshot written")) << run.output;
  EXPECT_TRUE(run.Has(shot.string())) << run.output;
  EXPECT_FALSE(std::filesystem::exists(shot));
  for (const auto& entry : std::filesystem::directory_iterator(work.path()))
    EXPECT_TRUE(entry.is_directory()) << "left behind: " << entry.path();
}

TEST(FullDisk, AScriptScreenshotThatCannotBeWrittenFailsTheScript) {
  TempDir work;
  WriteFile(work.path() / "shot.play", "screenshot shot.png\n");
  ProgramRun run =
      RunCommand("cd '" + work.path().string() + "' && " +
                 Limited("--content '" + FixtureDir("scene").string() +
                         "' --scene Playground --data-dir '" + (work.path() / "data").string() +
                         "' --script '" + (work.path() / "shot.play").string() + "'"));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(run.Has("cannot write the screenshot")) << run.output;
  EXPECT_FALSE(std::filesystem::exists(work.path() / "shot.png"));
}

}  // namespace
}  // namespace keyhole::testing
