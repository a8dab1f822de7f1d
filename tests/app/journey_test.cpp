// A player's journey through the real program: the start menu, the level selection, the first
// level solved to its exit, the next level, its options through the button bar with the music
// switched off, and back to the game; then a second start on the same data folder, which keeps
// the progress and the switch. And the whole game: every level's walkthrough in one run from the
// start menu to the end-of-game panel, on into the secret room and through it, and a second start
// that keeps what the player did.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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

// The whole game as one script: full_game_start.play (the options), the first level's walkthrough
// as it is, and each later one from the line after its level tile's start (its way in through
// the start menu and the level selection dropped: the previous level's exit leads into it).
// The walkthroughs' screenshots are checked by their own tests, so they are dropped here.
std::string WholeGame() {
  const std::filesystem::path demo = FixtureDir("demo");
  std::string script = ReadFile(demo / "full_game_start.play");
  bool first = true;
  for (const char* level :
       {"study", "greenhouse", "clock_room", "attic", "keepers_room", "lamp_room", "cellar"}) {
    std::istringstream lines(ReadFile(demo / (std::string(level) + ".play")));
    bool inLevel = first;
    for (std::string line; std::getline(lines, line);) {
      if (!inLevel) {
        inLevel = line.starts_with("expect Level tile:");
        continue;
      }
      if (!line.starts_with("screenshot ")) script += line + "\n";
    }
    first = false;
  }
  script += "wait 2\nscreenshot full_game_end.png\n";
  // With every key found, the end's Proceed enters the secret room: its walkthrough from the
  // room's first frame (its way in through the level list dropped), with one screenshot kept,
  // the end-of-game panel it leads to.
  std::istringstream lines(ReadFile(demo / "secret_room.play"));
  bool inRoom = false;
  script += "tap ui/menus/win/proceed\n";
  for (std::string line; std::getline(lines, line);) {
    inRoom = inRoom || line.starts_with("expect Scene loaded: SecretRoom");
    if (!inRoom) continue;
    if (line.starts_with("screenshot "))
      script += line == "screenshot vault_end.png" ? "screenshot full_game_secret_end.png\n" : "";
    else
      script += line + "\n";
  }
  return script;
}

bool SamePixels(const engine::Image& a, const engine::Image& b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (!(a.at(x, y) == b.at(x, y))) return false;
    }
  }
  return true;
}

TEST(Journey, TheWholeGameFromTheStartMenuToTheEndAndASecondStartKeepsProgressOptionsAndKeys) {
  TempDir work;
  const std::filesystem::path script = work.path() / "full_game.play";
  WriteFile(script, WholeGame());
  ProgramRun first = PlayDemo(script, work);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_FALSE(first.Has("[error]")) << first.output;
  EXPECT_FALSE(first.Has("[warning]")) << first.output;
  for (const char* scene :
       {"Study", "Greenhouse", "ClockRoom", "Attic", "KeepersRoom", "LampRoom", "Cellar"})
    EXPECT_TRUE(first.Has(std::string("Scene loaded: ") + scene)) << scene;
  const std::filesystem::path settings = work.path() / "data" / "UserSettings";
  const std::string catalogue = ReadFile(settings / "PackConfig.xml");
  EXPECT_EQ(catalogue.find("Level_Open"), std::string::npos) << catalogue;
  EXPECT_EQ(catalogue.find("Level_Close"), std::string::npos) << catalogue;
  EXPECT_NE(ReadFile(settings / "UserData.xml").find("collecteditemscount=\"7\""),
            std::string::npos);
  auto end = engine::Image::Load(work.path() / "full_game_end.png");
  ASSERT_TRUE(end);
  engine::Rgba8 card = end->at(640, 250);
  EXPECT_TRUE(card.r > 230 && card.g > 220 && card.b > 200) << "the end-of-game card";
  // On into the secret room and through it: its end is the same card with the other text (the
  // room is done, not open), and its Proceed opens the more-games menu, whose Back goes home.
  EXPECT_TRUE(first.Has("Scene loaded: SecretRoom")) << first.output;
  EXPECT_TRUE(first.Has("ACTION! Load level: [Win all Game]")) << first.output;
  EXPECT_TRUE(first.Has("Scene loaded: MoreGamesMenu")) << first.output;
  auto secretEnd = engine::Image::Load(work.path() / "full_game_secret_end.png");
  ASSERT_TRUE(secretEnd);
  EXPECT_TRUE(SamePixels(*end, *secretEnd, 260, 160, 1020, 240)) << "the card and its title";
  EXPECT_FALSE(SamePixels(*end, *secretEnd, 460, 290, 1000, 370)) << "the mentor's text";

  ProgramRun second = PlayDemo(FixtureDir("demo") / "full_game_again.play", work);
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_FALSE(second.Has("[error]")) << second.output;
  EXPECT_FALSE(second.Has("[warning]")) << second.output;
  const std::string prefs = ReadFile(settings / "UserPrefs.xml");
  EXPECT_NE(prefs.find("mutemusic=\"true\""), std::string::npos) << prefs;
  EXPECT_NE(prefs.find("mutesfx=\"true\""), std::string::npos) << prefs;
  // The options show both switches as the first run left them.
  auto optionsThen = engine::Image::Load(work.path() / "full_game_options.png");
  auto optionsNow = engine::Image::Load(work.path() / "full_again_options.png");
  ASSERT_TRUE(optionsThen && optionsNow);
  EXPECT_TRUE(SamePixels(*optionsThen, *optionsNow, 330, 215, 950, 275)) << "the switches' labels";
  // Every tile of the selection carries the done mark (its green badge).
  auto select = engine::Image::Load(work.path() / "full_again_select.png");
  ASSERT_TRUE(select);
  for (int x : {467, 717, 967}) {
    engine::Rgba8 p = select->at(x, 212);
    EXPECT_TRUE(p.g > p.r + 40 && p.g > p.b + 20) << "the done mark of the tile at " << x;
  }
  // The item screen shows a golden key in each of the seven tokens.
  auto keys = engine::Image::Load(work.path() / "full_again_keys.png");
  ASSERT_TRUE(keys);
  for (int token = 0; token < 7; ++token) {
    engine::Rgba8 p = keys->at(300 + 120 * token, 330);
    EXPECT_TRUE(p.r > 190 && p.g > 130 && p.b < 110) << "the key of token " << token;
  }
}

}  // namespace
}  // namespace keyhole::testing
