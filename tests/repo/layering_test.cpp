// Fails when a source file includes a header of a higher layer: the engine must not include
// toolkit or game headers, and the toolkit must not include game headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Rank of each layer: a file may include headers of its own rank or lower.
const std::map<std::string, int> kRanks = {{"engine", 0}, {"toolkit", 1}, {"game", 2}, {"app", 3}};

int RankOf(const std::string& top) {
  auto it = kRanks.find(top);
  return it == kRanks.end() ? -1 : it->second;
}

std::vector<std::string> UpwardIncludes(const fs::path& root) {
  std::vector<std::string> faults;
  static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([A-Za-z_]+)/[^>"]+[>"])");
  for (const auto& [layer, rank] : kRanks) {
    fs::path folder = root / layer;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp" && ext != ".hpp") continue;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, kInclude)) continue;
        if (RankOf(match[1]) > rank) {
          faults.push_back(fs::relative(entry.path(), root).string() + ":" +
                           std::to_string(number) + ": " + line);
        }
      }
    }
  }
  return faults;
}

TEST(Layering, NoFileIncludesAHigherLayer) {
  std::vector<std::string> faults = UpwardIncludes(KEYHOLE_SOURCE_DIR);
  std::string report;
  for (const auto& fault : faults)
    report += fault + "\n";
  EXPECT_TRUE(faults.empty()) << "includes pointing up the layers:\n" << report;
}

TEST(Layering, CheckerCatchesAnUpwardInclude) {
  fs::path root = fs::temp_directory_path() / ("keyhole-layering-" + std::to_string(::getpid()));
  fs::create_directories(root / "engine");
  fs::create_directories(root / "toolkit");
  std::ofstream(root / "engine" / "bad.cpp") << "#include \"toolkit/widget.h\"\n";
  std::ofstream(root / "toolkit" / "ok.cpp") << "#include \"engine/node.h\"\n";
  std::ofstream(root / "toolkit" / "bad.h") << "  #  include <game/core/x.h>\n";
  std::vector<std::string> faults = UpwardIncludes(root);
  fs::remove_all(root);
  ASSERT_EQ(faults.size(), 2u);
}

}  // namespace
