// A player's journey through the real program: the start menu, the level selection, the first
// level solved to its exit, the next level, its options through the button bar with the music
// switched off, and back to the game; then a second start on the same data folder, which keeps
// the progress and the switch.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/image.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

ProgramRun PlayDemo(const std::filesystem::path& script, const TempDir& work) {
  return RunCommand("cd '" + work.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM +
                    "' --headless --lang English --content '" + DemoContentDir().string() +
                    "' --data-dir '" + (work.path() / "data").string() + "' --script '" +
                    script.string() + "'");
}

TEST(Journey, FromTheStartMenuThroughALevelToTheNextAndBackAgainWithEverythingKept) {
  TempDir work;
  const std::filesystem::path demo = FixtureDir("demo");
  const std::filesystem::path journey = work.path() / "journey.play";
  // The study's walkthrough starts at the start menu and ends on the greenhouse's first frame.
  WriteFile(journey, ReadFile(demo / "study.play") + ReadFile(demo / "journey_end.play"));
  ProgramRun first = PlayDemo(journey, work);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_TRUE(first.Has("Scene loaded: Study"));
  EXPECT_TRUE(first.Has("Scene loaded: Greenhouse"));

  const std::string prefs = ReadFile(work.path() / "data" / "UserSettings" / "UserPrefs.xml");
  EXPECT_NE(prefs.find("mutemusic=\"true\""), std::string::npos) << prefs;
  const std::string catalogue = ReadFile(work.path() / "data" / "UserSettings" / "PackConfig.xml");
  EXPECT_NE(
      catalogue.find("sceneName=\"Study\" iconName=\"Study\" currentLevelState=\"Level_Complete\""),
      std::string::npos)
      << catalogue;

  // Back in the level: the room shows again (not the menu backdrop) under the button bar.
  auto back = engine::Image::Load(work.path() / "journey_back_in_level.png");
  ASSERT_TRUE(back);
  auto options = engine::Image::Load(work.path() / "journey_options.png");
  ASSERT_TRUE(options);
  EXPECT_NE(back->at(200, 400), options->at(200, 400)) << "the options covered the room";

  ProgramRun second = PlayDemo(demo / "journey_again.play", work);
  ASSERT_EQ(second.status, 0) << second.output;
  const std::string prefsAgain = ReadFile(work.path() / "data" / "UserSettings" / "UserPrefs.xml");
  EXPECT_NE(prefsAgain.find("mutemusic=\"true\""), std::string::npos) << "the switch is kept";
  auto again = engine::Image::Load(work.path() / "journey_again.png");
  auto before = engine::Image::Load(work.path() / "select_level_first.png");
  ASSERT_TRUE(again && before);
  // The study's tile took the finished look, so the selection differs from the first visit.
  int differing = 0;
  for (int y = 180; y < 500; y += 8) {
    for (int x = 280; x < 1000; x += 8)
      differing += again->at(x, y) == before->at(x, y) ? 0 : 1;
  }
  EXPECT_GT(differing, 20) << "the level selection shows the progress";
}

}  // namespace
}  // namespace keyhole::testing
