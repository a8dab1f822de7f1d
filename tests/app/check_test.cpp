// The checker as a player-facing program: `keyhole check DIR`.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

using ToolRun = ProgramRun;

// The arguments join the command line as they are, so a caller must quote a path that needs it,
// and an empty string runs the check with no folder.
ToolRun Check(const std::string& arguments) {
  return RunCommand(std::string(KEYHOLE_GAME_PROGRAM) + " check " + arguments);
}

TEST(CheckTool, TheShippedContentIsClean) {
  ToolRun run = Check(DemoContentDir().string());
  EXPECT_EQ(run.status, 0) << run.output;
}

TEST(CheckTool, FaultsExitWithOneAndUsageErrorsWithTwo) {
  // All three findings must come from one run, so the checker has to carry on after the syntax
  // error.
  ToolRun faulty = Check(FixtureDir("content/faulty").string());
  EXPECT_EQ(faulty.status, 1);
  EXPECT_NE(faulty.output.find("Scenes/Syntax.json:1:14: syntax error"), std::string::npos);
  EXPECT_NE(faulty.output.find("nodes[0].components[1].fields.clip: missing sound 'nope'"),
            std::string::npos)
      << faulty.output;
  EXPECT_NE(faulty.output.find("unknown component type 'LoaderTestNames'"), std::string::npos);

  // A folder that does not exist counts as a usage error, just like a missing argument.
  EXPECT_EQ(Check("/nonexistent/content").status, 2);
  EXPECT_EQ(Check("").status, 2);
}

// Every scene runs on the smallest screens; its tap targets are measured in points of the screen
// scaled to the design height, and tapped where they lie.
TEST(CheckTool, TapTargetsUnder44PointsAndCoveredOnesAreFindings) {
  ToolRun run = Check(FixtureDir("touch").string());
  EXPECT_EQ(run.status, 1) << run.output;
  for (const char* screen : {"1024x768", "1334x750"}) {
    EXPECT_TRUE(
        run.Has(std::string("Scenes/Targets.json: UI Root/Small: tap target 30x30 points at ") +
                screen + ": under 44 points a side"))
        << run.output;
    EXPECT_TRUE(run.Has(
        std::string(
            "Scenes/Targets.json: UI Root/Hidden: tap target covered by UI Root/Cover at ") +
        screen + ": no tap reaches it"))
        << run.output;
  }
  EXPECT_FALSE(run.Has("UI Root/Fine")) << run.output;
  EXPECT_FALSE(run.Has("UI Root/Cover:")) << run.output;
  // The fixture has English and German texts; these hold in both, so they name neither.
  EXPECT_FALSE(
      run.Has("Scenes/Targets.json: UI Root/Small: tap target 30x30 points at 1024x768 in"))
      << run.output;
}

// The same fixture's menu, in each language of its table: themed buttons spaced for English that
// overlap in German's wider metrics, a button past the right edge of every screen and one cut by
// the left edge of the 4:3 one; two room objects lying over each other are no finding.
TEST(CheckTool, OverlappingInterfaceButtonsAndTargetsOffTheScreenAreFindings) {
  ToolRun run = Check(FixtureDir("touch").string());
  EXPECT_EQ(run.status, 1) << run.output;
  const std::string overlap =
      "Scenes/Menu.json: UI Root/Ok: tap target overlaps UI Root/No by 20x72 points at ";
  const struct {
    std::string line;
    bool found;
  } cases[] = {
      {overlap + "1024x768 in German: a tap near their shared edge may reach the one not aimed at",
       true},
      {overlap + "1334x750 in German: ", true},
      {overlap + "1024x768: ", false},  // not in English
      {"UI Root/No: tap target overlaps", false},
      {"Scenes/Menu.json: UI Root/Gone: tap target at 1024x768: wholly off the screen: no tap "
       "reaches it",
       true},
      {"Scenes/Menu.json: UI Root/Gone: tap target at 1334x750: wholly off the screen", true},
      {"Scenes/Menu.json: UI Root/Cut: tap target at 1024x768: partly off the screen: 30 points "
       "past the left edge",
       true},
      {"UI Root/Cut: tap target at 1334x750", false},  // 16:9 is wider
      {"UI Root/Table", false},
      {"UI Root/Key", false},
  };
  for (const auto& expected : cases)
    EXPECT_EQ(run.Has(expected.line), expected.found) << expected.line << "\n" << run.output;
}

TEST(CheckTool, AFolderWithNothingToCheckIsNotClean) {
  TempDir empty;
  // Both folders exist, so the expected status is 1 and not 2.
  for (const std::string& folder : {empty.path().string(), std::string("/")}) {
    ToolRun run = Check("'" + folder + "'");
    EXPECT_EQ(run.status, 1) << folder << ": " << run.output;
    EXPECT_TRUE(run.Has("not a content folder")) << folder << ": " << run.output;
  }
}

// A content folder carries everything it needs: a copy of the shipped one, anywhere, checks clean
// and its game finds the demo art.
TEST(CheckTool, ACopyOfTheShippedContentIsSelfContained) {
  TempDir copy;
  std::filesystem::copy(DemoContentDir(), copy.path() / "content",
                        std::filesystem::copy_options::recursive);
  ToolRun run = Check(copy.path().string() + "/content");
  EXPECT_EQ(run.status, 0) << run.output;
  TestGame game({.content = copy.path() / "content"});
  for (const char* sprite : {"white", "key", "keyhole", "panel_frame", "button_normal"})
    EXPECT_TRUE(game.engine().resources().HasSprite(sprite)) << sprite;
}

// Files the game would fail to read are problems of the folder, though every name resolves.
TEST(CheckTool, FilesTheGameCannotReadAreProblems) {
  TempDir copy;
  const std::filesystem::path content = copy.path() / "content";
  std::filesystem::copy(DemoContentDir(), content, std::filesystem::copy_options::recursive);
  // A PNG header declaring 100000 x 100000 pixels (signature, then the IHDR chunk).
  const unsigned char huge[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0, 0,
                                13,   'I',  'H', 'D', 'R',  0,    0x01, 0x86, 0xA0, 0, 0x01,
                                0x86, 0xA0, 8,   6,   0,    0,    0,    0,    0,    0, 0};
  const struct {
    const char* file;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"Resources/Sprites/key.png", "not an image",
       "Resources/Sprites/key.png: the sprite does not decode: not a PNG or JPEG"},
      {"Resources/Sprites/huge.png", std::string(reinterpret_cast<const char*>(huge), sizeof huge),
       "Resources/Sprites/huge.png: the sprite does not decode: PNG of 100000x100000, over the "
       "limit of 4096x4096"},
      {"Resources/Sounds/loop1.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16),
       "Resources/Sounds/loop1.wav: the sound does not decode: not a WAV file that decodes"},
      {"Resources/UserSettings/UserData.xml", "<UserData savedlevelindex=\"two\" />",
       "Resources/UserSettings/UserData.xml: the settings default does not parse: "},
      {"Resources/ApplicationSettings/AppSettings.xml", "<AppSettings cellsInInventory=\"6\"",
       "Resources/ApplicationSettings/AppSettings.xml: the settings default does not parse: "},
  };
  for (const auto& broken : cases)
    WriteFile(content / broken.file, broken.bytes);
  ToolRun run = Check(content.string());
  EXPECT_EQ(run.status, 1);
  for (const auto& broken : cases)
    EXPECT_TRUE(run.Has(broken.problem)) << broken.problem << "\n" << run.output;
}

// The tool runs the checks that the game layer registers, next to the engine's own.
TEST(CheckTool, RunsTheGameLayersChecks) {
  TempDir content;
  // The nodes differ in id and name, leaving the repeated component as the fault. It is reported
  // on B, the later node, and the message points back to A.
  WriteFile(content.path() / "Scenes" / "Twice.json", R"({ "nodes": [
    { "id": "a", "name": "A", "components": [ { "type": "PackConfigManager" } ] },
    { "id": "b", "name": "B", "components": [ { "type": "PackConfigManager" } ] } ] })");
  ToolRun run = Check(content.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.Has("Scenes/Twice.json: B: a second PackConfigManager (the first is on A)"))
      << run.output;
}

}  // namespace
}  // namespace keyhole::testing
