// The demo's levels, each solved by its walkthrough (tests/fixtures/demo/<level>.play) through the
// real game program on the shipped content, from the start menu and the level selection to the
// next level's first frame (after the last level, the end of the game): every step a player
// takes, the hints, the level's golden key and the exit; the player's records keep the progress,
// and the screenshots are sampled where the walkthrough changed what shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "engine/image.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

// A pixel test on one screenshot, at a point in pixels from the top left.
struct Sample {
  std::string shot;
  int x;
  int y;
  std::string what;
  bool (*holds)(engine::Rgba8);
};

struct Walkthrough {
  std::string scene;      // the level's scene
  std::string script;     // its play script in tests/fixtures/demo
  std::string goldenKey;  // the collected golden key's trace name
  std::vector<Sample> samples;
};

// The level states of a player who has finished the levels before `index` and has the one at
// `index` open: the shipped catalogue with its states rewritten, in the order it lists them.
std::string CatalogueUpTo(size_t index) {
  std::string text = ReadFile(DemoContentDir() / "Resources" / "UserSettings" / "PackConfig.xml");
  const std::regex state(R"re(currentLevelState="[A-Za-z_]+")re");
  std::string out;
  size_t level = 0;
  auto last = text.cbegin();
  for (auto it = std::sregex_iterator(text.begin(), text.end(), state);
       it != std::sregex_iterator(); ++it, ++level) {
    out.append(last, text.cbegin() + it->position());
    const char* name = level < index    ? "Level_Complete"
                       : level == index ? "Level_Open"
                                        : "Level_Close";
    out += std::string("currentLevelState=\"") + name + "\"";
    last = text.cbegin() + it->position() + it->length();
  }
  out.append(last, text.cend());
  return out;
}

// The walkthrough of the level at `index`, from the start menu through the level selection.
ProgramRun Play(const Walkthrough& level, size_t index, const TempDir& work,
                const std::string& screen = "1280x720") {
  WriteFile(work.path() / "data" / "UserSettings" / "PackConfig.xml", CatalogueUpTo(index));
  return RunCommand("cd '" + work.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM +
                    "' --headless --screen " + screen + " --lang English --content '" +
                    DemoContentDir().string() + "' --data-dir '" + (work.path() / "data").string() +
                    "' --script '" + (FixtureDir("demo") / level.script).string() + "'");
}

std::string Text(engine::Rgba8 p) {
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

bool Dark(engine::Rgba8 p) {
  return p.r < 60 && p.g < 45 && p.b < 35;
}
bool Lit(engine::Rgba8 p) {
  return p.r > 200 && p.g > 170;
}
bool Filled(engine::Rgba8 p) {
  return p.r > 80 && p.g > 55;
}
bool Black(engine::Rgba8 p) {
  return p.r < 60 && p.g < 60 && p.b < 60;
}
bool Gold(engine::Rgba8 p) {
  return p.r > 190 && p.g > 140 && p.b < 110;
}
bool Grey(engine::Rgba8 p) {
  return p.r > 100 && std::abs(p.r - p.g) < 12 && std::abs(p.g - p.b) < 12;
}
bool Warm(engine::Rgba8 p) {
  return p.r > 190 && p.b < 150;
}
bool Red(engine::Rgba8 p) {
  return p.r > 150 && p.g < 120 && p.b < 110;
}
bool Purple(engine::Rgba8 p) {
  return p.r > 60 && p.b > 60 && p.g < 60 && std::abs(p.r - p.b) < 20;
}

// Inside an inventory cell, left of its item picture; cells counted from the top of the panel.
constexpr int kCellLeft = 1178;
constexpr int CellY(int cell) {
  return 86 + 81 * cell;
}

std::vector<Walkthrough> Levels() {
  return {
      // The inventory fills and empties as items are taken, combined and used; the door stands
      // open at the end.
      {"Study",
       "study.play",
       "StudyGoldenKey",
       {{"study_room.png", kCellLeft, CellY(0), "the handle's cell", Filled},
        {"study_room.png", kCellLeft, CellY(1), "the small key's cell", Filled},
        {"study_room.png", kCellLeft, CellY(2), "the third cell", Dark},
        {"study_desk.png", kCellLeft, CellY(0), "the magnifier alone", Filled},
        {"study_desk.png", kCellLeft, CellY(1), "nothing after the magnifier", Dark},
        {"study_door.png", kCellLeft, CellY(0), "the key used up", Dark},
        {"study_door.png", 300, 410, "the open door's light", Lit},
        {"study_start.png", 300, 410, "the shut door", [](engine::Rgba8 p) { return !Lit(p); }}}},
      // The tray's stone slid to the left wall, the sunflower grown, the garden door open.
      {"Greenhouse",
       "greenhouse.play",
       "GreenhouseGoldenKey",
       {{"greenhouse_front.png", kCellLeft, CellY(0), "the can's cell", Filled},
        {"greenhouse_tray.png", 765, 305, "the brass plate, free", Gold},
        {"greenhouse_tray.png", 395, 485, "the tray's floor",
         [](engine::Rgba8 p) { return !Grey(p); }},
        {"greenhouse_tray_solved.png", 395, 485, "the stone at the left wall", Grey},
        {"greenhouse_bloom.png", 421, 190, "a sunflower petal", Gold},
        {"greenhouse_bloom.png", kCellLeft, CellY(0), "the can used up", Dark},
        {"greenhouse_front.png", 300, 300, "the padlocked door's glass",
         [](engine::Rgba8 p) { return !Warm(p); }},
        {"greenhouse_door.png", 300, 300, "the evening through the open door", Warm}}},
      // The winding key made, the red knob led round to IIII, the bolt drawn.
      {"ClockRoom",
       "clock_room.play",
       "ClockRoomGoldenKey",
       {{"clock_room.png", kCellLeft, CellY(1), "the key head's cell", Filled},
        {"clock_bench.png", kCellLeft, CellY(0), "the winding key", Filled},
        {"clock_bench.png", kCellLeft, CellY(1), "the minute hand", Filled},
        {"clock_bench.png", kCellLeft, CellY(2), "nothing after them", Dark},
        {"clock_face.png", 684, 410, "the dial by IIII", [](engine::Rgba8 p) { return !Red(p); }},
        {"clock_four.png", 684, 410, "the red knob by IIII", Red},
        {"clock_four.png", kCellLeft, CellY(0), "everything used", Dark},
        {"clock_start.png", 300, 300, "the bolted door", [](engine::Rgba8 p) { return !Warm(p); }},
        {"clock_door.png", 300, 300, "the stairs through the open door", Warm}}},
      // A wrong key sets every key back up; the tune played, the lid opens; the skylight open.
      {"Attic",
       "attic.play",
       "AtticGoldenKey",
       {{"attic_sheet.png", 370, 370, "the sheet's first note, yellow", Gold},
        {"attic_piano_wrong.png", 580, 480, "the yellow key up again", Lit},
        {"attic_piano_half.png", 580, 480, "the yellow key played",
         [](engine::Rgba8 p) { return !Lit(p); }},
        {"attic_piano_half.png", 400, 232, "the lid still shut", Red},
        {"attic_piano_open.png", 400, 232, "the lid open on its velvet", Purple},
        {"attic_start.png", 560, 190, "the skylight's glass",
         [](engine::Rgba8 p) { return !Warm(p); }},
        {"attic_skylight.png", 560, 190, "the evening through the skylight", Warm},
        {"attic_skylight.png", kCellLeft, CellY(0), "the crank used up", Dark}}},
      // The recess lit, the drums at gull and fish on the way, the chest open, the stairs open.
      {"KeepersRoom",
       "keepers_room.play",
       "KeepersRoomGoldenKey",
       {{"keeper_recess_dark.png", 480, 290, "the sampler in the dark", Dark},
        {"keeper_recess_lit.png", 480, 290, "the sampler by candlelight", Lit},
        {"keeper_drums.png", 710, 370, "the second drum's fish",
         [](engine::Rgba8 p) { return p.b > 80 && p.r < 60; }},
        {"keeper_drums.png", 520, 520, "the chest still shut",
         [](engine::Rgba8 p) { return !Black(p); }},
        {"keeper_chest.png", 520, 520, "inside the open chest", Black},
        {"keeper_room.png", 330, 330, "the blue stairs door",
         [](engine::Rgba8 p) { return !Lit(p); }},
        {"keeper_door.png", 330, 330, "the lit stairs", Lit}}},
      // The clear lens from the bottom stop to the top, the beam out over the sea.
      {"LampRoom",
       "lamp_room.play",
       "LampRoomGoldenKey",
       {{"lamp_room.png", kCellLeft, CellY(2), "the lighter's cell", Filled},
        {"lamp_lenses.png", 580, 500, "the clear lens on the bottom stop", Lit},
        {"lamp_lenses_set.png", 580, 500, "the bottom stop free",
         [](engine::Rgba8 p) { return !Lit(p); }},
        {"lamp_room.png", 1000, 250, "the night sky", [](engine::Rgba8 p) { return !Grey(p); }},
        {"lamp_lit.png", 1000, 250, "the beam across the sky", Grey},
        {"lamp_door.png", kCellLeft, CellY(0), "everything used", Dark}}},
      // The flood over the floor until the pump runs; the moon through the tunnel door.
      {"Cellar",
       "cellar.play",
       "CellarGoldenKey",
       {{"cellar_room.png", 640, 620, "the flood", [](engine::Rgba8 p) { return p.b > p.r + 30; }},
        {"cellar_drained.png", 640, 620, "the floor pumped dry",
         [](engine::Rgba8 p) { return p.b < p.r + 10; }},
        {"cellar_start.png", 300, 300, "the shut tunnel door",
         [](engine::Rgba8 p) { return !Lit(p); }},
        {"cellar_door.png", 300, 300, "the moon through the open door", Lit},
        {"cellar_door.png", kCellLeft, CellY(0), "everything used", Dark},
        // The end of the game: the win panel's cream card over the menus' backdrop.
        {"cellar_next.png", 640, 250, "the end-of-game card",
         [](engine::Rgba8 p) { return p.r > 230 && p.g > 220 && p.b > 200; }}}},
  };
}

// Test names show the level, not the bytes of the record.
void PrintTo(const Walkthrough& level, std::ostream* out) {
  *out << level.scene;
}

class DemoLevel : public ::testing::TestWithParam<Walkthrough> {};

TEST_P(DemoLevel, TheWalkthroughSolvesTheLevelAndCollectsItsGoldenKey) {
  const Walkthrough& level = GetParam();
  const std::vector<Walkthrough> levels = Levels();
  size_t index = 0;
  while (levels[index].scene != level.scene)
    ++index;
  TempDir work;
  ProgramRun run = Play(level, index, work);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(run.Has("[error]")) << run.output;
  EXPECT_FALSE(run.Has("[warning]")) << run.output;
  EXPECT_TRUE(
      run.Has("Level tile: starting level " + std::to_string(index) + " (" + level.scene + ")"))
      << run.output;
  EXPECT_TRUE(run.Has("ACTION! Collect item: [Gameplay] " + level.goldenKey)) << run.output;
  EXPECT_TRUE(run.Has("ACTION! Load level: [Next Level]")) << run.output;
  // The player's records: the golden key collected, the level complete, the next one open.
  EXPECT_NE(ReadFile(work.path() / "data" / "UserSettings" / "UserData.xml")
                .find("collecteditemscount=\"1\""),
            std::string::npos);
  const std::string catalogue = ReadFile(work.path() / "data" / "UserSettings" / "PackConfig.xml");
  EXPECT_NE(catalogue.find("sceneName=\"" + level.scene + "\" iconName=\"" + level.scene +
                           "\" currentLevelState=\"Level_Complete\""),
            std::string::npos)
      << catalogue;
  if (index + 1 < levels.size()) {
    const std::string& next = levels[index + 1].scene;
    EXPECT_NE(catalogue.find("sceneName=\"" + next + "\" iconName=\"" + next +
                             "\" currentLevelState=\"Level_Open\""),
              std::string::npos)
        << catalogue;
  }
  for (const Sample& s : level.samples) {
    auto shot = engine::Image::Load(work.path() / s.shot);
    ASSERT_TRUE(shot) << s.shot;
    engine::Rgba8 p = shot->at(s.x, s.y);
    EXPECT_TRUE(s.holds(p)) << s.shot << ": " << s.what << " " << Text(p);
  }
}

// The same walkthrough on the widest screen, where a unit is 1.5 pixels: its drags are in scene
// units, so every piece still lands where the level wants it.
TEST_P(DemoLevel, TheWalkthroughSolvesTheLevelOnTheWidestScreen) {
#if defined(__SANITIZE_ADDRESS__)
  // What this adds is arithmetic (drags in units on a screen of another scale); the sanitized
  // build already runs every walkthrough once above, and a second full run per level there would
  // cost minutes of a two-core CI run.
  GTEST_SKIP() << "runs in the release build";
#endif
  const Walkthrough& level = GetParam();
  const std::vector<Walkthrough> levels = Levels();
  size_t index = 0;
  while (levels[index].scene != level.scene)
    ++index;
  TempDir work;
  ProgramRun run = Play(level, index, work, "2560x1080");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.Has("ACTION! Load level: [Next Level]")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoLevel, ::testing::ValuesIn(Levels()),
                         [](const auto& level) { return level.param.scene; });

// The bonus level's walkthrough (secret_room.play) for a player who has finished every level and
// found every golden key: in through the level list's secret-room button, the vault solved, and
// its exit the end of the game, whose Proceed opens the more-games menu and its Back the start
// menu. The catalogue and the key count stay as they were: the vault is no level of the catalogue.
TEST(DemoSecretRoom, TheWalkthroughOpensTheVaultAndTheEndLeadsToMoreGames) {
  TempDir work;
  const std::filesystem::path settings = work.path() / "data" / "UserSettings";
  const std::string done = CatalogueUpTo(Levels().size());
  WriteFile(settings / "PackConfig.xml", done);
  WriteFile(settings / "UserData.xml",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<UserData savedlevelindex=\"-1\" collecteditemscount=\"7\" />\n");
  ProgramRun run =
      RunCommand("cd '" + work.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM +
                 "' --headless --lang English --content '" + DemoContentDir().string() +
                 "' --data-dir '" + (work.path() / "data").string() + "' --script '" +
                 (FixtureDir("demo") / "secret_room.play").string() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(run.Has("[error]")) << run.output;
  EXPECT_FALSE(run.Has("[warning]")) << run.output;
  EXPECT_TRUE(run.Has("ACTION! Load level: [Win all Game]")) << run.output;
  // The start menu twice: where the script starts, and behind the more-games menu's Back.
  const std::regex startMenu("Scene loaded: StartMenu");
  EXPECT_EQ(std::distance(std::sregex_iterator(run.output.begin(), run.output.end(), startMenu),
                          std::sregex_iterator()),
            2)
      << run.output;
  EXPECT_EQ(ReadFile(settings / "PackConfig.xml"), done);
  EXPECT_NE(ReadFile(settings / "UserData.xml").find("collecteditemscount=\"7\""),
            std::string::npos);
  const Sample samples[] = {
      {"vault_start.png", 280, 300, "the shut stone door", [](engine::Rgba8 p) { return !Lit(p); }},
      {"vault_room.png", kCellLeft, CellY(0), "the crowbar's cell", Filled},
      {"vault_niche.png", 870, 325, "the gem behind the block", Red},
      {"vault_niche.png", kCellLeft, CellY(0), "the crowbar used up", Dark},
      {"vault_rings.png", 410, 330, "the left ring's arrow, down", Lit},
      {"vault_rings_open.png", 370, 360, "the left ring's arrow, left", Lit},
      {"vault_rings_open.png", 410, 330, "the left ring's arrow gone from below",
       [](engine::Rgba8 p) { return !Lit(p); }},
      {"vault_chest.png", 580, 470, "the empty socket", Black},
      {"vault_chest_open.png", 580, 320, "the gold in the open chest", Lit},
      {"vault_door.png", 280, 300, "the daylight through the open door", Lit},
      {"vault_door.png", kCellLeft, CellY(0), "everything used", Dark},
      {"vault_end.png", 640, 250, "the end-of-game card",
       [](engine::Rgba8 p) { return p.r > 230 && p.g > 220 && p.b > 200; }},
  };
  for (const Sample& s : samples) {
    auto shot = engine::Image::Load(work.path() / s.shot);
    ASSERT_TRUE(shot) << s.shot;
    engine::Rgba8 p = shot->at(s.x, s.y);
    EXPECT_TRUE(s.holds(p)) << s.shot << ": " << s.what << " " << Text(p);
  }
}

// Every level of the shipped catalogue has its scene, its tile picture (named after the scene, as
// its icon is) and a walkthrough above.
TEST(DemoCatalogue, EveryLevelHasItsSceneItsPictureAndAWalkthrough) {
  const std::string catalogue =
      ReadFile(DemoContentDir() / "Resources" / "UserSettings" / "PackConfig.xml");
  const std::regex level(R"re(sceneName="([^"]+)" iconName="([^"]+)")re");
  std::vector<std::string> scenes;
  for (auto it = std::sregex_iterator(catalogue.begin(), catalogue.end(), level);
       it != std::sregex_iterator(); ++it) {
    const std::string scene = (*it)[1];
    const std::string icon = (*it)[2];
    scenes.push_back(scene);
    EXPECT_TRUE(std::filesystem::exists(DemoContentDir() / "Scenes" / (scene + ".json"))) << scene;
    EXPECT_EQ(icon, scene);
    EXPECT_TRUE(std::filesystem::exists(DemoContentDir() / "Art" / (scene + ".svg"))) << scene;
  }
  std::vector<std::string> walked;
  for (const Walkthrough& w : Levels())
    walked.push_back(w.scene);
  EXPECT_EQ(scenes, walked);
}

// The level frame on the narrowest, the common and the widest screens: the inventory panel hugs
// the right edge, the turn button the bottom right corner, the button bar the top centre, and the
// room stays centred (the greenhouse's door keeps its place from the middle), at any width.
TEST(DemoLayout, TheFrameKeepsItsPlacesOnEveryScreen) {
  TempDir work;
  WriteFile(work.path() / "layout.play",
            "tap ui/mentor-continue\ntap ui/mentor-continue\nwait 2\nscreenshot layout.png\n");
  struct Place {
    const char* what;
    bool fromRight;  // x counts units in from the right edge, else from the centre
    double x;
    double y;  // units from the top
    bool (*holds)(engine::Rgba8);
  };
  const Place places[] = {
      {"the inventory panel's leather", true, 112, 148,
       [](engine::Rgba8 p) { return p.r > 120 && p.r < 170 && p.g > 85 && p.g < 120 && p.b < 70; }},
      {"the turn button's arrow", true, 52, 674,
       [](engine::Rgba8 p) { return p.r > 220 && p.g > 190 && p.b < 150; }},
      {"the bar's hint button", false, -135, 50,
       [](engine::Rgba8 p) { return p.r > 240 && p.g > 230; }},
      {"the garden door's glass", false, -310, 296,
       [](engine::Rgba8 p) { return p.b > p.r + 30 && p.r < 80; }},
  };
  for (const char* screen : {"1024x768", "1280x720", "2560x1080"}) {
    ProgramRun run = RunCommand(
        "cd '" + work.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM + "' --headless --screen " +
        screen + " --content '" + DemoContentDir().string() + "' --data-dir '" +
        (work.path() / screen).string() + "' --scene Greenhouse --script layout.play");
    ASSERT_EQ(run.status, 0) << run.output;
    auto shot = engine::Image::Load(work.path() / "layout.png");
    ASSERT_TRUE(shot) << screen;
    const double scale = shot->height() / 720.0;  // pixels per unit
    for (const Place& place : places) {
      double x =
          place.fromRight ? shot->width() - place.x * scale : shot->width() / 2.0 + place.x * scale;
      engine::Rgba8 p = shot->at(static_cast<int>(x), static_cast<int>(place.y * scale));
      EXPECT_TRUE(place.holds(p)) << screen << ": " << place.what << " " << Text(p);
    }
  }
}

// The start menu on the narrowest, the common and the widest screens: the emblem, then Play,
// Options and More games below it, each button centred across the screen at its place from the
// middle, wholly on the screen, at least 44 units each way, and none touching the next. A button's
// box is measured from its middle out to the backdrop (the only bluish colour around it).
TEST(DemoLayout, TheStartMenuKeepsItsButtonsOnEveryScreen) {
  TempDir work;
  struct Box {
    int left, top, right, bottom;
  };
  for (const char* screen : {"1024x768", "1280x720", "2560x1080"}) {
    const std::string shotName = std::string("start_") + screen + ".png";
    ProgramRun run = RunCommand(
        "cd '" + work.path().string() + "' && '" + KEYHOLE_GAME_PROGRAM + "' --headless --screen " +
        screen + " --lang English --content '" + DemoContentDir().string() + "' --data-dir '" +
        (work.path() / screen).string() + "' --frames 3 --screenshot " + shotName);
    ASSERT_EQ(run.status, 0) << run.output;
    auto shot = engine::Image::Load(work.path() / shotName);
    ASSERT_TRUE(shot) << screen;
    const int width = shot->width();
    const int height = shot->height();
    const double scale = height / 720.0;  // pixels per unit
    auto backdrop = [&](int x, int y) {
      engine::Rgba8 p = shot->at(x, y);
      return p.b > p.r + 5;
    };
    // Out from (x, y) while the pixels are not the backdrop; the edge of the screen ends the walk
    // too, and a box that reaches it is off the screen.
    auto measure = [&](int x, int y) {
      Box box{x, y, x, y};
      while (box.left > 0 && !backdrop(box.left - 1, y))
        --box.left;
      while (box.right < width - 1 && !backdrop(box.right + 1, y))
        ++box.right;
      while (box.top > 0 && !backdrop(x, box.top - 1))
        --box.top;
      while (box.bottom < height - 1 && !backdrop(x, box.bottom + 1))
        ++box.bottom;
      return box;
    };
    // The emblem's gold rim at its top, 200 + 77 units above the middle.
    engine::Rgba8 rim = shot->at(width / 2, static_cast<int>(height / 2.0 - (200 + 77) * scale));
    EXPECT_TRUE(rim.r > 220 && rim.g > 140 && rim.b < 80) << screen << ": the emblem " << Text(rim);
    const int emblemBottom = static_cast<int>(height / 2.0 - (200 - 80) * scale);

    const struct {
      const char* name;
      double y;  // units above the middle
    } buttons[] = {{"Play", -70}, {"Options", -180}, {"More games", -275}};
    int above = emblemBottom;
    for (const auto& button : buttons) {
      const int cy = static_cast<int>(height / 2.0 - button.y * scale);
      ASSERT_FALSE(backdrop(width / 2, cy)) << screen << ": no " << button.name << " button";
      Box box = measure(width / 2, cy);
      const std::string what = std::string(screen) + ": " + button.name;
      EXPECT_GT(box.left, 0) << what;
      EXPECT_LT(box.right, width - 1) << what;
      EXPECT_GT(box.top, 0) << what;
      EXPECT_LT(box.bottom, height - 1) << what;
      EXPECT_LE(std::abs(box.left + box.right - (width - 1)), 2) << what << " is not centred";
      EXPECT_LE(std::abs(box.top + box.bottom - 2 * cy), 3) << what << " is off its place";
      EXPECT_GE(box.right - box.left + 1, 44 * scale) << what;
      EXPECT_GE(box.bottom - box.top + 1, 44 * scale) << what;
      EXPECT_GT(box.top, above) << what << " overlaps what is above it";
      above = box.bottom;
    }
  }
}

}  // namespace
}  // namespace keyhole::testing
