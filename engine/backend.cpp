/*
 * Picks the platform backend by name from a table and falls back to the headless one when the
 * choice is unknown or cannot start. A display counts as present when either display variable is
 * set and non-empty; no connection is tried.
 */
#include "engine/backend.h"

#include <cstdlib>

#include "engine/backends/headless/headless_backend.h"
#include "engine/backends/sdl/sdl_backend.h"
#include "engine/log.h"

namespace keyhole::engine {

const std::vector<BackendEntry>& Backends() {
  static const std::vector<BackendEntry> kBackends = {
      {"sdl", CreateSdlBackend},
      {"headless", CreateHeadlessBackend},
  };
  return kBackends;
}

bool DisplayAvailable() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return true;
  }
  return false;
}

std::unique_ptr<Backend> CreateBackend(const std::string& choice, const BackendConfig& config) {
  std::string wanted = choice;
  if (wanted.empty() || wanted == "auto") wanted = DisplayAvailable() ? "sdl" : "headless";
  for (const auto& entry : Backends()) {
    if (wanted != entry.name) continue;
    // A null result means the backend could not start.
    if (auto backend = entry.create(config)) return backend;
    log::Warning("Backend {} could not start; running headless", entry.name);
    return CreateHeadlessBackend(config);
  }
  // An empty or "auto" choice never gets here, since both were resolved to names in the table.
  log::Warning("Unknown backend {}; running headless", choice);
  return CreateHeadlessBackend(config);
}

}  // namespace keyhole::engine
