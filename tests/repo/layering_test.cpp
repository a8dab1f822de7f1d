// Fails when a source file includes a header it must not see.
//
// The layers: the engine must not include toolkit or game headers, the toolkit must not include
// game headers, and nothing below the app includes the app. Inside the game, each subsystem (a
// folder of game/, or one of the nested units below) includes only the subsystems it builds on,
// directly or through others; the table below is that graph, and it has no cycles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Rank of each layer: a file may include headers of its own rank or lower.
const std::map<std::string, int> kRanks = {{"engine", 0}, {"toolkit", 1}, {"game", 2}, {"app", 3}};

// The game's subsystems and the ones each builds on. Two folders hold units of their own:
// scene/ids (object identities, which the operations store) sits below logic, and
// logic/actions (the action catalogue, which acts on every subsystem) sits on top, below only the
// level tools of solve.
using Graph = std::map<std::string, std::vector<std::string>>;
const Graph kGameEdges = {
    {"settings", {}},
    {"core", {"settings"}},
    {"audio", {"core", "settings"}},
    {"net", {"core"}},
    {"promo", {"core", "settings", "net", "audio"}},
    {"scene/ids", {"core"}},
    {"logic", {"scene/ids"}},
    {"scene", {"core", "scene/ids", "logic"}},
    {"locations", {"core", "scene", "logic", "audio"}},
    {"inventory", {"core", "settings", "scene", "logic"}},
    {"minigames", {"core", "scene", "logic", "locations", "inventory", "audio"}},
    {"mentor", {"core", "inventory", "audio"}},
    {"ui", {"core", "settings", "locations", "audio", "net", "promo"}},
    {"logic/actions",
     {"core", "scene", "logic", "locations", "inventory", "minigames", "mentor", "ui", "audio"}},
    // The level tools (state capture, the solver) drive whole levels: above everything.
    {"solve", {"logic/actions"}},
};

int RankOf(const std::string& top) {
  auto it = kRanks.find(top);
  return it == kRanks.end() ? -1 : it->second;
}

// The game unit of a path below game/ ("core/x.h" -> "core", "scene/ids/goid.h" -> "scene/ids");
// empty for a file directly in game/.
std::string UnitOf(const std::string& inGame) {
  size_t slash = inGame.find('/');
  if (slash == std::string::npos) return {};
  std::string folder = inGame.substr(0, slash);
  size_t next = inGame.find('/', slash + 1);
  if (next != std::string::npos) {
    std::string nested = inGame.substr(0, next);
    if (kGameEdges.count(nested)) return nested;
  }
  return folder;
}

// Every unit a unit builds on, directly or through others.
std::set<std::string> Below(const Graph& graph, const std::string& unit) {
  std::set<std::string> seen;
  std::vector<std::string> todo = {unit};
  while (!todo.empty()) {
    std::string next = todo.back();
    todo.pop_back();
    auto it = graph.find(next);
    if (it == graph.end()) continue;
    for (const std::string& lower : it->second) {
      if (seen.insert(lower).second) todo.push_back(lower);
    }
  }
  return seen;
}

// Why a game file of `from` must not include a game header of `to`; empty when it may.
std::string GameFault(const std::string& from, const std::string& to) {
  if (from == to) return {};
  if (!kGameEdges.count(from)) return "game/" + from + " is not a known game subsystem";
  if (!kGameEdges.count(to)) return "game/" + to + " is not a known game subsystem";
  if (Below(kGameEdges, from).count(to)) return {};
  return "game/" + from + " does not build on game/" + to;
}

std::vector<std::string> LayeringFaults(const fs::path& root) {
  std::vector<std::string> faults;
  static const std::regex kInclude(R"(^\s*#\s*include\s*[<"](([A-Za-z_]+)/([^>"]+))[>"])");
  for (const auto& [layer, rank] : kRanks) {
    fs::path folder = root / layer;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp" && ext != ".hpp") continue;
      std::string file = fs::relative(entry.path(), root).generic_string();
      std::string fromUnit = layer == "game" ? UnitOf(file.substr(5)) : "";
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, kInclude)) continue;
        std::string why;
        if (RankOf(match[2]) > rank) {
          why = "includes a higher layer";
        } else if (layer == "game" && match[2] == "game") {
          why = GameFault(fromUnit, UnitOf(match[3]));
        }
        if (!why.empty()) {
          faults.push_back(file + ":" + std::to_string(number) + ": " + line + "  (" + why + ")");
        }
      }
    }
  }
  return faults;
}

TEST(Layering, NoFileIncludesWhatItDoesNotBuildOn) {
  std::vector<std::string> faults = LayeringFaults(KEYHOLE_SOURCE_DIR);
  std::string report;
  for (const auto& fault : faults)
    report += fault + "\n";
  EXPECT_TRUE(faults.empty()) << "includes against the layering:\n" << report;
}

TEST(Layering, GameSubsystemsFormNoCycle) {
  for (const auto& [unit, lower] : kGameEdges) {
    EXPECT_EQ(Below(kGameEdges, unit).count(unit), 0u) << unit << " builds on itself";
    for (const std::string& each : lower)
      EXPECT_EQ(kGameEdges.count(each), 1u) << unit << " names an unknown unit " << each;
  }
}

TEST(Layering, CheckerCatchesIncludesAgainstTheLayers) {
  fs::path root = fs::temp_directory_path() / ("keyhole-layering-" + std::to_string(::getpid()));
  auto write = [&root](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("engine/bad.cpp", "#include \"toolkit/widget.h\"\n");
  write("toolkit/ok.cpp", "#include \"engine/node.h\"\n");
  write("toolkit/bad.h", "  #  include <game/core/x.h>\n");
  write("game/core/bad.cpp", "#include \"game/audio/audio_manager.h\"\n");
  write("game/audio/ok.cpp", "#include \"game/core/game_manager.h\"\n#include \"toolkit/x.h\"\n");
  write("game/promo/ok.cpp", "#include \"game/settings/records.h\"\n");  // through core
  write("game/scene/ok.cpp", "#include \"game/scene/ids/goid.h\"\n#include \"game/logic/x.h\"\n");
  write("game/scene/ids/bad.h", "#include \"game/scene/gameplay_object.h\"\n");
  write("game/logic/bad.cpp", "#include \"game/scene/interactive_object.h\"\n");
  write("game/logic/actions/ok.cpp", "#include \"game/scene/interactive_object.h\"\n");
  write("game/unknown/bad.cpp", "#include \"game/core/x.h\"\n");
  std::vector<std::string> faults = LayeringFaults(root);
  fs::remove_all(root);
  std::set<std::string> files;
  for (const auto& fault : faults)
    files.insert(fault.substr(0, fault.find(':')));
  EXPECT_EQ(files, (std::set<std::string>{"engine/bad.cpp", "toolkit/bad.h", "game/core/bad.cpp",
                                          "game/scene/ids/bad.h", "game/logic/bad.cpp",
                                          "game/unknown/bad.cpp"}));
  EXPECT_EQ(faults.size(), files.size());
}

}  // namespace
