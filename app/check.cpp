// `keyhole check DIR`: the content checker. Loads every scene and template of a content folder
// without running it and prints one line per problem: the loader's and the engine checker's own,
// then those of the checks that upper layers register (engine/content/check.h), such as the
// game's singleton check. Exit status: 0 clean, 1 problems found, 2 usage errors (such as a
// folder that does not exist).
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

#include "app/tool.h"
#include "engine/content/check.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace keyhole::app {
namespace {

namespace fs = std::filesystem;

// A scratch data folder, so checking never touches a player's saved settings.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "keyhole-check-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string checkFolder;

int RunCheck() {
  std::error_code ec;
  if (!fs::is_directory(checkFolder, ec)) {
    std::fprintf(stderr, "check: '%s' is not a folder\n", checkFolder.c_str());
    return 2;
  }
  ScratchFolder data;
  engine::log::SetConsoleEnabled(false);
  engine::EngineConfig config;
  config.backend = "headless";
  config.contentDir = checkFolder;
  config.dataDir = data.path();
  config.renderFrames = false;
  engine::Engine engine(config);

  engine::content::CheckReport report = engine::content::CheckContent(checkFolder);
  for (const auto& problem : report.problems.items)
    std::printf("%s\n", problem.ToString().c_str());
  std::printf("%zu problem%s in %zu scene%s and %zu template%s\n", report.problems.items.size(),
              report.problems.items.size() == 1 ? "" : "s", report.scenes,
              report.scenes == 1 ? "" : "s", report.templates, report.templates == 1 ? "" : "s");
  return report.problems.empty() ? 0 : 1;
}

const bool kRegistered = RegisterTool(
    {"check", "Check a content folder: scenes, templates and what they name",
     [](CLI::App& sub) {
       sub.add_option("dir", checkFolder, "The content folder (with Scenes/ and Resources/)")
           ->required();
     },
     [] { return RunCheck(); }});

}  // namespace
}  // namespace keyhole::app
