// Engine plugins: the upper layers (toolkit, game, content loader) install themselves into every
// Engine as it is created, without the engine knowing them. A layer registers a plugin from a
// static initialiser in its own source file:
//
//   static const bool kRegistered = engine::RegisterPlugin({"toolkit.touch", 100, [](Engine& e) {
//     ...add input and render hooks, scene providers...
//   }});
//
// Plugins run in ascending order, at the end of the Engine constructor.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace keyhole::engine {

class Engine;

struct EnginePlugin {
  std::string name;
  int order = 0;
  std::function<void(Engine&)> install;
  // Runs in the Engine destructor before scenes end (reverse order); may be empty.
  std::function<void(Engine&)> uninstall;
};

bool RegisterPlugin(EnginePlugin plugin);
// Registered plugins, sorted by order.
std::vector<EnginePlugin> Plugins();

}  // namespace keyhole::engine
