// The switch from the start menu to a level: the load requested by the start menu, its frame,
// the start menu's nodes destroyed, the level file read, parsed and instantiated, the level gone
// live, and the level's first frame (its components' Start and the frame logic; no drawing).
// The level is the largest level scene at hand, the manor fixture (rooms, a popup, a close-up,
// the inventory panel, navigation and a mentor); the start menu is a small scene of a root, a
// camera and a few widgets. Sprites and sounds are warm (a player who comes back to a level).
//
// level_switch_vs_parse: the switch against the floor of reading and parsing the same scene file
// with simdjson, its comments blanked first (no loader can do less than parse it).
// level_switch_ms: the switch itself.
#include <simdjson.h>

#include <filesystem>
#include <string>

#include "bench/figures.h"
#include "engine/content/json_text.h"
#include "engine/content/loader.h"
#include "engine/engine.h"

namespace {

using namespace keyhole;
namespace fs = std::filesystem;

constexpr const char* kLevel = "Manor";

fs::path FixtureContent() {
  return fs::path(KEYHOLE_CONTENT_DIR).parent_path() / "tests" / "fixtures" / "locations";
}

fs::path LevelFile() {
  return FixtureContent() / "Scenes" / (std::string(kLevel) + ".json");
}

const char* kStartMenu = R"({ "nodes": [ { "id": "ui", "name": "UI Root", "layer": "UI",
    "components": [ { "type": "Root", "fields": { "designHeight": 720 } } ],
    "children": [
      { "id": "camera", "name": "Camera", "layer": "UI",
        "components": [ { "type": "Camera", "fields": {} }, { "type": "EventCamera", "fields": {} } ] },
      { "id": "title", "name": "Title", "layer": "UI",
        "components": [ { "type": "Sprite", "fields": { "spriteName": "white", "width": 400, "height": 80 } } ] },
      { "id": "play", "name": "Play", "layer": "UI", "transform": { "position": [0, -120, 0] },
        "components": [ { "type": "Sprite", "fields": { "spriteName": "white", "width": 200, "height": 60 } },
                        { "type": "BoxCollider", "fields": { "size": [200, 60, 1] } } ] } ] } ] })";

void BM_LevelSwitch(benchmark::State& state) {
  engine::Engine engine(bench::HeadlessGameConfig("level-switch", FixtureContent()));
  engine.scenes().RegisterBuilder("StartMenu", [](engine::Scene& scene) {
    engine::content::Diagnostics diagnostics;
    engine::content::LoadSceneText(kStartMenu, "Scenes/StartMenu.json", scene, diagnostics);
  });
  // One visit first, as a player who has played the level before.
  if (!engine.scenes().LoadSceneNow(kLevel)) state.SkipWithError("the level did not load");
  engine.Step();
  for (auto _ : state) {
    state.PauseTiming();
    engine.scenes().LoadSceneNow("StartMenu");
    engine.Step();
    state.ResumeTiming();
    engine.scenes().LoadScene(kLevel);
    engine.Step();  // the start menu's frame, then the load at its end
    engine.Step();  // the level's first frame
  }
  if (engine.scenes().activeSceneName() != kLevel) state.SkipWithError("the level is not active");
}
BENCHMARK(BM_LevelSwitch)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_ParseFloor(benchmark::State& state) {
  const std::string file = LevelFile().string();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(file).get(text)) {
      state.SkipWithError("the level file cannot be read");
      break;
    }
    // The file's comments are blanked first, as the loader must before the strict parse.
    std::string_view original(text.data(), text.size());
    simdjson::padded_string strict(engine::content::MayHaveComments(original)
                                       ? engine::content::BlankComments(original)
                                       : std::string(original));
    simdjson::dom::element root;
    if (parser.parse(strict).get(root)) {
      state.SkipWithError("the level file does not parse");
      break;
    }
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_ParseFloor)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  const double level = collector.Median("BM_LevelSwitch");
  const double parse = collector.Median("BM_ParseFloor");
  keyhole::bench::PrintFigure("level_parse_floor_ms", parse, "ms", "none");
  keyhole::bench::PrintFigure("level_switch_vs_parse", parse > 0 ? level / parse : 0, "ratio", "5");
  keyhole::bench::PrintFigure("level_switch_ms", level, "ms", "none");
  return 0;
}
