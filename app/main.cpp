// keyhole: the game program and its tools.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <regex>
#include <string>

#include "app/options.h"
#include "app/tool.h"

#ifndef KEYHOLE_VERSION
#define KEYHOLE_VERSION "unknown"
#endif

#ifndef KEYHOLE_DEFAULT_CONTENT
#define KEYHOLE_DEFAULT_CONTENT "content"
#endif

namespace keyhole::app {

// Returns true so that a namespace-scope constant can be initialised with the call, which
// registers the tool before main starts.
bool RegisterTool(Tool tool) {
  Tools().push_back(std::move(tool));
  return true;
}

// The list is built on the first call, so a registration in another source file finds it ready
// whatever order the files' static initialisers run in.
std::vector<Tool>& Tools() {
  static std::vector<Tool> tools;
  return tools;
}

}  // namespace keyhole::app

namespace {

constexpr long kMaxFrames = 1'000'000'000;

// The whole text must match, and at most five digits a side keep std::stoi in range. The outputs
// are written before the range test: "10x720" matches, sets width to 10 and returns false, so use
// them only after true.
bool ParseScreen(const std::string& text, int& width, int& height) {
  static const std::regex kSize(R"((\d{2,5})x(\d{2,5}))");
  std::smatch match;
  if (!std::regex_match(text, match, kSize)) return false;
  width = std::stoi(match[1]);
  height = std::stoi(match[2]);
  return width >= 16 && height >= 16 && width <= 8192 && height <= 8192;
}

}  // namespace

int main(int argc, char** argv) {
  keyhole::app::GameOptions options;
  // Set before parsing, so --content replaces it; the ExistingDirectory check covers only a value
  // given on the command line.
  options.content = KEYHOLE_DEFAULT_CONTENT;
  std::string screen = "1280x720";
  std::string language;

  CLI::App cli{"Keyhole: a point-and-click room-escape game"};
  cli.set_version_flag("--version", std::string("keyhole ") + KEYHOLE_VERSION);
  cli.add_option("--content", options.content, "Content folder (scenes, resources)")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--data-dir", options.dataDir,
                 "Folder for saved progress and settings (default: $XDG_DATA_HOME/keyhole)");
  cli.add_option("--lang", language, "Interface language by English name in any case, e.g. German");
  cli.add_option("--screen", screen, "Window or frame size, WxH")->capture_default_str();
  cli.add_flag("--headless", options.headless, "Run without a window (also without a display)");
  cli.add_option("--backend", options.backend,
                 "auto (a window when there is a display), sdl or headless")
      ->check(CLI::IsMember({"auto", "sdl", "headless"}))
      ->excludes("--headless");
  cli.add_option("--drawing", options.drawing,
                 "How a window is drawn: auto (the engine's canvas when SDL has no GPU renderer), "
                 "canvas (into the window's surface) or renderer (SDL_Renderer)")
      ->check(CLI::IsMember({"auto", "canvas", "renderer"}))
      ->envname("KEYHOLE_DRAWING");
  cli.add_option("--scene", options.scene, "Scene to start with (default: StartMenu)");
  // A range of our own: the stock check prints the largest double as its upper bound.
  cli.add_option("--frames", options.frames, "Quit after this many frames")
      ->check(CLI::Range(0L, kMaxFrames, "0 or more"));
  cli.add_option("--screenshot", options.screenshot, "Write the last frame as a PNG file");
  cli.add_option("--script", options.script, "Play a script of player steps")
      ->check(CLI::ExistingFile);

  // These pointers go into the vector behind Tools(), so no tool may be registered from here on:
  // growth could move the elements.
  std::vector<std::pair<CLI::App*, keyhole::app::Tool*>> subcommands;
  for (auto& tool : keyhole::app::Tools()) {
    CLI::App* sub = cli.add_subcommand(tool.name, tool.description);
    if (tool.configure) tool.configure(*sub);
    subcommands.emplace_back(sub, &tool);
  }

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version also arrive as ParseError; exit prints their text and returns 0. Every
    // other parse error becomes 2, the status the tools use for usage errors.
    int status = cli.exit(error);
    return status == 0 ? 0 : 2;
  }
  // A chosen tool runs before --screen is parsed, so a malformed size stops only the game.
  for (auto& [sub, tool] : subcommands) {
    if (sub->parsed()) return tool->run();
  }
  if (!ParseScreen(screen, options.width, options.height)) {
    std::fprintf(stderr, "--screen: expected WxH such as 1280x720, got '%s'\n", screen.c_str());
    return 2;
  }
  // Without --lang the optional stays empty, which differs from holding an empty name.
  if (!language.empty()) options.language = language;
  return keyhole::app::RunGame(options);
}
