// The content checker's menu checks on a small game (tests/fixtures/menus: a start scene, the
// menu scenes, two levels in a catalogue, their pictures, names and walkthrough links): clean
// as it is, and one problem for each fault put into a copy of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/content/check.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

namespace fs = std::filesystem;

// Runs the content checker on one folder while a TestGame opened on that same folder is alive, and
// hands back the report. The tests below all go through it: first with the untouched fixture, then
// with one damaged copy per fault, last with a folder holding a single scene. The fault cases rest
// on the clean one, since a problem already in the fixture would be counted on top of the one each
// fault adds.
engine::content::CheckReport CheckFolder(const fs::path& folder) {
  TestGameOptions options;
  options.content = folder;
  options.renderFrames = false;
  TestGame game(options);
  return engine::content::CheckContent(folder);
}

// Changes the first match only, so `from` must be long enough to pick out the right place; an
// empty `to` deletes it. A failed ASSERT_NE leaves this function but not its caller: the test goes
// on with the file unchanged.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadFile(file);
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  text.replace(at, from.size(), to);
  WriteFile(file, text);
}

TEST(MenuChecks, TheFixtureGameIsClean) {
  auto report = CheckFolder(FixtureDir("menus"));
  EXPECT_TRUE(report.problems.empty()) << report.problems.Summary();
}

TEST(MenuChecks, EachFaultIsReportedWithWhatIsMissing) {
  // `make` receives the root of the copy and damages it; `expected` need only be part of the
  // reported line, so an entry may leave out the file path.
  struct Fault {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string expected;
  };
  const Fault faults[] = {
      {"a level without its scene", [](const fs::path& c) { fs::remove(c / "Scenes/Cellar.json"); },
       "Resources/UserSettings/PackConfig.xml: pack 0 level 1: the level's scene 'Cellar' does not "
       "exist"},
      {"a level without its picture",
       [](const fs::path& c) { fs::remove(c / "Resources/Sprites/Hall.png"); },
       "pack 0 level 0: the level has no picture: a sprite named 'Hall'"},
      {"a level name without text",
       [](const fs::path& c) {
         // The newline goes with the row, so the table loses one key and gains no blank line.
         Replace(c / "Resources/Localization.csv", "cellar_name,The Cellar\n", "");
       },
       "pack 0 level 1: missing localisation key 'cellar_name' (the level's name)"},
      {"no link for the secret room",
       [](const fs::path& c) {
         // Two levels and the bonus level need 2 + 1 = 3 links; taking one out leaves the 2 that
         // the message counts.
         Replace(c / "Resources/ApplicationSettings/WalkthroughLinks.xml",
                 "<WalkthroughLink>secret_room_video</WalkthroughLink>", "");
       },
       "Resources/ApplicationSettings/WalkthroughLinks.xml: 2 links for 2 levels and the bonus "
       "level (isSecretRoom in Scenes/WalkthroughsMenu.json); 3 are needed"},
      {"a link that is no video code",
       [](const fs::path& c) {
         // The number of links stays right here, so only the form of the code is at fault. Links
         // count from 0, as levels do: link 1 is the second.
         Replace(c / "Resources/ApplicationSettings/WalkthroughLinks.xml", "cellar-video",
                 "cellar/../video");
       },
       "link 1: 'cellar/../video' is not a video code"},
      {"the secret room's picture",
       [](const fs::path& c) { fs::remove(c / "Resources/Sprites/SecretRoom.png"); },
       "the bonus tile's picture, a sprite named 'SecretRoom', is missing"},
      {"a menu scene the game opens",
       [](const fs::path& c) { fs::remove(c / "Scenes/HelpMenu.json"); },
       "missing menu scene 'HelpMenu' (the HelpMenuController menu"},
      {"a menu scene without its menu",
       [](const fs::path& c) {
         // The scene file stays in place and holds another controller, unlike the entry above,
         // where the file itself is gone.
         Replace(c / "Scenes/HowToPlayMenu.json", "HowToPlayMenuController", "StartMenuController");
       },
       "Scenes/HowToPlayMenu.json: the menu scene has no HowToPlayMenuController"},
      {"more visible tiles than the row holds",
       [](const fs::path& c) {
         Replace(c / "Scenes/SelectLevelMenu.json", R"("activePrefabsCount": 3)",
                 R"("activePrefabsCount": 4)");
       },
       "Scenes/SelectLevelMenu.json: Carousel: prefabLevelList holds 3 tiles but "
       "activePrefabsCount is 4; they must be equal"},
      {"a tile whose button runs nothing",
       [](const fs::path& c) {
         // The button still has a call in its onClick, but on the menu instead of the tile.
         Replace(c / "Scenes/SelectLevelMenu.json",
                 R"({ "target": "tile1", "methodName": "OnClick" })",
                 R"({ "target": "menu", "methodName": "OnBackButtonClick" })");
       },
       "tile 1 'tile1' needs a Button whose onClick runs OnClick on the tile"},
      {"a level tile in the walkthroughs",
       [](const fs::path& c) {
         // The search text runs on into the next node, "spare", which ties the match to the tile
         // just before it. Its line break and indentation must equal the fixture's exactly.
         Replace(
             c / "Scenes/WalkthroughsMenu.json",
             R"({ "type": "WalkthroughsUIClickController" }, { "type": "WalkthroughsUIController" } ] },
        { "id": "spare")",
             R"({ "type": "LevelUIClickController" }, { "type": "LevelUIController" } ] },
        { "id": "spare")");
       },
       "tile 2 'tile2' needs a WalkthroughsUIClickController and a WalkthroughsUIController"},
      {"a sliding row without its spare",
       [](const fs::path& c) {
         // The trailing comma is removed with the key, which keeps the JSON valid.
         Replace(c / "Scenes/SelectLevelMenu.json", R"("additionalLevelPrefab": "spare",)", "");
       },
       "the spare tile (additionalLevelPrefab) is not set"},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    // A new folder for each pass, so that faults do not add up.
    TempDir work;
    fs::copy(FixtureDir("menus"), work.path(), fs::copy_options::recursive);
    fault.make(work.path());
    auto report = CheckFolder(work.path());
    std::vector<std::string> lines;
    for (const auto& problem : report.problems.items)
      lines.push_back(problem.ToString());
    // Exactly one problem: a fault that also sets off a second check fails here. As an ASSERT it
    // ends the whole test, leaving later faults untried, and it guards the lines[0] below against
    // an empty list.
    ASSERT_EQ(lines.size(), 1u) << report.problems.Summary();
    EXPECT_NE(lines[0].find(fault.expected), std::string::npos) << lines[0];
  }
}

// A content folder that is not a game (no start scene) needs no menu scenes, and one without a
// catalogue has no levels to check.
TEST(MenuChecks, OnlyAGameNeedsTheMenuScenes) {
  TempDir work;
  WriteFile(work.path() / "Scenes" / "Room.json", R"({ "nodes": [ { "id": "a", "name": "A" } ] })");
  // CheckFolder also starts a TestGame here, so the game must come up on a folder without a start
  // scene too.
  auto report = CheckFolder(work.path());
  EXPECT_TRUE(report.problems.empty()) << report.problems.Summary();
}

}  // namespace
}  // namespace keyhole::testing
