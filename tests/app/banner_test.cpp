// The house banner in the real program with ads on: the start menu starts it, it stays at the
// bottom of the level selection and of a level, and what the player taps there still answers
// (the level selection's bottom row, the first level's whole walkthrough with the owl's buttons,
// and no tap ever lands on the banner). With ads off (the shipped default) there is no banner.
#include <gtest/gtest.h>

#include <string>

#include "engine/image.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

ProgramRun Play(const std::string& script, const std::filesystem::path& work, bool ads) {
  const std::filesystem::path data = work / "data";
  if (ads) {
    WriteFile(data / "UserSettings" / "UserPrefs.xml",
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UserPrefs mutemusic=\"false\" "
              "mutesfx=\"false\" isadenable=\"true\" wasrate=\"false\" lastratelevel=\"0\" />\n");
  }
  WriteFile(work / "steps.play", script);
  return RunCommand("cd '" + work.string() + "' && '" + KEYHOLE_GAME_PROGRAM +
                    "' --headless --lang English --content '" + DemoContentDir().string() +
                    "' --data-dir '" + data.string() + "' --script steps.play");
}

// Pixels of the banner's place (the bottom 100 of 720 units, 640 wide in the middle, at
// 1280 x 720) that differ between two frames of the same moment with and without ads.
double BannerAreaDiffering(const std::filesystem::path& withAds,
                           const std::filesystem::path& without) {
  auto a = engine::Image::Load(withAds);
  auto b = engine::Image::Load(without);
  if (!a || !b) return -1;
  int differing = 0, total = 0;
  for (int row = 630; row < 716; row += 4) {
    for (int x = 330; x < 950; x += 4) {
      ++total;
      differing += a->at(x, row) == b->at(x, row) ? 0 : 1;
    }
  }
  return static_cast<double>(differing) / total;
}

TEST(Banner, WithAdsOnItStaysAtTheBottomFromTheStartMenuAndNothingTappableIsUnderIt) {
  TempDir on, off;
  const std::string menus =
      "expect Scene loaded: StartMenu\nwait 2\nscreenshot start.png\n"
      "tap play\nexpect Scene loaded: SelectLevelMenu\nwait 30\nscreenshot select.png\n"
      "tap more\nexpect Scene loaded: MoreGamesMenu\n";
  ProgramRun withAds = Play(menus, on.path(), true);
  ASSERT_EQ(withAds.status, 0) << withAds.output;
  EXPECT_FALSE(withAds.Has("Open URL")) << "a tap landed on the banner";
  ProgramRun withoutAds = Play(menus, off.path(), false);
  ASSERT_EQ(withoutAds.status, 0) << withoutAds.output;
  EXPECT_GT(BannerAreaDiffering(on.path() / "start.png", off.path() / "start.png"), 0.5);
  EXPECT_GT(BannerAreaDiffering(on.path() / "select.png", off.path() / "select.png"), 0.5);

  // The first level's walkthrough taps the owl's buttons, which stand low, and the room's things.
  const std::string study = ReadFile(FixtureDir("demo") / "study.play");
  TempDir levelOn, levelOff;
  ProgramRun levelWithAds = Play(study, levelOn.path(), true);
  ASSERT_EQ(levelWithAds.status, 0) << levelWithAds.output;
  EXPECT_FALSE(levelWithAds.Has("Open URL")) << "a tap landed on the banner";
  EXPECT_FALSE(levelWithAds.Has("[error]")) << levelWithAds.output;
  ProgramRun levelWithoutAds = Play(study, levelOff.path(), false);
  ASSERT_EQ(levelWithoutAds.status, 0) << levelWithoutAds.output;
  EXPECT_GT(
      BannerAreaDiffering(levelOn.path() / "study_start.png", levelOff.path() / "study_start.png"),
      0.5);
  // The banner answers a tap of its own: its link opens with the system.
  TempDir tap;
  ProgramRun tapped =
      Play("expect Scene loaded: StartMenu\nwait 2\ntap 640 40\n", tap.path(), true);
  ASSERT_EQ(tapped.status, 0) << tapped.output;
  EXPECT_TRUE(tapped.Has("Open URL: https://keyhole.example.org/lighthouse")) << tapped.output;
}

}  // namespace
}  // namespace keyhole::testing
