// Starting the game: the game program from a fresh process to its first presented frame (the
// start scene on the sdl backend, SDL's dummy video and audio drivers), next to the smallest SDL
// program that opens a window and presents one frame (bench/support/sdl_hello.cpp) under the
// same drivers: cold_start_vs_sdl_hello. Both are timed from fork to the line "First frame
// shown" that each writes once it presented (the game's log line); medians of several runs,
// after one untimed run of each (which also seeds the game's data folder, as an installed game
// has it).
//
// And the start scene's first load and first frame in this process (fonts opened, sprites
// decoded, content parsed) next to the same in a second engine of the same process
// (start_scene_first_load_ms, start_scene_warm_load_ms).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "tests/support/processes.h"

namespace {

namespace fs = std::filesystem;
using keyhole::testing::Child;

constexpr int kRuns = 7;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Milliseconds from fork to the program's "First frame shown"; negative when it never says so
// or then fails.
double TimeRun(const fs::path& program, const std::vector<std::string>& arguments) {
  const auto start = std::chrono::steady_clock::now();
  Child child(program, arguments, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, -1, true);
  const bool shown = child.WaitForOutput("First frame shown");
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  while (child.WaitForOutput("")) {
  }
  const int status = child.Wait();
  return shown && status == 0 ? ms : -1.0;
}

double MedianRun(const fs::path& program, const std::vector<std::string>& arguments) {
  TimeRun(program, arguments);  // untimed: caches of the system, the game's data folder
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const double ms = TimeRun(program, arguments);
    if (ms < 0) return -1.0;
    times.push_back(ms);
  }
  return Median(times);
}

// The start scene loaded and drawn once in a new engine of this process.
double LoadStartScene(const fs::path& data) {
  keyhole::engine::EngineConfig config;
  config.backend = "sdl";
  config.contentDir = KEYHOLE_CONTENT_DIR;
  config.dataDir = data;
  const auto start = std::chrono::steady_clock::now();
  keyhole::engine::Engine engine(config);
  if (!engine.scenes().LoadSceneNow("StartMenu")) return -1.0;
  engine.Step();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  keyhole::engine::log::SetConsoleEnabled(false);
  const fs::path data = fs::temp_directory_path() / "keyhole-bench-cold-start";
  fs::remove_all(data);
  const double hello = MedianRun(KEYHOLE_SDL_HELLO, {});
  const double game =
      MedianRun(KEYHOLE_GAME_PROGRAM, {"--backend", "sdl", "--frames", "1", "--content",
                                       KEYHOLE_CONTENT_DIR, "--data-dir", data.string()});
  const double first = LoadStartScene(data / "in-process");
  std::vector<double> warm;
  for (int i = 0; i < 5; ++i)
    warm.push_back(LoadStartScene(data / "in-process"));
  fs::remove_all(data);
  keyhole::bench::PrintFigure("sdl_hello_ms", hello, "ms", "none");
  keyhole::bench::PrintFigure("cold_start_ms", game, "ms", "none");
  keyhole::bench::PrintFigure("cold_start_vs_sdl_hello", hello > 0 && game > 0 ? game / hello : -1,
                              "ratio", "2");
  keyhole::bench::PrintFigure("start_scene_first_load_ms", first, "ms", "none");
  keyhole::bench::PrintFigure("start_scene_warm_load_ms", Median(warm), "ms", "none");
  return hello > 0 && game > 0 ? 0 : 1;
}
