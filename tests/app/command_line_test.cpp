// The game program's command line as a new user meets it: the version, short range messages,
// and --lang by name in any case, with a warning that lists the known languages otherwise.
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

TEST(CommandLine, TheProgramAnswersPlainly) {
  TempDir data;
  const std::string headless = " --headless --frames 1 --data-dir '" + data.path().string() + "'";
  struct Case {
    std::string arguments;
    int status;
    std::string wanted;
  };
  const Case cases[] = {
      {"--version", 0, "keyhole 0."},
      {"--frames -1", 2, "--frames: Value -1 not in range 0 to 1000000000"},
      {"--drawing gpu", 2, "--drawing: gpu not in {auto,canvas,renderer}"},
      {headless + " --lang german", 0, "Localization language: German"},
      {headless + " --lang FRENCH", 0, "Localization language: French"},
      {headless + " --lang Klingon", 0,
       "Unknown language 'Klingon'; the known ones are English, German, French. Using English"},
      {headless, 0, "Data folder: " + data.path().string()},
  };
  for (const auto& [arguments, status, wanted] : cases) {
    SCOPED_TRACE(arguments);
    ProgramRun run = RunCommand(std::string("'") + KEYHOLE_GAME_PROGRAM + "' " + arguments);
    EXPECT_EQ(run.status, status) << run.output;
    EXPECT_TRUE(run.Has(wanted)) << run.output;
    EXPECT_LT(run.output.size(), 2000u) << "a message that long helps nobody";
  }
}

}  // namespace
}  // namespace keyhole::testing
