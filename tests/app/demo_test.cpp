// The shipped demo, played through the real game program: it opens at its start menu without
// being told which, goes to the level selection and back, and draws what a player sees.
#include <gtest/gtest.h>

#include "engine/image.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

ProgramRun PlayDemo(const std::string& arguments, const TempDir& work) {
  return RunCommand("cd '" + work.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM +
                    "' --headless --lang English --content '" + DemoContentDir().string() +
                    "' --data-dir '" + (work.path() / "data").string() + "' " + arguments);
}

TEST(Demo, StartMenuLeadsToTheLevelSelectionAndBack) {
  TempDir work;
  ProgramRun run =
      PlayDemo("--script '" + (FixtureDir("demo") / "start_menu.play").string() + "'", work);
  ASSERT_EQ(run.status, 0) << run.output;
  // Starting the game seeded the player's records in the data folder.
  EXPECT_TRUE(std::filesystem::exists(work.path() / "data" / "UserSettings")) << run.output;

  auto start = engine::Image::Load(work.path() / "start_menu.png");
  ASSERT_TRUE(start);
  ASSERT_EQ(start->width(), 1280);
  // The emblem's cream face above the title, the wooden Play button, the dark backdrop.
  EXPECT_GT(start->at(600, 160).g, 200) << "emblem";
  EXPECT_GT(start->at(560, 430).r, 80) << "play";
  EXPECT_LT(start->at(560, 430).b, 60) << "play";
  EXPECT_LT(start->at(1200, 650).r, 60) << "backdrop";

  auto select = engine::Image::Load(work.path() / "select_level.png");
  ASSERT_TRUE(select);
  // One step along: the left scroll button shows; the middle tile is a closed level's grey frame.
  EXPECT_GT(select->at(240, 312).r, 100) << "left button";
  EXPECT_LT(select->at(240, 312).b, 70) << "left button";
  EXPECT_NEAR(select->at(533, 300).r, 0x4b, 12) << "closed frame";

  auto back = engine::Image::Load(work.path() / "back_at_start.png");
  ASSERT_TRUE(back);
  EXPECT_GT(back->at(600, 160).g, 200) << "emblem again";
}

}  // namespace
}  // namespace keyhole::testing
