// The shipped demo, played through the real game program: it opens at its start scene without
// being told which, answers taps, and draws what a player sees.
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

TEST(Demo, StartSceneAnswersTapsAndDrawsTheRoom) {
  TempDir work;
  ProgramRun run =
      PlayDemo("--script '" + (FixtureDir("demo") / "start_menu.play").string() + "'", work);
  ASSERT_EQ(run.status, 0) << run.output;
  // Starting the game seeded the player's records in the data folder.
  EXPECT_TRUE(std::filesystem::exists(work.path() / "data" / "UserSettings")) << run.output;

  auto shot = engine::Image::Load(work.path() / "start_menu.png");
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width(), 1280);
  // The key's gold ring right of centre, the door's pale panel left of it, the dark backdrop.
  EXPECT_GT(shot->at(795, 420).r, 200) << "key";
  EXPECT_GT(shot->at(350, 300).g, 200) << "door";
  EXPECT_LT(shot->at(1200, 650).r, 60) << "backdrop";
}

}  // namespace
}  // namespace keyhole::testing
