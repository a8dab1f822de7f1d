// `keyhole check` under an address-space limit (the shell's `ulimit -v`) on templates that fan
// out to the node limit: memory running out fails the load with a message, never the program.
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

TEST(MemoryLimit, RunningOutOfMemoryWhileLoadingIsAProblemNotACrash) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  TempDir dir;
  for (int level = 1; level <= 8; ++level) {
    std::string children;
    for (int i = 0; level < 8 && i < 10; ++i)
      children +=
          std::string(i ? "," : "") + R"({"template":"F)" + std::to_string(level + 1) + R"("})";
    WriteFile(dir.path() / "Resources" / ("F" + std::to_string(level) + ".json"),
              R"({"nodes":[{"id":"root","children":[)" + children + "]}]}");
  }
  WriteFile(dir.path() / "Scenes/Big.json", R"({"nodes":[{"template":"F1"}]})");
  ProgramRun run = RunCommand(std::string("ulimit -v 300000 && '") + KEYHOLE_GAME_PROGRAM +
                              "' check '" + dir.path().string() + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(run.Has("out of memory while loading the file")) << run.output;
}

}  // namespace
}  // namespace keyhole::testing
