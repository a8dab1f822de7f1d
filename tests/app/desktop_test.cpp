// The real desktop path: the game program in an X window on a virtual display (Xvfb), clicked
// with xdotool as a person would and captured with ImageMagick's import. The window shows what
// a headless screenshot of the same scene shows, pressing the showcase's button changes the
// pixels under it, and after the click the window matches a headless frame after a tap. Both ways
// of drawing a window are run, whichever this machine's SDL would choose: the engine's canvas
// into the window's surface and SDL_Renderer (Mesa's OpenGL when it is installed, else SDL's
// software renderer).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "engine/image.h"
#include "tests/support/harness.h"
#include "tests/support/image_compare.h"
#include "tests/support/processes.h"

namespace keyhole::testing {
namespace {

namespace fs = std::filesystem;

// The showcase's button and status label, in window pixels from the top left.
constexpr int kButtonX = 640, kButtonY = 560;
struct Region {
  int x0, y0, x1, y1;
};
constexpr Region kButton{495, 525, 785, 595};
constexpr Region kStatus{500, 630, 780, 670};

class Desktop : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
      if (FindProgram(tool).empty()) {
        GTEST_SKIP() << tool << " is not installed (scripts/setup installs Xvfb, xdotool and "
                     << "ImageMagick): the desktop path is not tested here";
      }
    }
    display_.emplace(FindProgram("Xvfb"), "1280x720x24");
    ASSERT_FALSE(display_->name().empty()) << "Xvfb did not start";
  }

  // A command run with the virtual display.
  ProgramRun OnDisplay(const std::string& command) {
    return RunCommand("DISPLAY=" + display_->name() + " " + command);
  }

  // Captures the window; none when import fails.
  std::optional<engine::Image> Capture(const std::string& name) {
    const fs::path file = work_.path() / (name + ".png");
    ProgramRun run = OnDisplay("import -window " + window_ + " '" + file.string() + "'");
    if (run.status != 0) return std::nullopt;
    return engine::Image::Load(file);
  }

  // Captures until `ready` holds of the picture (the game draws at its own pace), for up to
  // 30 seconds (a sanitizer build on a busy two-core machine is slow; a passing run returns at
  // the first capture that holds); the last capture either way.
  std::optional<engine::Image> CaptureWhen(const std::string& name,
                                           const std::function<bool(const engine::Image&)>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<engine::Image> shot;
    for (;;) {
      shot = Capture(name);
      if ((shot && ready(*shot)) || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return shot;
  }

  // A headless screenshot of the showcase, after the play script's steps.
  std::optional<engine::Image> Headless(const std::string& name, const std::string& steps) {
    const fs::path script = work_.path() / (name + ".play");
    const fs::path shot = work_.path() / (name + "-headless.png");
    WriteFile(script, steps + "screenshot " + shot.string() + "\n");
    ProgramRun run = RunCommand("'" + std::string(KEYHOLE_GAME_PROGRAM) +
                                "' --headless --lang English --scene Showcase --content '" +
                                DemoContentDir().string() + "' --data-dir '" +
                                (work_.path() / ("data-" + name)).string() + "' --script '" +
                                script.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    return engine::Image::Load(shot);
  }

  TempDir work_;
  std::optional<VirtualDisplay> display_;
  std::string window_;
};

PixelDifference In(const engine::Image& a, const engine::Image& b, const Region& r) {
  return CompareRegion(a, b, 32, r.x0, r.y0, r.x1, r.y1);
}

TEST_P(Desktop, TheWindowShowsTheSceneAndAnswersAClick) {
  Child game(
      KEYHOLE_GAME_PROGRAM,
      {"--backend", "sdl", "--drawing", GetParam(), "--lang", "English", "--scene", "Showcase",
       "--content", DemoContentDir().string(), "--data-dir", (work_.path() / "data").string()},
      {"DISPLAY=" + display_->name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
  ProgramRun search =
      OnDisplay("timeout 60 xdotool search --sync --onlyvisible --name '^Keyhole$'");
  ASSERT_EQ(search.status, 0) << "no game window appeared: " << search.output;
  window_ = search.output.substr(0, search.output.find('\n'));

  auto still = Headless("still", "");
  ASSERT_TRUE(still);
  // The first frames may not be up yet when the window maps: wait until it shows the scene.
  auto idle = CaptureWhen("idle", [&](const engine::Image& shot) {
    return Compare(shot, *still, 32).fractionOver < 0.001;
  });
  ASSERT_TRUE(idle);
  PixelDifference shown = Compare(*idle, *still, 32);
  ASSERT_TRUE(shown.sameSize) << idle->width() << "x" << idle->height();
  EXPECT_LT(shown.meanChannelDifference, 0.5) << shown.Describe();
  EXPECT_LT(shown.fractionOver, 0.001) << shown.Describe();

  // Pressed, the button shows its pressed sprite.
  const std::string at = std::to_string(kButtonX) + " " + std::to_string(kButtonY);
  ASSERT_EQ(OnDisplay("xdotool mousemove --window " + window_ + " " + at + " mousedown 1").status,
            0);
  auto pressed = CaptureWhen("pressed", [&](const engine::Image& shot) {
    return In(shot, *idle, kButton).fractionOver > 0.1;
  });
  ASSERT_TRUE(pressed);
  EXPECT_GT(In(*pressed, *idle, kButton).fractionOver, 0.1) << "the button did not change";
  EXPECT_LT(In(*pressed, *idle, kStatus).fractionOver, 0.001) << "the label changed on a press";

  // Released, the click changed the status label, and the window shows what a headless tap
  // shows.
  ASSERT_EQ(OnDisplay("xdotool mouseup 1").status, 0);
  auto clicked = CaptureWhen("clicked", [&](const engine::Image& shot) {
    return In(shot, *idle, kStatus).fractionOver > 0.01 &&
           In(shot, *idle, kButton).fractionOver < 0.01;
  });
  ASSERT_TRUE(clicked);
  EXPECT_GT(In(*clicked, *idle, kStatus).fractionOver, 0.01) << "the click did not reach the game";
  auto tapped = Headless("tapped", "tap button\n");
  ASSERT_TRUE(tapped);
  PixelDifference after = Compare(*clicked, *tapped, 32);
  EXPECT_LT(after.meanChannelDifference, 0.5) << after.Describe();
  EXPECT_LT(after.fractionOver, 0.001) << after.Describe();
  game.Stop();
}

INSTANTIATE_TEST_SUITE_P(Drawing, Desktop, ::testing::Values("canvas", "renderer"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
}  // namespace keyhole::testing
