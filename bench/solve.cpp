// The level tools: level state capture and restore, the sliding-block solver, the level search.
//
// state_capture_vs_memcpy: a restore and a capture as the search makes them, over every edge of
// the manor fixture's explored states (to a state a move away and back, the level known to hold
// the state captured last), against its floor: copying the same bytes with memcpy into the level
// and out again.
//
// sliding_solver_vs_bfs: the sliding-block solver's search of the greenhouse tray (five pieces
// in walls), in configurations visited per second, against a plain breadth-first search of the
// same tray written for it alone: configurations packed into sixteen-bit coordinates, a standard
// hash set, slides found by box overlap.
//
// solve_states_vs_plain_bfs: states explored per second by keyhole solve on the largest demo
// level (its first 3,000), against a plain breadth-first search over the same state bytes and
// the same number of moves a state, with a move that only fetches the state it leads to.
//
// prove_<Level>: the time to prove each level of the catalogue (target none), the states its
// search explored, whether it finished within 300,000 states, whether the level can be finished
// and its soft-locks. The test suite proves only the levels whose search fits in a small bound
// (tests/game/solve/demo_levels_solve_test.cpp); this is the full proof of every level.
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/figures.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/node.h"
#include "game/minigames/minigame.h"
#include "game/solve/level_state.h"
#include "game/solve/minigame_solver.h"
#include "game/solve/solver.h"
#include "toolkit/touch_dispatcher.h"

namespace {

using namespace keyhole;

// A headless game on a data folder emptied first: records a search saved on an earlier run (the
// golden keys it collected) would take states out of this one.
engine::EngineConfig FreshConfig(const std::string& name, const std::filesystem::path& content) {
  engine::EngineConfig config = bench::HeadlessGameConfig(name, content);
  std::error_code error;
  std::filesystem::remove_all(config.dataDir, error);
  return config;
}

std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(KEYHOLE_CONTENT_DIR).parent_path() / "tests" / "fixtures" / name;
}

// The manor explored by the solver: its states and the edges between them, the pairs of states
// a search restores between (a state, and one a move away).
struct ManorGraph {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<solve::LevelSolver> solver;
  std::vector<std::pair<std::string, std::string>> edges;
};

ManorGraph MakeManorGraph() {
  ManorGraph m;
  m.engine = std::make_unique<engine::Engine>(FreshConfig("solve", Fixture("locations")));
  solve::SolveOptions options;
  options.goals = {"ACTION! the chest is unlocked"};
  m.solver = std::make_unique<solve::LevelSolver>(*m.engine, options);
  if (!m.engine->scenes().LoadSceneNow("Manor")) return m;
  m.engine->Step();
  m.solver->Solve();
  for (size_t s = 0; s < m.solver->StateCount(); ++s) {
    for (uint32_t c : m.solver->Children(s))
      m.edges.emplace_back(m.solver->Bytes(s), m.solver->Bytes(c));
  }
  return m;
}

size_t edgeCount = 0;

void BM_StateCaptureRestore(benchmark::State& state) {
  ManorGraph m = MakeManorGraph();
  if (m.edges.empty()) {
    state.SkipWithError("the manor could not be explored");
    return;
  }
  solve::LevelStatePlan& plan = m.solver->plan();
  // The search's step: the level is known to hold the state last captured.
  std::string captured;
  plan.Restore(m.edges[0].first);
  plan.Capture(captured);
  for (auto _ : state) {
    for (const auto& [from, to] : m.edges) {
      plan.Restore(to, &captured);
      plan.Capture(captured);
      plan.Restore(from, &captured);
      plan.Capture(captured);
    }
    benchmark::DoNotOptimize(captured.data());
  }
  edgeCount = m.edges.size();
  state.counters["edges"] = static_cast<double>(m.edges.size());
  state.counters["bytes"] = static_cast<double>(captured.size());
  state.counters["entries"] = static_cast<double>(plan.EntryCount());
}
BENCHMARK(BM_StateCaptureRestore)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_StateMemcpy(benchmark::State& state) {
  ManorGraph m = MakeManorGraph();
  if (m.edges.empty()) {
    state.SkipWithError("the manor could not be explored");
    return;
  }
  // The same bytes: each state into the level and the level's bytes out again.
  std::string level(8192, '\0');
  std::string captured(8192, '\0');
  for (auto _ : state) {
    for (const auto& [from, to] : m.edges) {
      for (const std::string* s : {&to, &from}) {
        std::memcpy(level.data(), s->data(), s->size());
        benchmark::ClobberMemory();
        std::memcpy(captured.data(), level.data(), s->size());
        benchmark::DoNotOptimize(captured.data());
      }
    }
  }
}
BENCHMARK(BM_StateMemcpy)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// --- The sliding-block solver ----------------------------------------------------------------

// Configurations each search visits (the same every run), for the figures per configuration.
size_t solverConfigurations = 0;
size_t floorConfigurations = 0;

std::optional<solve::SlidingModel> TrayModel() {
  engine::Engine engine(FreshConfig("solve-tray", KEYHOLE_CONTENT_DIR));
  if (!engine.scenes().LoadSceneNow("Greenhouse")) return std::nullopt;
  engine.Step();
  engine::Node* tray = engine.scenes().FindNode("TrayGame");
  if (!tray) {
    engine.scenes().activeScene()->VisitNodes(true, [&](const engine::Node& n) {
      if (n.name() == "TrayGame") tray = const_cast<engine::Node*>(&n);
      return tray == nullptr;
    });
  }
  auto* minigame = tray ? tray->GetComponent<Minigame>() : nullptr;
  return minigame ? solve::SlidingModelOf(*minigame) : std::nullopt;
}

void BM_SlidingSolver(benchmark::State& state) {
  std::optional<solve::SlidingModel> model = TrayModel();
  if (!model) {
    state.SkipWithError("no tray");
    return;
  }
  size_t nodes = 0;
  for (auto _ : state) {
    solve::SlidingSearch search = solve::SearchSliding(*model, 1000000);
    nodes += search.configurations;
    solverConfigurations = search.configurations;
    benchmark::DoNotOptimize(search.optimalMoves);
  }
  state.counters["configurations"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(static_cast<int64_t>(nodes));
}
BENCHMARK(BM_SlidingSolver)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The floor: the same tray, the same slides (pieces stop against the first box they overlap
// across), coordinates relative to the first piece's start in sixteen bits.
void BM_SlidingFloor(benchmark::State& state) {
  std::optional<solve::SlidingModel> found = TrayModel();
  if (!found || found->pieces.size() > 6 || found->goals.size() != 1) {
    state.SkipWithError("no tray");
    return;
  }
  const solve::SlidingModel& m = *found;
  const int n = static_cast<int>(m.pieces.size());
  using Config = std::array<int16_t, 12>;
  struct Hash {
    size_t operator()(const Config& c) const {
      uint64_t h = 1469598103934665603ull;
      for (int16_t v : c)
        h = (h ^ static_cast<uint16_t>(v)) * 1099511628211ull;
      return h;
    }
  };
  const int ox = m.pieces[0].x, oy = m.pieces[0].y;
  Config start{};
  for (int p = 0; p < n; ++p) {
    start[static_cast<size_t>(2 * p)] =
        static_cast<int16_t>(m.pieces[static_cast<size_t>(p)].x - ox);
    start[static_cast<size_t>(2 * p + 1)] =
        static_cast<int16_t>(m.pieces[static_cast<size_t>(p)].y - oy);
  }
  const auto& goal = m.goals[0];
  auto wins = [&](const Config& c) {
    float x = static_cast<float>(c[static_cast<size_t>(2 * goal.piece)] + ox) /
                  solve::SlidingModel::kUnit +
              goal.offsetX;
    float y = static_cast<float>(c[static_cast<size_t>(2 * goal.piece + 1)] + oy) /
                  solve::SlidingModel::kUnit +
              goal.offsetY;
    for (auto [px, py] : goal.positions) {
      float dx = std::round(x) - static_cast<float>(px),
            dy = std::round(y) - static_cast<float>(py);
      if (std::sqrt(dx * dx + dy * dy) <= goal.delta) return true;
    }
    return false;
  };
  size_t nodes = 0;
  for (auto _ : state) {
    std::unordered_set<Config, Hash> seen;
    std::vector<Config> queue{start};
    seen.insert(start);
    bool done = false;
    for (size_t at = 0; at < queue.size() && !done; ++at) {
      const Config c = queue[at];
      for (int p = 0; p < n && !done; ++p) {
        const auto& piece = m.pieces[static_cast<size_t>(p)];
        int px = c[static_cast<size_t>(2 * p)] + ox, py = c[static_cast<size_t>(2 * p + 1)] + oy;
        for (int d = 0; d < 4 && !done; ++d) {
          int axis = d < 2 ? 0 : 1, sign = d % 2 == 0 ? 1 : -1;
          int best = -1;
          auto test = [&](int x, int y, int hx, int hy) {
            int across = axis == 0
                             ? std::min(py + piece.hy, y + hy) - std::max(py - piece.hy, y - hy)
                             : std::min(px + piece.hx, x + hx) - std::max(px - piece.hx, x - hx);
            if (across <= 0) return;
            int gap = axis == 0 ? sign * ((x - sign * hx) - (px + sign * piece.hx))
                                : sign * ((y - sign * hy) - (py + sign * piece.hy));
            if (gap >= 0 && (best < 0 || gap < best)) best = gap;
          };
          for (const auto& w : m.walls)
            test(w.x, w.y, w.hx, w.hy);
          for (int q = 0; q < n; ++q) {
            if (q == p) continue;
            const auto& o = m.pieces[static_cast<size_t>(q)];
            test(c[static_cast<size_t>(2 * q)] + ox, c[static_cast<size_t>(2 * q + 1)] + oy, o.hx,
                 o.hy);
          }
          if (best <= 0) continue;
          Config next = c;
          next[static_cast<size_t>(2 * p + axis)] =
              static_cast<int16_t>(next[static_cast<size_t>(2 * p + axis)] + sign * best);
          if (seen.insert(next).second) {
            queue.push_back(next);
            if (wins(next)) done = true;
          }
        }
      }
    }
    nodes += seen.size();
    floorConfigurations = seen.size();
    benchmark::DoNotOptimize(done);
  }
  state.counters["configurations"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(static_cast<int64_t>(nodes));
}
BENCHMARK(BM_SlidingFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// --- The level search --------------------------------------------------------------------------

constexpr size_t kSearchStates = 3000;
const char* const kLargestLevel = "KeepersRoom";  // the largest level file of the demo

void BM_SolveStates(benchmark::State& state) {
  size_t states = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<engine::Engine>(FreshConfig("solve-level", KEYHOLE_CONTENT_DIR));
    solve::SolveOptions options;
    options.maxStates = kSearchStates;
    auto solver = std::make_unique<solve::LevelSolver>(*engine, options);
    if (!engine->scenes().LoadSceneNow(kLargestLevel)) {
      state.SkipWithError("the level did not load");
      return;
    }
    engine->Step();
    state.ResumeTiming();
    solve::LevelReport report = solver->Solve();
    states += report.states;
    state.PauseTiming();
    solver.reset();
    engine.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(states));
}
BENCHMARK(BM_SolveStates)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->Iterations(1)
    ->ReportAggregatesOnly(true);

// The floor: the same state bytes and edges, searched again with a move that only fetches the
// state it leads to, keyed by the same canonical form.
void BM_PlainBfs(benchmark::State& state) {
  engine::Engine engine(FreshConfig("solve-floor", KEYHOLE_CONTENT_DIR));
  solve::SolveOptions options;
  options.maxStates = kSearchStates;
  solve::LevelSolver solver(engine, options);
  if (!engine.scenes().LoadSceneNow(kLargestLevel)) {
    state.SkipWithError("the level did not load");
    return;
  }
  engine.Step();
  solver.Solve();
  const size_t count = solver.StateCount();
  std::vector<std::string> bytes(count);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = std::string(solver.Bytes(i));
  size_t states = 0;
  std::string moved, key;
  for (auto _ : state) {
    std::unordered_set<std::string> seen;
    std::vector<uint32_t> queue{0};
    solver.plan().Canonical(bytes[0], key);
    seen.insert(key);
    for (size_t at = 0; at < queue.size(); ++at) {
      uint32_t s = queue[at];
      const auto& children = solver.Children(s);
      size_t tried = solver.MovesTried(s);
      for (size_t m = 0; m < tried && !children.empty(); ++m) {
        uint32_t c = children[m % children.size()];
        moved = bytes[c];  // the move: the state it leads to
        solver.plan().Canonical(moved, key);
        if (seen.insert(key).second) queue.push_back(c);
      }
    }
    states += seen.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(states));
}
BENCHMARK(BM_PlainBfs)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// --- Proving the catalogue's levels ------------------------------------------------------------

// A level whose search passes this many states is reported unproved (prove_<Level>_complete 0).
constexpr size_t kProveStates = 300000;

struct Proof {
  std::string scene;
  bool ran = false;
  double seconds = 0;
  solve::LevelReport report;
};
std::vector<Proof> ProofsOfCatalogue();
std::vector<Proof> proofs = ProofsOfCatalogue();

// The catalogue's levels that ship a scene, in catalogue order.
std::vector<std::string> CatalogueLevels() {
  std::vector<std::string> levels;
  pugi::xml_document catalogue;
  std::filesystem::path content = KEYHOLE_CONTENT_DIR;
  if (!catalogue.load_file((content / "Resources/UserSettings/PackConfig.xml").c_str()))
    return levels;
  for (pugi::xpath_node level : catalogue.select_nodes("//Level")) {
    std::string scene = level.node().attribute("sceneName").value();
    std::error_code error;
    if (std::filesystem::is_regular_file(content / "Scenes" / (scene + ".json"), error))
      levels.push_back(scene);
  }
  return levels;
}

std::vector<Proof> ProofsOfCatalogue() {
  std::vector<Proof> all;
  for (const std::string& scene : CatalogueLevels()) {
    Proof proof;
    proof.scene = scene;
    all.push_back(std::move(proof));
  }
  return all;
}

// One level's full proof, once: a benchmark of its own, so --benchmark_filter=BM_Prove/0 runs
// the catalogue's first level alone (the level's name is the run's label).
void BM_Prove(benchmark::State& state) {
  // The level by its place in the catalogue, the benchmark's argument.
  auto at = static_cast<size_t>(state.range(0));
  if (at >= proofs.size()) {
    state.SkipWithError("no such level");
    return;
  }
  Proof* proof = &proofs[at];
  state.SetLabel(proof->scene);
  for (auto _ : state) {
    state.PauseTiming();
    engine::Engine engine(FreshConfig("solve-prove", KEYHOLE_CONTENT_DIR));
    solve::SolveOptions options;
    options.maxStates = kProveStates;
    solve::LevelSolver solver(engine, options);
    state.ResumeTiming();
    auto started = std::chrono::steady_clock::now();
    if (!engine.scenes().LoadSceneNow(proof->scene)) {
      state.SkipWithError("the level did not load");
      return;
    }
    engine.Step();
    proof->report = solver.Solve();
    proof->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    proof->ran = true;
    state.counters["states"] = static_cast<double>(proof->report.states);
  }
}

// Every level of the catalogue, by its place (BM_Prove/0 is the first level).
void ProofArgs(benchmark::internal::Benchmark* bench) {
  for (size_t i = 0; i < proofs.size(); ++i)
    bench->Arg(static_cast<int64_t>(i));
}

BENCHMARK(BM_Prove)->Apply(ProofArgs)->Unit(benchmark::kMillisecond)->Iterations(1);

void PrintProofs() {
  for (const Proof& proof : proofs) {
    if (!proof.ran) continue;
    const std::string& scene = proof.scene;
    const solve::LevelReport& report = proof.report;
    bench::PrintFigure("prove_" + scene, proof.seconds, "s", "none");
    bench::PrintFigure("prove_" + scene + "_states", static_cast<double>(report.states), "states",
                       "none");
    bench::PrintFigure("prove_" + scene + "_complete", report.complete ? 1 : 0, "flag", "none");
    bench::PrintFigure("prove_" + scene + "_solvable", report.solvable ? 1 : 0, "flag", "none");
    bench::PrintFigure("prove_" + scene + "_soft_locks",
                       static_cast<double>(report.softLocks.size()), "soft-locks", "none");
  }
}

}  // namespace

int main(int argc, char** argv) {
  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  double capture = collector.Median("BM_StateCaptureRestore");
  double copy = collector.Median("BM_StateMemcpy");
  double pairs = edgeCount > 0 ? 2.0 * static_cast<double>(edgeCount) : 1.0;
  keyhole::bench::PrintFigure("state_capture_restore", capture / pairs, "us", "none");
  keyhole::bench::PrintFigure("state_memcpy", copy / pairs, "us", "none");
  keyhole::bench::PrintFigure("state_capture_vs_memcpy", copy > 0 ? capture / copy : 0, "ratio",
                              "20");
  // Per configuration and per state: each benchmark's time over what it visited.
  double slide = solverConfigurations > 0 ? collector.Median("BM_SlidingSolver") /
                                                static_cast<double>(solverConfigurations)
                                          : 0;
  double slideFloor = floorConfigurations > 0 ? collector.Median("BM_SlidingFloor") /
                                                    static_cast<double>(floorConfigurations)
                                              : 0;
  keyhole::bench::PrintFigure("sliding_solver_per_configuration", slide * 1000, "ns", "none");
  keyhole::bench::PrintFigure("sliding_floor_per_configuration", slideFloor * 1000, "ns", "none");
  keyhole::bench::PrintFigure("sliding_solver_vs_bfs", slideFloor > 0 ? slide / slideFloor : 0,
                              "ratio", "2");
  double search = collector.Median("BM_SolveStates");
  double searchFloor = collector.Median("BM_PlainBfs");
  keyhole::bench::PrintFigure("solve_states_3000", search, "ms", "none");
  keyhole::bench::PrintFigure("plain_bfs_3000", searchFloor, "ms", "none");
  keyhole::bench::PrintFigure("solve_states_vs_plain_bfs",
                              searchFloor > 0 ? search / searchFloor : 0, "ratio", "20");
  PrintProofs();
  return 0;
}
