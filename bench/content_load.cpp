// Loading a generated 10,000-node scene file (every node with a transform, a sprite widget and
// a box collider) into a scene ready to go live, next to a plain simdjson parse of the same file
// (reading the file included in both; the floor, since no loader can do less than parse it).
//
// Also, each in a fresh process of its own (this program started again with a child flag): the
// first load of the file, and the memory the process keeps after a 100,000-node scene is loaded
// and destroyed, against the idle game's.
#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "engine/content/loader.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace {

using namespace keyhole::engine;
namespace fs = std::filesystem;

constexpr int kNodes = 10000;
constexpr int kLargeNodes = 100000;
constexpr int kFreshRuns = 5;

// 100 roots, each with 99 children (`count` nodes in all).
std::string GenerateScene(int count = kNodes) {
  std::string out = "{\n  \"nodes\": [\n";
  int made = 0;
  auto node = [&](int index, bool open) {
    out += "{\"id\":\"n" + std::to_string(index) + "\",\"name\":\"Node" + std::to_string(index) +
           "\",\"transform\":{\"position\":[" + std::to_string(index % 640) + "," +
           std::to_string(index / 640) +
           ",0],\"scale\":[1,1,1]},\"components\":["
           "{\"type\":\"Sprite\",\"fields\":{\"spriteName\":\"white\",\"width\":64,"
           "\"height\":32,\"depth\":" +
           std::to_string(index % 7) +
           ",\"color\":[1,0.5,0.25,1]}},"
           "{\"type\":\"BoxCollider\",\"fields\":{\"center\":[0,0,0],\"size\":[64,32,1]}}]";
    out += open ? ",\"children\":[" : "}";
  };
  for (int root = 0; made < count; ++root) {
    if (root) out += ",\n";
    node(made++, true);
    for (int i = 0; i < 99 && made < count; ++i) {
      if (i) out += ",";
      node(made++, false);
    }
    out += "]}";
  }
  out += "\n  ]\n}\n";
  return out;
}

// A folder of this run's own (benchmarks of other checkouts may run at the same time).
fs::path RunFolder() {
  return fs::temp_directory_path() / ("keyhole-bench-content-" + std::to_string(getpid()));
}

std::unique_ptr<Engine> MakeEngine(const fs::path& content, const fs::path& data,
                                   bool asGame = false) {
  EngineConfig config;
  config.backend = "headless";
  config.width = asGame ? 1280 : 320;
  config.height = asGame ? 720 : 240;
  config.renderFrames = asGame;
  config.contentDir = content;
  config.dataDir = data;
  return std::make_unique<Engine>(config);
}

struct Fixture {
  fs::path folder = RunFolder();
  fs::path file = folder / "Scenes" / "Bench.json";
  std::unique_ptr<Engine> engine;

  Fixture() {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << GenerateScene();
    engine = MakeEngine(folder, folder / "data");
  }
  ~Fixture() {
    engine.reset();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// Built on first use, ended before main returns (the engine must end before static objects).
std::unique_ptr<Fixture> shared;

Fixture& Shared() {
  if (!shared) shared = std::make_unique<Fixture>();
  return *shared;
}

void BM_SimdjsonParse(benchmark::State& state) {
  Fixture& fixture = Shared();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(fixture.file.string()).get(text)) {
      state.SkipWithError("cannot read the file");
      break;
    }
    simdjson::dom::element root;
    if (parser.parse(text).get(root)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_SimdjsonParse)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ContentLoad(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    auto scene = std::make_unique<Scene>("Bench");
    content::Diagnostics problems;
    if (!content::LoadSceneFile(fixture.file, *scene, problems)) {
      state.SkipWithError(problems.Summary().c_str());
      break;
    }
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ContentLoad)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Destroying the loaded scene (not live: no OnDisable or OnDestroy calls to make).
void BM_ContentDestroy(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<Scene>("Bench");
    content::Diagnostics problems;
    if (!content::LoadSceneFile(fixture.file, *scene, problems)) {
      state.SkipWithError(problems.Summary().c_str());
      break;
    }
    state.ResumeTiming();
    scene.reset();
  }
}
BENCHMARK(BM_ContentDestroy)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// For information: parsing plus visiting every value of the document once.
double Visit(simdjson::dom::element value) {
  double sum = 0;
  switch (value.type()) {
    case simdjson::dom::element_type::OBJECT:
      for (auto [key, child] : simdjson::dom::object(value))
        sum += static_cast<double>(key.size()) + Visit(child);
      break;
    case simdjson::dom::element_type::ARRAY:
      for (auto child : simdjson::dom::array(value))
        sum += Visit(child);
      break;
    case simdjson::dom::element_type::STRING:
      sum += static_cast<double>(value.get_string().value_unsafe().size());
      break;
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::DOUBLE:
      sum += value.get_double().value_unsafe();
      break;
    default:
      break;
  }
  return sum;
}

void BM_SimdjsonParseAndVisit(benchmark::State& state) {
  Fixture& fixture = Shared();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(fixture.file.string()).get(text)) break;
    simdjson::dom::element root;
    if (parser.parse(text).get(root)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(Visit(root));
  }
}
BENCHMARK(BM_SimdjsonParseAndVisit)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The same nodes built in code, without any file (what the engine itself costs).
std::unique_ptr<Scene> BuildInCode() {
  const content::TypeInfo* sprite = content::Registry::Get().Find("Sprite");
  auto scene = std::make_unique<Scene>("Bench");
  int made = 0;
  while (made < kNodes) {
    Node* parent = nullptr;
    for (int i = 0; i < 100 && made < kNodes; ++i, ++made) {
      auto node = Node::CreateDetached("Node" + std::to_string(made));
      node->transform().SetLocalPosition({made % 640, made / 640, 0});
      node->transform().SetLocalScale({1, 1, 1});
      sprite->addComponent(*node);
      node->AddComponent<BoxCollider>()->SetSize({64, 32, 1});
      Node* raw = node.get();
      if (parent) {
        parent->AdoptChild(std::move(node));
      } else {
        scene->AdoptRoot(std::move(node));
        parent = raw;
      }
    }
  }
  return scene;
}

void BM_BuildInCode(benchmark::State& state) {
  Shared();
  for (auto _ : state) {
    auto scene = BuildInCode();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildInCode)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The floor of destruction: the same nodes built in code, then destroyed.
void BM_DestroyBuiltInCode(benchmark::State& state) {
  Shared();
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = BuildInCode();
    state.ResumeTiming();
    scene.reset();
  }
}
BENCHMARK(BM_DestroyBuiltInCode)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// For information: the same load through the scene manager, with the scene going live (every
// sprite and collider gets Awake and OnEnable) and the previous one torn down.
void BM_SceneLoadGoingLive(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    if (!fixture.engine->scenes().LoadSceneNow("Bench")) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_SceneLoadGoingLive)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// Removes a child's own run folder when the child is done with it (declared before its engine,
// so the engine has ended first).
struct ChildFolder {
  ~ChildFolder() {
    std::error_code ec;
    fs::remove_all(RunFolder(), ec);
  }
};

// Child: the first load of `file` in this process, in microseconds, on stdout.
int FirstLoadChild(const fs::path& file) {
  ChildFolder cleanup;
  auto engine = MakeEngine(file.parent_path().parent_path(), RunFolder() / "data");
  auto start = std::chrono::steady_clock::now();
  auto scene = std::make_unique<Scene>("Bench");
  content::Diagnostics problems;
  bool ok = content::LoadSceneFile(file, *scene, problems);
  double seconds = Seconds(start);
  std::printf("%f\n", ok ? seconds * 1e6 : -1.0);
  return ok ? 0 : 1;
}

size_t ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// Child: the idle game (its content, its start menu, a few frames drawn at the game's default
// size) and its resident memory; then a 100,000-node scene loaded through the scene manager,
// left for the start menu again, and the resident memory once more. Prints both.
int RetainedMemoryChild(const fs::path& content) {
  ChildFolder cleanup;
  auto engine = MakeEngine(content, RunFolder() / "data", /*asGame=*/true);
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i)
      engine->Step();
  };
  if (!engine->scenes().LoadSceneNow("StartMenu")) return 1;
  frames(10);
  size_t idle = ResidentBytes();
  if (!engine->scenes().LoadSceneNow("Large")) return 1;
  frames(1);
  if (!engine->scenes().LoadSceneNow("StartMenu")) return 1;
  frames(10);
  std::printf("%zu %zu\n", idle, ResidentBytes());
  return 0;
}

// The game's content with one more scene file, Large (links to the game's own files).
fs::path GameContentWithLargeScene(const fs::path& folder) {
  fs::path content = folder / "game";
  fs::create_directories(content / "Scenes");
  for (const auto& entry : fs::directory_iterator(KEYHOLE_CONTENT_DIR)) {
    if (entry.path().filename() != "Scenes")
      fs::create_symlink(entry.path(), content / entry.path().filename());
  }
  for (const auto& entry : fs::directory_iterator(fs::path(KEYHOLE_CONTENT_DIR) / "Scenes"))
    fs::create_symlink(entry.path(), content / "Scenes" / entry.path().filename());
  std::ofstream(content / "Scenes" / "Large.json", std::ios::binary) << GenerateScene(kLargeNodes);
  return content;
}

// Runs this program again with `arguments` and returns what it printed.
std::string RunChild(const char* self, const std::string& arguments) {
  std::string command = std::string(self) + " " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), pipe))
    out += buffer;
  pclose(pipe);
  return out;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  keyhole::engine::log::SetConsoleEnabled(false);
  if (argc == 3 && std::strcmp(argv[1], "--first-load-child") == 0) return FirstLoadChild(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--retained-memory-child") == 0)
    return RetainedMemoryChild(argv[2]);

  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);

  // Fresh processes: the first load, and the memory kept after a large scene.
  fs::path file = Shared().file;
  std::vector<double> firstLoads;
  for (int i = 0; i < kFreshRuns; ++i) {
    double micros = std::atof(RunChild(argv[0], "--first-load-child " + file.string()).c_str());
    if (micros > 0) firstLoads.push_back(micros);
  }
  fs::path content = GameContentWithLargeScene(Shared().folder);
  double idleBytes = 0, afterBytes = 0;
  std::sscanf(RunChild(argv[0], "--retained-memory-child " + content.string()).c_str(), "%lf %lf",
              &idleBytes, &afterBytes);
  shared.reset();
  double floor = collector.Median("BM_SimdjsonParse");
  double load = collector.Median("BM_ContentLoad");
  keyhole::bench::PrintFigure("content_simdjson_parse", floor, "ms", "none");
  keyhole::bench::PrintFigure("content_load", load, "ms", "none");
  keyhole::bench::PrintFigure("content_simdjson_parse_and_visit",
                              collector.Median("BM_SimdjsonParseAndVisit"), "ms", "none");
  keyhole::bench::PrintFigure("content_build_in_code", collector.Median("BM_BuildInCode"), "ms",
                              "none");
  keyhole::bench::PrintFigure("content_scene_load_going_live",
                              collector.Median("BM_SceneLoadGoingLive"), "ms", "none");
  keyhole::bench::PrintFigure("content_load_vs_simdjson", floor > 0 ? load / floor : 0, "ratio",
                              "4");
  double destroy = collector.Median("BM_ContentDestroy");
  double destroyFloor = collector.Median("BM_DestroyBuiltInCode");
  keyhole::bench::PrintFigure("content_destroy_built_in_code", destroyFloor, "ms", "none");
  keyhole::bench::PrintFigure("content_load_per_node", load * 1000.0 / kNodes, "us", "0.8");
  // The first load also pays for the parser's buffers and the allocator's first pages.
  keyhole::bench::PrintFigure("content_first_load_per_node", Median(firstLoads) / kNodes, "us",
                              "3");
  keyhole::bench::PrintFigure("content_destroy_per_node", destroy * 1000.0 / kNodes, "us", "0.3");
  keyhole::bench::PrintFigure("content_destroy_vs_built_in_code",
                              destroyFloor > 0 ? destroy / destroyFloor : 0, "ratio", "1.5");
  keyhole::bench::PrintFigure("idle_game_rss", idleBytes / (1024 * 1024), "MiB", "none");
  keyhole::bench::PrintFigure("rss_after_large_scene", afterBytes / (1024 * 1024), "MiB", "none");
  keyhole::bench::PrintFigure("retained_rss_after_large_scene_vs_idle",
                              idleBytes > 0 ? afterBytes / idleBytes : 0, "ratio", "2");
  return 0;
}
