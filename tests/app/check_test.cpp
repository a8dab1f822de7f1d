// The checker as a player-facing program: `keyhole check DIR`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

struct ToolRun {
  int status;
  std::string output;
};

ToolRun Check(const std::string& arguments) {
  std::string command = std::string(KEYHOLE_GAME_PROGRAM) + " check " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{-1, {}};
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    run.output.append(buffer, n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(CheckTool, TheShippedContentIsClean) {
  ToolRun run = Check(DemoContentDir().string());
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(CheckTool, FaultsExitWithOneAndUsageErrorsWithTwo) {
  ToolRun faulty = Check(FixtureDir("content/faulty").string());
  EXPECT_EQ(faulty.status, 1);
  EXPECT_NE(faulty.output.find("Scenes/Syntax.json:1:14: syntax error"), std::string::npos);
  EXPECT_NE(faulty.output.find("nodes[0].components[1].fields.clip: missing sound 'nope'"),
            std::string::npos)
      << faulty.output;
  EXPECT_NE(faulty.output.find("unknown component type 'LoaderTestNames'"), std::string::npos);

  EXPECT_EQ(Check("/nonexistent/content").status, 2);
  EXPECT_EQ(Check("").status, 2);
}

}  // namespace
}  // namespace keyhole::testing
