// The demo game's largest level (the level scene with the most nodes once loaded, its frame and
// menus included), in three ratios measured in one run:
//
// demo_cold_start_vs_sdl_hello: the game program started on the level (`--scene`, one frame, the
// SDL backend on the dummy video and audio drivers, a data folder of an earlier run) until it has
// exited after the level's first interactive frame, against support/sdl_hello, a program that opens
// an SDL window on the same driver, presents one frame and quits. Both are whole process starts.
// demo_level_switch_vs_parse: the switch from the level before it in the catalogue (its exit's
// load, the old level destroyed, the file read, parsed and instantiated with its templates, the
// level's first frame; no drawing), against reading and parsing with simdjson every file the
// switch reads: the level's file and the template files it places, followed through them.
// demo_idle_frame_vs_floor: an idle frame of the level once it has settled (no drawing, no input),
// against an idle frame of the engine over a tree of the same shape (the same nodes, parents and
// active flags) whose nodes each carry one component that does nothing.
#include <fcntl.h>
#include <simdjson.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "engine/content/json_text.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/scene.h"

extern char** environ;

namespace {

using namespace keyhole;
namespace fs = std::filesystem;

// The catalogue's levels in order.
const char* const kLevels[] = {"Study",       "Greenhouse", "ClockRoom", "Attic",
                               "KeepersRoom", "LampRoom",   "Cellar"};

int CountNodes(const engine::Node& node) {
  int count = 1;
  for (const auto& child : node.children())
    count += CountNodes(*child);
  return count;
}

int CountScene(const engine::Scene& scene) {
  int count = 0;
  for (const auto& root : scene.roots())
    count += CountNodes(*root);
  return count;
}

struct Largest {
  int index = -1;
  int nodes = 0;
};

// Loads every level once and keeps the one with the most nodes.
const Largest& LargestLevel() {
  static const Largest largest = [] {
    engine::Engine engine(bench::HeadlessGameConfig("demo-count", KEYHOLE_CONTENT_DIR));
    Largest best;
    for (int i = 0; i < static_cast<int>(std::size(kLevels)); ++i) {
      if (!engine.scenes().LoadSceneNow(kLevels[i])) continue;
      engine.Step();
      const int nodes = CountScene(*engine.scenes().activeScene());
      if (nodes > best.nodes) best = {i, nodes};
    }
    return best;
  }();
  return largest;
}

std::string LevelName() {
  return kLevels[LargestLevel().index];
}

// Runs a program with its output dropped, on the dummy drivers; returns whether it exited with 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> GameStart() {
  const fs::path data = fs::temp_directory_path() / "keyhole-bench-demo-cold-start";
  // The sdl backend named: left to choose, the game runs headless where there is no display.
  return {KEYHOLE_GAME_PROGRAM, "--backend",  "sdl",        "--scene",
          LevelName(),          "--frames",   "1",          "--content",
          KEYHOLE_CONTENT_DIR,  "--data-dir", data.string()};
}

void BM_ColdStart(benchmark::State& state) {
  const std::vector<std::string> game = GameStart();
  if (!Run(game)) state.SkipWithError("the game did not start the level");  // seeds the folder
  for (auto _ : state) {
    if (!Run(game)) state.SkipWithError("the game failed");
  }
}
BENCHMARK(BM_ColdStart)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_SdlHelloFloor(benchmark::State& state) {
  const std::vector<std::string> hello = {KEYHOLE_SDL_HELLO};
  for (auto _ : state) {
    if (!Run(hello)) state.SkipWithError("sdl_hello failed");
  }
}
BENCHMARK(BM_SdlHelloFloor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_LevelSwitch(benchmark::State& state) {
  engine::Engine engine(bench::HeadlessGameConfig("demo-switch", KEYHOLE_CONTENT_DIR));
  const int index = LargestLevel().index;
  const std::string level = LevelName();
  const std::string before = kLevels[index > 0 ? index - 1 : index + 1];
  // One visit first, as a player who has played the level before.
  if (!engine.scenes().LoadSceneNow(level)) state.SkipWithError("the level did not load");
  engine.Step();
  for (auto _ : state) {
    state.PauseTiming();
    engine.scenes().LoadSceneNow(before);
    engine.Step();
    state.ResumeTiming();
    engine.scenes().LoadScene(level);
    engine.Step();  // the level before's frame, then the load at its end
    engine.Step();  // the level's first frame
  }
  if (engine.scenes().activeSceneName() != level) state.SkipWithError("the level is not active");
}
BENCHMARK(BM_LevelSwitch)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Reads and parses one content file as the loader must (comments blanked for the strict
// parse); false when it cannot.
bool ParseFile(simdjson::dom::parser& parser, const fs::path& file, simdjson::dom::element& root) {
  simdjson::padded_string text;
  if (simdjson::padded_string::load(file.string()).get(text)) return false;
  std::string_view original(text.data(), text.size());
  simdjson::padded_string strict(engine::content::MayHaveComments(original)
                                     ? engine::content::BlankComments(original)
                                     : std::string(original));
  return !parser.parse(strict).get(root);
}

// The templates a parsed file places ("template": "<path>", anywhere in it).
void TemplatesOf(simdjson::dom::element value, std::vector<std::string>& out) {
  simdjson::dom::array items;
  simdjson::dom::object fields;
  if (!value.get_array().get(items)) {
    for (simdjson::dom::element item : items)
      TemplatesOf(item, out);
  } else if (!value.get_object().get(fields)) {
    for (auto [key, item] : fields) {
      if (key == "template" && item.is_string()) {
        out.emplace_back(item.get_string().value_unsafe());
      } else {
        TemplatesOf(item, out);
      }
    }
  }
}

// Reads and parses the level's file and every template file it places, each once (as one load
// reads them), with a parser of its own per file (the loader keeps the documents of a load).
void BM_ParseFloor(benchmark::State& state) {
  const fs::path content = KEYHOLE_CONTENT_DIR;
  const fs::path level = content / "Scenes" / (LevelName() + ".json");
  std::vector<simdjson::dom::parser> parsers(1);
  int files = 0;
  for (auto _ : state) {
    std::vector<std::string> seen;
    std::vector<fs::path> queue = {level};
    size_t used = 0;
    while (!queue.empty()) {
      const fs::path file = std::move(queue.back());
      queue.pop_back();
      if (used == parsers.size()) parsers.emplace_back();
      simdjson::dom::element root;
      if (!ParseFile(parsers[used++], file, root)) {
        state.SkipWithError("a file of the level does not parse");
        return;
      }
      std::vector<std::string> placed;
      TemplatesOf(root, placed);
      for (std::string& path : placed) {
        if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
        queue.push_back(content / "Resources" / (path + ".json"));
        seen.push_back(std::move(path));
      }
    }
    files = static_cast<int>(used);
  }
  state.counters["files"] = files;
}
BENCHMARK(BM_ParseFloor)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_IdleFrame(benchmark::State& state) {
  engine::Engine engine(bench::HeadlessGameConfig("demo-idle", KEYHOLE_CONTENT_DIR));
  if (!engine.scenes().LoadSceneNow(LevelName())) state.SkipWithError("the level did not load");
  for (int i = 0; i < 300; ++i)  // the mentor's entrance and every first tween are over
    engine.Step();
  for (auto _ : state)
    engine.Step();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

class Idle final : public engine::Component {};

void Mirror(const engine::Node& from, engine::Node& to) {
  to.AddComponent<Idle>();
  to.SetActive(from.activeSelf());
  for (const auto& child : from.children())
    Mirror(*child, *to.CreateChild(child->name()));
}

void BM_IdleFrameFloor(benchmark::State& state) {
  engine::Engine level(bench::HeadlessGameConfig("demo-idle-shape", KEYHOLE_CONTENT_DIR));
  if (!level.scenes().LoadSceneNow(LevelName())) state.SkipWithError("the level did not load");
  level.Step();
  engine::EngineConfig config = bench::HeadlessGameConfig("demo-idle-floor", {});
  config.installPlugins = false;
  engine::Engine engine(config);
  engine::Scene& scene = *engine.scenes().activeScene();
  for (const auto& root : level.scenes().activeScene()->roots())
    Mirror(*root, *scene.CreateNode(root->name()));
  if (CountScene(scene) != CountScene(*level.scenes().activeScene()))
    state.SkipWithError("the tree differs");
  engine.Step();
  for (auto _ : state)
    engine.Step();
}
BENCHMARK(BM_IdleFrameFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  auto ratio = [&](const char* a, const char* b) {
    const double floor = collector.Median(b);
    return floor > 0 ? collector.Median(a) / floor : 0;
  };
  std::printf("the largest level: %s\n", LevelName().c_str());
  keyhole::bench::PrintFigure("demo_largest_level_nodes", LargestLevel().nodes, "nodes", "none");
  keyhole::bench::PrintFigure("demo_cold_start_ms", collector.Median("BM_ColdStart"), "ms", "none");
  keyhole::bench::PrintFigure("demo_sdl_hello_ms", collector.Median("BM_SdlHelloFloor"), "ms",
                              "none");
  keyhole::bench::PrintFigure("demo_cold_start_vs_sdl_hello",
                              ratio("BM_ColdStart", "BM_SdlHelloFloor"), "ratio", "3");
  keyhole::bench::PrintFigure("demo_level_switch_ms", collector.Median("BM_LevelSwitch"), "ms",
                              "none");
  keyhole::bench::PrintFigure("demo_level_switch_vs_parse",
                              ratio("BM_LevelSwitch", "BM_ParseFloor"), "ratio", "5");
  keyhole::bench::PrintFigure("demo_idle_frame_us", collector.Median("BM_IdleFrame"), "us", "none");
  keyhole::bench::PrintFigure("demo_idle_frame_vs_floor",
                              ratio("BM_IdleFrame", "BM_IdleFrameFloor"), "ratio", "1.5");
  return 0;
}
