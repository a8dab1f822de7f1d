// Subcommands of the keyhole program (`keyhole check DIR`, ...). Each tool registers itself from
// its own source file in app/:
//
//   static const bool kRegistered = app::RegisterTool({"check", "Check a content folder",
//       [](CLI::App& sub) { sub.add_option("dir", dir)->required(); },
//       [] { return RunCheck(dir); }});
//
// Exit status: 0 success, 1 findings, 2 usage errors.
#pragma once

#include <stdlib.h>
#include <CLI/CLI.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace keyhole::app {

struct Tool {
  std::string name;
  std::string description;
  std::function<void(CLI::App&)> configure;
  std::function<int()> run;
};

bool RegisterTool(Tool tool);
std::vector<Tool>& Tools();

// A scratch data folder for a tool's engines (keyhole-<tool>-XXXXXX in the system's temporary
// folder, removed with everything in it at the end), so a tool never touches a player's saved
// settings. path() is empty when it could not be made.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tool) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("keyhole-" + tool + "-XXXXXX")).string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace keyhole::app
