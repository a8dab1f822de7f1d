// Loading a generated 10,000-node scene file (every node with a transform, a sprite widget and
// a box collider) into a scene ready to go live, next to a plain simdjson parse of the same file
// (reading the file included in both; the floor, since no loader can do less than parse it).
#include <simdjson.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/figures.h"
#include "engine/content/loader.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace {

using namespace keyhole::engine;
namespace fs = std::filesystem;

constexpr int kNodes = 10000;

// 100 roots, each with 99 children.
std::string GenerateScene() {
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
  for (int root = 0; made < kNodes; ++root) {
    if (root) out += ",\n";
    node(made++, true);
    for (int i = 0; i < 99 && made < kNodes; ++i) {
      if (i) out += ",";
      node(made++, false);
    }
    out += "]}";
  }
  out += "\n  ]\n}\n";
  return out;
}

struct Fixture {
  fs::path folder = fs::temp_directory_path() / "keyhole-bench-content";
  fs::path file = folder / "Scenes" / "Bench.json";
  std::unique_ptr<Engine> engine;

  Fixture() {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << GenerateScene();
    EngineConfig config;
    config.backend = "headless";
    config.width = 320;
    config.height = 240;
    config.renderFrames = false;
    config.contentDir = folder;
    config.dataDir = folder / "data";
    engine = std::make_unique<Engine>(config);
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

// For information: the same nodes built in code, without any file (what the engine itself costs).
void BM_BuildInCode(benchmark::State& state) {
  Shared();
  const content::TypeInfo* sprite = content::Registry::Get().Find("Sprite");
  for (auto _ : state) {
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
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildInCode)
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

}  // namespace

int main(int argc, char** argv) {
  keyhole::engine::log::SetConsoleEnabled(false);
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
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
  keyhole::bench::PrintFigure("content_load_per_node", load * 1000.0 / kNodes, "us", "1");
  return 0;
}
