// The idle game in a real window: the game program on its start scene in an X window on a
// virtual display (Xvfb), nobody touching it, its CPU time over a few seconds as a percentage of
// one core (the game's own process, all its threads; the display server is not counted). The
// figure is the median of three windows of measurement after a settling second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "tests/support/processes.h"

namespace {

namespace fs = std::filesystem;
using keyhole::testing::Child;

constexpr double kSettleSeconds = 1.5;
constexpr double kWindowSeconds = 3.0;
constexpr int kWindows = 3;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace

int main() {
  const fs::path xvfb = keyhole::testing::FindProgram("Xvfb");
  if (xvfb.empty()) {
    std::printf("Xvfb is not installed (scripts/setup installs it): nothing measured\n");
    keyhole::bench::PrintFigure("idle_window_cpu", -1, "percent", "10");
    return 1;
  }
  keyhole::testing::VirtualDisplay display(xvfb, "1280x720x24");
  if (display.name().empty()) {
    std::printf("Xvfb did not start: nothing measured\n");
    keyhole::bench::PrintFigure("idle_window_cpu", -1, "percent", "10");
    return 1;
  }
  const fs::path data =
      fs::temp_directory_path() / ("keyhole-bench-idle-" + display.name().substr(1));
  fs::remove_all(data);
  Child game(KEYHOLE_GAME_PROGRAM,
             {"--backend", "sdl", "--content", KEYHOLE_CONTENT_DIR, "--data-dir", data.string()},
             {"DISPLAY=" + display.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"});
  std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
  std::vector<double> percents;
  for (int i = 0; i < kWindows; ++i) {
    auto before = game.CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kWindowSeconds));
    auto after = game.CpuSeconds();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!before || !after) {
      std::printf("the game ended early: nothing measured\n");
      keyhole::bench::PrintFigure("idle_window_cpu", -1, "percent", "10");
      return 1;
    }
    percents.push_back((*after - *before) / wall * 100.0);
    std::printf("window %d: %.1f%% of a core\n", i + 1, percents.back());
  }
  game.Stop();
  fs::remove_all(data);
  keyhole::bench::PrintFigure("idle_window_cpu", Median(percents), "percent", "10");
  return 0;
}
