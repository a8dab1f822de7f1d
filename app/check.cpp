// `keyhole check DIR`: the content checker. Loads every scene and template of a content folder
// without running it and prints one line per problem: the loader's and the engine checker's own,
// then those of the checks that upper layers register (engine/content/check.h), such as the
// game's singleton check. Then, when all that is clean, every scene runs on the smallest screens
// the game supports, in each language of the content, and its tap targets are audited
// (game/solve/touch_audit.h). Exit status: 0 clean, 1 problems found, 2 usage errors (such as a
// folder that does not exist).
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/tool.h"
#include "engine/content/check.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/solve/touch_audit.h"
#include "toolkit/localization.h"

namespace keyhole::app {
namespace {

namespace fs = std::filesystem;

std::string checkFolder;

// The smallest screens the game supports: a 4:3 tablet and a 16:9 phone.
constexpr std::pair<int, int> kAuditScreens[] = {{1024, 768}, {1334, 750}};

// The scenes of the folder's Scenes/, by name.
std::vector<std::string> SceneNames(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root / "Scenes", ec)) {
    if (entry.is_regular_file(ec) && entry.path().extension() == ".json")
      names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each scene run headless on each audit screen in each language of the content (the themed
// buttons take each language's metrics, the labels its texts), its first frames played, then
// audited; a finding that holds in every language is one line.
void AuditTouchTargets(const fs::path& dataDir, const std::vector<std::string>& languages,
                       engine::content::Diagnostics& out) {
  // Without a localisation table, one run in no language at all.
  std::vector<std::optional<std::string>> runs(languages.begin(), languages.end());
  if (runs.empty()) runs.emplace_back();
  for (const std::string& scene : SceneNames(checkFolder)) {
    for (auto [width, height] : kAuditScreens) {
      std::vector<std::vector<solve::TouchFinding>> findings;
      for (const std::optional<std::string>& language : runs) {
        engine::EngineConfig config;
        config.backend = "headless";
        config.contentDir = checkFolder;
        config.dataDir = dataDir;
        config.renderFrames = false;
        config.width = width;
        config.height = height;
        config.language = language;
        engine::Engine engine(config);
        // As the game would choose it, for content without a game manager to choose.
        if (language) toolkit::Localization::Of(engine).SetCurrentLanguage(*language);
        if (!engine.scenes().LoadSceneNow(scene)) break;  // the checker reports why
        for (int i = 0; i < 2; ++i)
          engine.Step();
        findings.push_back(solve::AuditTouchTargets(engine));
      }
      if (findings.size() != runs.size()) continue;
      for (const solve::TouchFinding& finding : solve::MergeLanguages(languages, findings))
        out.items.push_back({"Scenes/" + scene + ".json", 0, 0, finding.node, finding.message()});
    }
  }
}

int RunCheck() {
  std::error_code ec;
  if (!fs::is_directory(checkFolder, ec)) {
    std::fprintf(stderr, "check: '%s' is not a folder\n", checkFolder.c_str());
    return 2;
  }
  ScratchFolder data("check");
  engine::log::SetConsoleEnabled(false);
  engine::EngineConfig config;
  config.backend = "headless";
  config.contentDir = checkFolder;
  config.dataDir = data.path();
  config.renderFrames = false;
  engine::content::CheckReport report;
  std::vector<std::string> languages;
  {
    engine::Engine engine(config);
    report = engine::content::CheckContent(checkFolder);
    if (report.problems.empty()) languages = toolkit::Localization::Of(engine).knownLanguages();
  }
  // The audit runs the game: only over content the game can read.
  if (report.problems.empty()) AuditTouchTargets(data.path(), languages, report.problems);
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
