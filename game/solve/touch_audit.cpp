#include "game/solve/touch_audit.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "engine/content/check.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "game/locations/location.h"
#include "game/locations/location_manager.h"
#include "toolkit/touch_targets.h"

namespace keyhole::solve {
namespace {

constexpr int kSettleFrames = 30;  // a location switch's fades and layout

// A target over the whole screen is a modal layer (the mentor's lock, a popup's backdrop): what
// it covers waits for it to go, which is no fault of the covered targets.
bool Modal(engine::Engine& engine, const engine::Node& cover) {
  std::optional<toolkit::ScreenBox> box = toolkit::ColliderScreenBox(cover);
  return box && box->min.x <= 0 && box->min.y <= 0 &&
         box->max.x >= static_cast<float>(engine.screenWidth()) &&
         box->max.y >= static_cast<float>(engine.screenHeight());
}

void Audit(engine::Engine& engine, const TouchAuditOptions& options,
           std::set<std::pair<std::string, int>>& seen, std::vector<TouchFinding>& out) {
  const float pointsPerPixel = options.designHeight / static_cast<float>(engine.screenHeight());
  for (const toolkit::TouchTarget& target : toolkit::FindTouchTargets()) {
    if (!target.onScreen) continue;
    std::string path = engine::content::NodePath(*target.node);
    const glm::vec2 points = target.box.size() * pointsPerPixel;
    if ((points.x < options.minimumPoints || points.y < options.minimumPoints) &&
        seen.emplace(path, 0).second) {
      out.push_back(
          {path, fmt::format("tap target {:.0f}x{:.0f} points at {}x{}: under {:.0f} "
                             "points a side",
                             std::floor(points.x), std::floor(points.y), engine.screenWidth(),
                             engine.screenHeight(), options.minimumPoints)});
    }
    if (!target.reachable && target.coveredBy && !Modal(engine, *target.coveredBy) &&
        seen.emplace(path, 1).second) {
      out.push_back({path, fmt::format("tap target covered by {} at {}x{}: no tap reaches it",
                                       engine::content::NodePath(*target.coveredBy),
                                       engine.screenWidth(), engine.screenHeight())});
    }
  }
}

}  // namespace

std::vector<TouchFinding> AuditTouchTargets(engine::Engine& engine,
                                            const TouchAuditOptions& options) {
  std::vector<TouchFinding> out;
  std::set<std::pair<std::string, int>> seen;
  Audit(engine, options, seen, out);
  LocationManager* manager = LocationManager::CachedInstance();
  if (!manager) return out;
  std::vector<engine::Ref<Location>> locations = manager->Locations;
  for (const engine::Ref<Location>& location : locations) {
    if (!location.get() || location.get() == manager->CurrentLocation()) continue;
    manager->SwitchToLocation(location.get());
    for (int i = 0; i < kSettleFrames; ++i)
      engine.Step();
    Audit(engine, options, seen, out);
  }
  return out;
}

}  // namespace keyhole::solve
