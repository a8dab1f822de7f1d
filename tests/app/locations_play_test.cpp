// The manor fixture walked by a play script through the real game program: rooms, the close-up,
// the popup over the hall and the mentor, with the screenshots sampled where they must differ.
#include <gtest/gtest.h>

#include "engine/image.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

// Takes y counted up from the bottom edge and turns it into the image's row counted from the top:
// in an image 720 high, y 240 is row 479. yFromBottom must lie in 0 to height - 1.
engine::Rgba8 Pixel(const engine::Image& image, int x, int yFromBottom) {
  return image.at(x, image.height() - 1 - yFromBottom);
}

// Compares red, green and blue one by one and ignores alpha. With the default tolerance an
// expected red of 0x20 (32) accepts 26 to 38.
bool Near(engine::Rgba8 pixel, engine::Rgba8 expected, int tolerance = 6) {
  auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
  return close(pixel.r, expected.r) && close(pixel.g, expected.g) && close(pixel.b, expected.b);
}

std::string Text(engine::Rgba8 p) {
  return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
}

class ManorWalk : public ::testing::Test {
 protected:
  // The program runs once for the whole suite; the tests only read its output and the screenshots
  // it left in work_, so they can run in any order.
  static void SetUpTestSuite() {
    work_ = new TempDir();
    run_ = new ProgramRun(RunCommand(
        "cd '" + work_->path().string() + "' && '" + KEYHOLE_GAME_PROGRAM +
        "' --headless --content '" + FixtureDir("locations").string() + "' --data-dir '" +
        (work_->path() / "data").string() + "' --scene Manor --script '" +
        (FixtureDir("locations") / "manor.play").string() + "'"));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete work_;
  }
  // A missing screenshot is recorded as a failure, but the test goes on with a substitute of 1280
  // by 720, so that the pixel positions sampled afterwards stay inside the image.
  static engine::Image Shot(const std::string& name) {
    auto image = engine::Image::Load(work_->path() / name);
    EXPECT_TRUE(image.has_value()) << name;
    return image.value_or(engine::Image(1280, 720));
  }

  // Static because the suite's set-up has no fixture object, and each test gets a fixture object
  // of its own.
  static TempDir* work_;
  static ProgramRun* run_;
};
TempDir* ManorWalk::work_ = nullptr;
ProgramRun* ManorWalk::run_ = nullptr;

const engine::Rgba8 kHallWall{0x20, 0x30, 0x60, 255};
const engine::Rgba8 kStudyWall{0x20, 0x60, 0x30, 255};
const engine::Rgba8 kMentor{0xF0, 0xC0, 0x00, 255};

TEST_F(ManorWalk, TheScriptPassesAndEachStepDidWhatItSays) {
  EXPECT_EQ(run_->status, 0) << run_->output;
  // The tap on the painting under the popup's shade reached nothing: one close-up switch only.
  size_t first = run_->output.find("Switch location: [Location] Closeup");
  // Must stop the test here: npos + 1 wraps to 0, so the search below would start over, find
  // nothing again and pass.
  ASSERT_NE(first, std::string::npos) << run_->output;
  EXPECT_EQ(run_->output.find("Switch location: [Location] Closeup", first + 1), std::string::npos);
  EXPECT_FALSE(run_->Has("[error]")) << run_->output;
}

TEST_F(ManorWalk, TheMentorStandsOverTheDimmedStudyUntilItsLastPart) {
  engine::Image mentor = Shot("mentor.png");
  EXPECT_TRUE(Near(Pixel(mentor, 1120, 240), kMentor)) << Text(Pixel(mentor, 1120, 240));
  engine::Rgba8 shaded = Pixel(mentor, 640, 500);
  // The wall's green is 0x60 (96), so the shaded pixel must be below 86, a larger gap than the 6
  // that Near allows.
  EXPECT_LT(shaded.g, kStudyWall.g - 10) << "the lock screen dims the study " << Text(shaded);

  engine::Image study = Shot("study.png");
  // The same two points as above: with the mentor gone, the first shows the wall too.
  EXPECT_TRUE(Near(Pixel(study, 1120, 240), kStudyWall)) << Text(Pixel(study, 1120, 240));
  EXPECT_TRUE(Near(Pixel(study, 640, 500), kStudyWall)) << "the lock screen is off again";
}

TEST_F(ManorWalk, ThePopupDimsTheHallBehindIt) {
  engine::Image popup = Shot("popup.png");
  engine::Image hall = Shot("hall.png");
  EXPECT_TRUE(Near(Pixel(hall, 100, 400), kHallWall)) << Text(Pixel(hall, 100, 400));
  engine::Rgba8 dimmed = Pixel(popup, 100, 400);
  // Half of the wall's blue 0x60 is 48, so together with the next check the dimmed blue must lie
  // in 1 to 47.
  EXPECT_LT(dimmed.b, kHallWall.b / 2) << Text(dimmed);
  EXPECT_GT(dimmed.b, 0) << "the hall still shows through " << Text(dimmed);
  EXPECT_TRUE(Near(Pixel(popup, 640, 360), {0xA0, 0xA0, 0xA0, 255}))
      << Text(Pixel(popup, 640, 360));
}

// The panel at the right: the key and the handle in the first two cells, then the chest key
// alone in the first cell after the combination.
TEST_F(ManorWalk, TheInventoryPanelShowsTheTakenAndTheCombinedItems) {
  const engine::Rgba8 kKey{0xE0, 0xD0, 0x40, 255};
  const engine::Rgba8 kHandle{0x40, 0xA0, 0xE0, 255};
  const engine::Rgba8 kChestKey{0xF0, 0x40, 0x80, 255};
  engine::Image filled = Shot("inventory.png");
  // The sampled cells are 81 pixels apart, going down from y 605 to 524 and 443.
  EXPECT_TRUE(Near(Pixel(filled, 1225, 605), kKey)) << Text(Pixel(filled, 1225, 605));
  EXPECT_TRUE(Near(Pixel(filled, 1225, 524), kHandle)) << Text(Pixel(filled, 1225, 524));
  EXPECT_FALSE(Near(Pixel(filled, 1225, 443), kKey)) << "the third cell is empty";

  engine::Image combined = Shot("combined.png");
  EXPECT_TRUE(Near(Pixel(combined, 1225, 605), kChestKey)) << Text(Pixel(combined, 1225, 605));
  // The handle was used up by the combination, so its colour must be gone from the second cell.
  EXPECT_FALSE(Near(Pixel(combined, 1225, 524), kHandle)) << Text(Pixel(combined, 1225, 524));
}

}  // namespace
}  // namespace keyhole::testing
