// `keyhole solve [--content DIR] LEVEL... [--max-states N] [--write-walkthrough FILE]
// [--goal TEXT]...`: proves levels finishable and free of soft-locks (game/solve/solver.h).
//
// For each level (a scene of the content folder) it prints whether the level can be finished,
// the shortest way (moves), every soft-lock (a move after which the level can no longer be
// finished) with the play script that reproduces it, the content no reachable state used, and
// the number of states explored. The report on stdout depends on the content alone, byte for
// byte; the time each level took goes to stderr. --write-walkthrough writes the shortest
// solution as a play script with expect lines (with several levels FILE is a folder of
// <Level>.play files). Exit status: 0 when every level is solvable and soft-lock free, 1
// otherwise (also when a search stopped at --max-states), 2 for usage errors.
#include <stdlib.h>

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/play_script.h"
#include "app/tool.h"
#include "engine/content/loader.h"
#include "engine/engine.h"
#include "engine/file_write.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/solve/solver.h"

#ifndef KEYHOLE_DEFAULT_CONTENT
#define KEYHOLE_DEFAULT_CONTENT "content"
#endif

namespace keyhole::app {
namespace {

namespace fs = std::filesystem;

struct SolveArgs {
  std::string content = KEYHOLE_DEFAULT_CONTENT;
  std::vector<std::string> levels;
  size_t maxStates = 1000000;
  std::string walkthrough;
  std::vector<std::string> goals;
};

SolveArgs args;

// How a script names the nodes of the level: by id where one names the node, else by name when
// that finds it.
class ScriptNames {
 public:
  explicit ScriptNames(engine::Engine& engine) : engine_(engine), ids_(engine) {
    for (const std::string& id : ids_.Ids()) {
      if (engine::Node* node = ids_.Find(id)) names_.emplace(node, id);  // first id wins
    }
  }
  // Empty when the node has no name a script can use.
  std::string Of(const engine::Node* node) const {
    if (!node) return {};
    if (auto it = names_.find(node); it != names_.end()) return it->second;
    if (engine_.scenes().FindNode(node->name()) == node) return node->name();
    return {};
  }

 private:
  engine::Engine& engine_;
  SceneIds ids_;
  std::map<const engine::Node*, std::string> names_;
};

std::string Number(float value) {
  if (value == std::round(value)) return fmt::format("{}", static_cast<long>(value));
  return fmt::format("{}", value);
}

void AppendMove(std::string& out, const solve::Move& move, const std::vector<std::string>& trace,
                const ScriptNames& names) {
  if (move.kind == solve::Move::Kind::Macro) {
    out += "# " + std::string(move.node ? move.node->name() : "minigame") + ", solved:\n";
    for (const solve::Move& part : move.parts)
      AppendMove(out, part, {}, names);
  } else {
    std::string name = names.Of(move.node.get());
    switch (move.kind) {
      case solve::Move::Kind::Tap:
        out += name.empty() ? "tap " + Number(move.point.x) + " " + Number(move.point.y)
                            : "tap " + name;
        out += "\n";
        break;
      case solve::Move::Kind::Drag:
        out += "drag " + (name.empty() ? std::string("?") : name) + " " + Number(move.delta.x) +
               " " + Number(move.delta.y) + " " + std::to_string(move.steps) + "\n";
        break;
      case solve::Move::Kind::Back:
        out += "key escape\n";
        break;
      case solve::Move::Kind::Macro:
        break;
    }
    if (move.rest > 0) out += "wait " + std::to_string(move.rest) + "\n";
  }
  for (const std::string& line : trace)
    out += "expect " + line + "\n";
}

// A path as a play script, with what each move wrote as expectations.
std::string Script(solve::LevelSolver& solver, const ScriptNames& names, int startRest,
                   std::vector<solve::Move> path, const std::string& header) {
  std::vector<std::vector<std::string>> traces = solver.Replay(path);
  std::string out = header;
  if (startRest > 0) out += "wait " + std::to_string(startRest) + "\n";
  for (size_t i = 0; i < path.size(); ++i)
    AppendMove(out, path[i], i < traces.size() ? traces[i] : std::vector<std::string>{}, names);
  return out;
}

std::string Indented(const std::string& text, const std::string& indent) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += indent + text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

std::string Plural(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Solves one level; prints its report; returns whether it is solvable and soft-lock free.
bool SolveLevel(const std::string& level, const fs::path& walkthroughFile) {
  ScratchFolder data("solve");
  engine::EngineConfig config;
  config.backend = "headless";
  config.contentDir = args.content;
  config.dataDir = data.path();
  config.renderFrames = false;
  engine::Engine engine(config);
  auto started = std::chrono::steady_clock::now();
  solve::SolveOptions options;
  options.maxStates = args.maxStates;
  options.goals = args.goals;
  solve::LevelSolver solver(engine, options);
  if (!engine.scenes().LoadSceneNow(level)) {
    std::printf("%s: the scene could not be loaded\n", level.c_str());
    return false;
  }
  engine.Step();  // the level's first frame, as a play script has it
  solve::LevelReport report = solver.Solve();
  ScriptNames names(engine);

  bool clean = report.complete && report.solvable && report.softLocks.empty();
  std::string out;
  if (!report.solvable) {
    out += level + (report.complete ? ": not solvable: no way to finish the level\n"
                                    : ": no way to finish found before the search stopped\n");
  } else if (!report.complete) {
    out += level + ": solvable; soft-locks not known (the search stopped)\n";
  } else if (report.softLocks.empty()) {
    out += level + ": solvable, soft-lock free\n";
  } else {
    out +=
        level + ": solvable, " + Plural(report.softLocks.size(), "soft-lock", "soft-locks") + "\n";
  }
  if (report.solvable)
    out += "  shortest solution: " + Plural(report.solution.size(), "move", "moves") + "\n";
  for (size_t i = 0; i < report.softLocks.size(); ++i) {
    const auto& lock = report.softLocks[i];
    out += "  soft-lock " + std::to_string(i + 1) + " (" +
           Plural(lock.path.size(), "move", "moves") +
           (lock.ways > 1 ? ", entered " + std::to_string(lock.ways) + " ways" : std::string()) +
           "), reproduced by:\n";
    out += Indented(Script(solver, names, report.startRest, lock.path, ""), "    ");
  }
  if (report.deadEndStates > 0)
    out += "  dead-end states: " + std::to_string(report.deadEndStates) + "\n";
  for (const std::string& object : report.neverTappable)
    out += "  never tappable: " + object + "\n";
  for (const std::string& operation : report.operationsNeverRun)
    out += "  operation never run: " + operation + "\n";
  for (const std::string& item : report.itemsNeverTaken)
    out += "  item never taken: " + item + "\n";
  if (report.restless > 0) {
    out += "  moves that did not come to rest: " + std::to_string(report.restless) + "\n";
  }
  for (const std::string& minigame : report.macroFailures)
    out += "  minigame solution that did not win in the game: " + minigame + "\n";
  if (report.inexact) out += "  note: a play-state list changed in a way states do not describe\n";
  out += "  states explored: " + std::to_string(report.states) +
         (report.complete
              ? " (complete)\n"
              : " (incomplete: stopped at --max-states " + std::to_string(args.maxStates) + ")\n");
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);

  if (!walkthroughFile.empty() && report.solvable) {
    std::string header = "# Walkthrough of " + level + ", found by keyhole solve: " +
                         Plural(report.solution.size(), "move", "moves") + ".\n";
    std::string script = Script(solver, names, report.startRest, report.solution, header);
    std::string error;
    if (!engine::WriteWholeFile(walkthroughFile, script, error)) {
      std::fprintf(stderr, "solve: %s\n", error.c_str());
      clean = false;
    }
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "%s: %zu states, %zu moves played in %.2f s\n", level.c_str(), report.states,
               report.moves, seconds);
  return clean;
}

int RunSolve() {
  std::error_code ec;
  if (!fs::is_directory(args.content, ec)) {
    std::fprintf(stderr, "solve: '%s' is not a folder\n", args.content.c_str());
    return 2;
  }
  for (const std::string& level : args.levels) {
    auto file = engine::content::SceneFilePath(args.content, level);
    if (!file || !fs::is_regular_file(*file, ec)) {
      std::fprintf(stderr, "solve: no scene '%s' in %s\n", level.c_str(), args.content.c_str());
      return 2;
    }
  }
  if (args.goals.size() > 31) {
    std::fprintf(stderr, "solve: at most 31 --goal lines\n");
    return 2;
  }
  fs::path folder;
  if (!args.walkthrough.empty() && args.levels.size() > 1) {
    folder = args.walkthrough;
    fs::create_directories(folder, ec);
    if (ec) {
      std::fprintf(stderr, "solve: cannot make the folder %s\n", folder.string().c_str());
      return 2;
    }
  }
  engine::log::SetConsoleEnabled(false);
  bool clean = true;
  for (const std::string& level : args.levels) {
    fs::path file = folder.empty() ? fs::path(args.walkthrough) : folder / (level + ".play");
    clean = SolveLevel(level, file) && clean;
  }
  return clean ? 0 : 1;
}

const bool kRegistered = RegisterTool(
    {"solve", "Prove levels finishable and soft-lock free, and write their walkthroughs",
     [](CLI::App& sub) {
       sub.add_option("--content", args.content, "The content folder")->capture_default_str();
       sub.add_option("levels", args.levels, "Level scenes to solve")->required();
       sub.add_option("--max-states", args.maxStates, "Stop a search after this many states")
           ->check(CLI::Range(size_t{1}, size_t{100000000}))
           ->capture_default_str();
       sub.add_option("--write-walkthrough", args.walkthrough,
                      "Write the shortest solution as a play script (a folder for several "
                      "levels)");
       sub.add_option("--goal", args.goals,
                      "A log text that finishes the level instead of its exit (repeatable: "
                      "all must be written)");
     },
     [] { return RunSolve(); }});

}  // namespace
}  // namespace keyhole::app
