// `keyhole solve` as a program: the report, its exit status, the walkthrough it writes (which the
// real program then plays), the soft-lock's reproducing script, and the same output every time.
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

// stdout alone (the time goes to stderr).
ProgramRun Solve(const std::string& arguments) {
  return RunCommand("( '" + std::string(KEYHOLE_GAME_PROGRAM) + "' solve " + arguments +
                    " 2>/dev/null )");
}

ProgramRun Play(const std::string& fixture, const std::string& scene,
                const std::filesystem::path& script, const TempDir& work) {
  return RunCommand("cd '" + work.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM +
                    "' --headless --content '" + FixtureDir(fixture).string() + "' --data-dir '" +
                    (work.path() / "data").string() + "' --scene " + scene + " --script '" +
                    script.string() + "'");
}

std::string Content(const std::string& fixture) {
  return "--content '" + FixtureDir(fixture).string() + "'";
}

TEST(SolveTool, TheCellarsSoftLockIsReportedWithAScriptThatReproducesIt) {
  TempDir work;
  std::filesystem::path walkthrough = work.path() / "cellar.play";
  ProgramRun run =
      Solve(Content("solve") + " Cellar --write-walkthrough '" + walkthrough.string() + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(run.Has("Cellar: solvable, 1 soft-lock\n")) << run.output;
  EXPECT_TRUE(run.Has("  shortest solution: 3 moves\n")) << run.output;
  EXPECT_TRUE(
      run.Has("  soft-lock 1 (3 moves), reproduced by:\n"
              "    tap key\n"
              "    wait 35\n"
              "    expect ACTION! Hide & Deactivate: [Gameplay] Key\n"
              "    expect ACTION! Add object to inventory: [Inventory] KeyItem\n"
              "    tap Cell\n"
              "    tap crate\n"
              "    wait 6\n"  // the panel packs 0.1 s after a removal
              "    expect ACTION! Remove object form inventory: [Inventory] KeyItem\n"))
      << run.output;
  EXPECT_TRUE(run.Has("  states explored: 5 (complete)\n")) << run.output;

  // The walkthrough is a play script that the game passes: it leaves through the door.
  std::string script = ReadFile(walkthrough);
  EXPECT_NE(script.find("tap door\n"), std::string::npos) << script;
  EXPECT_NE(script.find("expect ACTION! Load level: [Next Level]\n"), std::string::npos) << script;
  ProgramRun played = Play("solve", "Cellar", walkthrough, work);
  EXPECT_EQ(played.status, 0) << played.output;
  EXPECT_TRUE(played.Has("passed")) << played.output;

  // The soft-lock's script reproduces it: after it, the door only rattles.
  size_t start = run.output.find("    tap key\n");
  size_t end = run.output.find("  dead-end states");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string lock;
  for (size_t at = start; at < end;) {
    size_t next = run.output.find('\n', at) + 1;
    lock += run.output.substr(at + 4, next - at - 4);
    at = next;
  }
  WriteFile(work.path() / "lock.play",
            lock +
                "tap door\nexpect ACTION! the door rattles\ntap Cell\ntap door\n"
                "expect ACTION! Load level\n");
  ProgramRun locked = Play("solve", "Cellar", work.path() / "lock.play", work);
  EXPECT_EQ(locked.status, 1) << locked.output;
  EXPECT_TRUE(locked.Has("expected a log line containing 'ACTION! Load level'")) << locked.output;

  // The same content gives the same report and walkthrough, byte for byte.
  ProgramRun again = Solve(Content("solve") + " Cellar --write-walkthrough '" +
                           (work.path() / "again.play").string() + "'");
  EXPECT_EQ(again.output, run.output);
  EXPECT_EQ(ReadFile(work.path() / "again.play"), script);
}

TEST(SolveTool, TheManorIsSolvableAndSoftLockFreeAndItsWalkthroughPasses) {
  TempDir work;
  std::filesystem::path walkthrough = work.path() / "manor.play";
  ProgramRun run = Solve(Content("locations") +
                         " Manor --goal 'ACTION! the chest is unlocked' --write-walkthrough '" +
                         walkthrough.string() + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Has("Manor: solvable, soft-lock free\n")) << run.output;
  EXPECT_TRUE(run.Has("  shortest solution: 12 moves\n")) << run.output;
  ProgramRun played = Play("locations", "Manor", walkthrough, work);
  EXPECT_EQ(played.status, 0) << played.output;
  EXPECT_TRUE(played.Has("ACTION! the chest is unlocked")) << played.output;
}

TEST(SolveTool, ASearchStoppedAtItsBoundSaysSoAndFails) {
  ProgramRun run =
      Solve(Content("locations") + " Manor --max-states 40 --goal 'ACTION! the chest is unlocked'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(run.Has("Manor: no way to finish found before the search stopped\n")) << run.output;
  EXPECT_TRUE(run.Has("  states explored: 40 (incomplete: stopped at --max-states 40)\n"))
      << run.output;
}

TEST(SolveTool, UsageErrorsExitWithTwo) {
  EXPECT_EQ(Solve(Content("solve") + " NoSuchLevel").status, 2);
  EXPECT_EQ(Solve(Content("solve")).status, 2);
  EXPECT_EQ(Solve(Content("solve") + " ../Cellar").status, 2);
  EXPECT_EQ(Solve(Content("solve") + " Cellar --max-states 0").status, 2);
  EXPECT_EQ(Solve("--content /nonexistent Cellar").status, 2);
}

}  // namespace
}  // namespace keyhole::testing

namespace keyhole::testing {
namespace {

// The minigame solvers run in `keyhole check`: a tray already solved at the start and one that
// can never be solved are findings; a tray with a solution is not.
TEST(SolveTool, TheCheckerReportsAPresolvedAndAnUnsolvableTray) {
  ProgramRun run = RunCommand("'" + std::string(KEYHOLE_GAME_PROGRAM) + "' check '" +
                              FixtureDir("solve").string() + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(
      run.Has("Scenes/Sliding.json: UI Root/Room/Done: minigame Done (sliding blocks): its "
              "pieces already satisfy the win rule at the start"))
      << run.output;
  EXPECT_TRUE(
      run.Has("Scenes/Sliding.json: UI Root/Room/Boxed: minigame Boxed (sliding blocks): "
              "cannot be solved: no configuration of the 9 reachable from the start"))
      << run.output;
  EXPECT_FALSE(run.Has("minigame Good")) << run.output;
  EXPECT_TRUE(run.Has("2 problems")) << run.output;
}

}  // namespace
}  // namespace keyhole::testing
