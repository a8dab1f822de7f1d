// Options of the game program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace keyhole::app {

struct GameOptions {
  std::filesystem::path content;
  std::filesystem::path dataDir;
  std::optional<std::string> language;
  int width = 1280;
  int height = 720;
  bool headless = false;
  std::string backend = "auto";  // auto, sdl or headless
  std::string drawing = "auto";  // the sdl backend's: auto, canvas or renderer
  std::string scene;
  long frames = 0;
  std::filesystem::path screenshot;
  std::filesystem::path script;
};

// Runs the game until it quits (or for options.frames frames). Returns the exit status.
int RunGame(const GameOptions& options);

}  // namespace keyhole::app
