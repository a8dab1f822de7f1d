// Subcommands of the keyhole program (`keyhole check DIR`, ...). Each tool registers itself from
// its own source file in app/:
//
//   static const bool kRegistered = app::RegisterTool({"check", "Check a content folder",
//       [](CLI::App& sub) { sub.add_option("dir", dir)->required(); },
//       [] { return RunCheck(dir); }});
//
// Exit status: 0 success, 1 findings, 2 usage errors.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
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

}  // namespace keyhole::app
