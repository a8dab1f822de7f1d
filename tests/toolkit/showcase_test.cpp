// The showcase scene as a player sees it: a headless screenshot sampled at known pixels, and the
// button that changes the status label.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/image.h"
#include "tests/support/harness.h"
#include "toolkit/label.h"
#include "toolkit/showcase/showcase.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::toolkit {
namespace {

using testing::TempDir;
using testing::TestGame;

// Image rows run from the top while the checks count from the bottom: in a 720 line image,
// yFromBottom 4 is row 715.
engine::Rgba8 Pixel(const engine::Image& image, int x, int yFromBottom) {
  return image.at(x, image.height() - 1 - yFromBottom);
}

// Allows a difference of 3 in each colour channel, so 40 matches 37 to 43; alpha is not compared.
void ExpectColor(engine::Rgba8 actual, engine::Rgba8 expected, const char* what) {
  auto near = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= 3; };
  EXPECT_TRUE(near(actual.r, expected.r) && near(actual.g, expected.g) &&
              near(actual.b, expected.b))
      << what << ": got " << int(actual.r) << "," << int(actual.g) << "," << int(actual.b);
}

// The content file and the scene built in code show the same.
class Showcase : public ::testing::TestWithParam<bool> {};

TEST_P(Showcase, ScreenshotShowsPanelsInOrderAndTheButtonChangesTheLabel) {
  TestGame game;
  const bool fromFile = GetParam();
  // The scene built in code gets a name of its own, so the two runs load different scenes;
  // everything after the load is shared.
  if (!fromFile) game.engine().scenes().RegisterBuilder("ShowcaseInCode", BuildShowcase);
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow(fromFile ? kShowcaseScene : "ShowcaseInCode"));
  EXPECT_FALSE(game.log().Contains("not found"));
  game.Step(2);

  TempDir dir;
  auto file = dir.path() / "showcase.png";
  ASSERT_TRUE(game.engine().SaveScreenshot(file));
  auto shot = engine::Image::Load(file);
  ASSERT_TRUE(shot);
  // The sample points below are absolute pixels, so another size would put them on other parts of
  // the picture.
  ASSERT_EQ(shot->width(), 1280);
  ASSERT_EQ(shot->height(), 720);

  // Screen centre is the interface origin; one UI unit is one pixel at 720 lines.
  ExpectColor(Pixel(*shot, 4, 4), {20, 30, 60, 255}, "backdrop stretched to the corner");
  ExpectColor(Pixel(*shot, 1275, 715), {20, 30, 60, 255}, "backdrop at the far corner");
  ExpectColor(Pixel(*shot, 620, 500), {200, 40, 40, 255}, "red card of the back panel");
  ExpectColor(Pixel(*shot, 750, 390), {40, 180, 80, 255}, "front panel over a deeper widget");
  ExpectColor(Pixel(*shot, 540, 150), {0x2e, 0x7d, 0x32, 255}, "button body");
  ExpectColor(Pixel(*shot, 1040, 400), {0xf5, 0xec, 0xd7, 255}, "frame sprite converted from SVG");

  auto* status = game.engine().scenes().FindNode("Status")->GetComponent<Label>();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text, "Not tapped yet");
  auto button = ScreenPointOf(*game.engine().scenes().FindNode("Button"));
  ASSERT_TRUE(button);
  // The screen centre is (640, 360), so the button sits 200 units below the interface origin.
  EXPECT_NEAR(button->x, 640.0f, 0.5f);
  EXPECT_NEAR(button->y, 160.0f, 0.5f);
  game.Tap(*button);
  // The wording changes from "time" to "times" at the second tap, and a tap beside the button
  // leaves the count alone.
  EXPECT_EQ(status->text, "Tapped 1 time");
  game.Tap(*button);
  EXPECT_EQ(status->text, "Tapped 2 times");
  game.Tap({100, 100});  // beside the button
  EXPECT_EQ(status->text, "Tapped 2 times");
}

TEST(ShowcaseProgram, TheGameProgramShowsItHeadless) {
  TempDir dir;
  auto shot = dir.path() / "shot.png";
  // Single quotes keep paths with spaces in one piece for the shell, and the temporary data folder
  // gives the run a place of its own. The program's output is discarded, so only the exit status
  // and the screenshot tell how it went.
  std::string command = std::string("'") + KEYHOLE_GAME_PROGRAM + "' --headless --scene " +
                        kShowcaseScene + " --frames 2 --data-dir '" + dir.path().string() +
                        "' --screenshot '" + shot.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  auto image = engine::Image::Load(shot);
  ASSERT_TRUE(image);
  ExpectColor(Pixel(*image, 750, 390), {40, 180, 80, 255}, "front panel over the back one");
}

// Bool() gives false and true, which appear as Code and File in the test names.
INSTANTIATE_TEST_SUITE_P(FileAndCode, Showcase, ::testing::Bool(),
                         [](const auto& run) { return run.param ? "File" : "Code"; });

}  // namespace
}  // namespace keyhole::toolkit
