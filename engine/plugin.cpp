/*
 * Collects plugins in one process-wide list and hands out sorted copies, leaving the list itself
 * in registration order.
 */
#include "engine/plugin.h"

#include <algorithm>

namespace keyhole::engine {
namespace {

// Built on first use, so static initialisers may register in any order.
std::vector<EnginePlugin>& Registry() {
  static std::vector<EnginePlugin> plugins;
  return plugins;
}

}  // namespace

bool RegisterPlugin(EnginePlugin plugin) {
  Registry().push_back(std::move(plugin));
  return true;
}

std::vector<EnginePlugin> Plugins() {
  std::vector<EnginePlugin> sorted = Registry();
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const EnginePlugin& a, const EnginePlugin& b) { return a.order < b.order; });
  return sorted;
}

}  // namespace keyhole::engine
