#include "game/solve/touch_audit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "engine/assert.h"
#include "engine/camera.h"
#include "engine/content/check.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "game/locations/location.h"
#include "game/locations/location_manager.h"
#include "game/scene/interactive_object.h"
#include "game/scene/level_links.h"
#include "toolkit/event_camera.h"
#include "toolkit/panel.h"
#include "toolkit/renderer.h"
#include "toolkit/touch_dispatcher.h"
#include "toolkit/touch_targets.h"
#include "toolkit/widget.h"

namespace keyhole::solve {
namespace {

constexpr int kSettleFrames = 30;  // a location switch's fades and layout
// Overlaps and overhangs up to this many pixels are rounding: buttons placed edge to edge, a
// backdrop flush with the screen.
constexpr float kSlackPixels = 1.0f;

enum class Kind { Small, Covered, Overlap, OffScreen };

// A target over the whole screen is a modal layer (the mentor's lock, a popup's backdrop): what
// it covers waits for it to go, which is no fault of the covered targets.
bool Modal(engine::Engine& engine, const engine::Node& cover) {
  std::optional<toolkit::ScreenBox> box = toolkit::ColliderScreenBox(cover);
  return box && box->min.x <= 0 && box->min.y <= 0 &&
         box->max.x >= static_cast<float>(engine.screenWidth()) &&
         box->max.y >= static_cast<float>(engine.screenHeight());
}

// A room's object or item, or a minigame's piece: these lie over each other by design. Every
// other target is part of the interface (menu and themed buttons, the button bar, inventory
// cells, navigation arrows, the mentor's buttons).
bool Gameplay(const engine::Node& node) {
  for (const auto& component : node.components()) {
    if (engine::CachedCast<InteractiveObject>(component.get()) ||
        engine::CachedCast<GameplayMechanic>(component.get()))
      return true;
  }
  return false;
}

// The hit test passes over a collider whose node's picture is switched off.
bool PictureOff(const engine::Node& node) {
  const auto* widget = node.GetComponent<toolkit::Widget>();
  return widget && !widget->enabled();
}

// Anchored widgets as a drawn frame places them (the audit runs without drawing): parents first.
void PlaceAnchoredWidgets() {
  toolkit::ForEachLoadedScene([](engine::Scene& scene) {
    scene.VisitNodes(false, [](const engine::Node& node) {
      for (const auto& component : node.components()) {
        auto* widget = engine::CachedCast<toolkit::Widget>(component.get());
        if (!widget || !widget->enabled() || !widget->isAnchored()) continue;
        const toolkit::Panel* panel = widget->panel();
        if (!panel || panel->enabled()) widget->UpdateAnchors();
      }
      return true;
    });
  });
}

// Whether the screen point of the target is drawn, not cut away by a clipping panel above it.
bool ShownAt(const toolkit::TouchTarget& target, glm::vec2 point) {
  toolkit::EventCamera* eventCamera =
      toolkit::TouchDispatcher::Get().FindCameraForLayer(target.node->layer());
  const engine::Camera* camera = eventCamera ? eventCamera->sceneCamera() : nullptr;
  return !camera ||
         !toolkit::Panel::ClipsOut(*target.node, camera->ScreenToWorldPoint({point, 0.0f}));
}

// How far the target reaches past each edge of the screen, in points, where no clipping panel
// cuts it away anyway: "12 points past the left edge, 5 past the bottom"; empty when on it.
std::string Overhang(engine::Engine& engine, const toolkit::TouchTarget& target,
                     float pointsPerPixel) {
  const auto width = static_cast<float>(engine.screenWidth());
  const auto height = static_cast<float>(engine.screenHeight());
  const toolkit::ScreenBox& box = target.box;
  const float past[4] = {-box.min.x, box.max.x - width, -box.min.y, box.max.y - height};
  const char* const edges[4] = {"left", "right", "bottom", "top"};
  std::string out;
  for (int edge = 0; edge < 4; ++edge) {
    if (past[edge] <= kSlackPixels) continue;
    // The two corners on that side: when a clipping panel leaves both out, the panel cuts the
    // target there, not the screen.
    const bool x = edge < 2;
    const float at = edge == 0   ? box.min.x
                     : edge == 1 ? box.max.x
                     : edge == 2 ? box.min.y
                                 : box.max.y;
    const glm::vec2 a = x ? glm::vec2(at, box.min.y) : glm::vec2(box.min.x, at);
    const glm::vec2 b = x ? glm::vec2(at, box.max.y) : glm::vec2(box.max.x, at);
    if (!ShownAt(target, a) && !ShownAt(target, b)) continue;
    out += fmt::format("{}{:.0f}{} past the {} edge", out.empty() ? "" : ", ",
                       std::round(past[edge] * pointsPerPixel), out.empty() ? " points" : "",
                       edges[edge]);
  }
  return out;
}

// Wholly off the screen, and not parked outside a clipping panel (a carousel's spare tile).
bool WhollyOff(engine::Engine& engine, const toolkit::TouchTarget& target) {
  const toolkit::ScreenBox& box = target.box;
  if (box.max.x > 0 && box.max.y > 0 && box.min.x < static_cast<float>(engine.screenWidth()) &&
      box.min.y < static_cast<float>(engine.screenHeight()))
    return false;
  for (glm::vec2 corner :
       {box.min, box.max, glm::vec2(box.min.x, box.max.y), glm::vec2(box.max.x, box.min.y)}) {
    if (ShownAt(target, corner)) return true;
  }
  return false;
}

struct Auditor {
  engine::Engine& engine;
  const TouchAuditOptions& options;
  std::set<std::tuple<std::string, Kind, std::string>> seen;  // node, kind, other node
  std::vector<TouchFinding> out;

  std::string Screen() const {
    return fmt::format("{}x{}", engine.screenWidth(), engine.screenHeight());
  }
  void Add(const std::string& path, Kind kind, const std::string& other, std::string subject,
           std::string problem) {
    if (seen.emplace(path, kind, other).second)
      out.push_back({path, std::move(subject), std::move(problem), {}});
  }

  void Run() {
    PlaceAnchoredWidgets();
    const auto height = static_cast<float>(engine.screenHeight());
    const float pointsPerPixel = options.designHeight / height;
    std::vector<toolkit::TouchTarget> targets = toolkit::FindTouchTargets();
    std::vector<std::string> paths;
    paths.reserve(targets.size());
    for (const toolkit::TouchTarget& target : targets)
      paths.push_back(engine::content::NodePath(*target.node));
    // The interface buttons a tap can reach (or could, once the modal layer over them goes),
    // with that layer, for the overlaps.
    std::vector<std::pair<size_t, const engine::Node*>> buttons;
    for (size_t i = 0; i < targets.size(); ++i) {
      const toolkit::TouchTarget& target = targets[i];
      const std::string& path = paths[i];
      const bool modal = Modal(engine, *target.node);
      if (!modal && !PictureOff(*target.node)) {
        if (WhollyOff(engine, target)) {
          Add(path, Kind::OffScreen, {}, fmt::format("tap target at {}", Screen()),
              "wholly off the screen: no tap reaches it");
        } else if (std::string past = Overhang(engine, target, pointsPerPixel); !past.empty()) {
          Add(path, Kind::OffScreen, {}, fmt::format("tap target at {}", Screen()),
              "partly off the screen: " + past);
        }
      }
      if (!target.onScreen) continue;
      const glm::vec2 points = target.box.size() * pointsPerPixel;
      if (points.x < options.minimumPoints || points.y < options.minimumPoints) {
        Add(path, Kind::Small, {},
            fmt::format("tap target {:.0f}x{:.0f} points at {}", std::floor(points.x),
                        std::floor(points.y), Screen()),
            fmt::format("under {:.0f} points a side", options.minimumPoints));
      }
      const bool underModal = target.coveredBy && Modal(engine, *target.coveredBy);
      if (!target.reachable && target.coveredBy && !underModal) {
        Add(path, Kind::Covered, {},
            fmt::format("tap target covered by {} at {}",
                        engine::content::NodePath(*target.coveredBy), Screen()),
            "no tap reaches it");
      }
      if (!modal && !PictureOff(*target.node) && !Gameplay(*target.node))
        buttons.emplace_back(i, underModal ? target.coveredBy : nullptr);
    }
    for (size_t a = 0; a < buttons.size(); ++a) {
      for (size_t b = a + 1; b < buttons.size(); ++b) {
        // A popup's button and one under the popup's backdrop never take taps together.
        if (buttons[a].second != buttons[b].second) continue;
        const toolkit::TouchTarget& first = targets[buttons[a].first];
        const toolkit::TouchTarget& second = targets[buttons[b].first];
        // One covered whole by the other is a finding of its own.
        if (first.coveredBy == second.node || second.coveredBy == first.node) continue;
        const glm::vec2 overlap =
            glm::min(first.box.max, second.box.max) - glm::max(first.box.min, second.box.min);
        if (overlap.x <= kSlackPixels || overlap.y <= kSlackPixels) continue;
        const glm::vec2 points = overlap * pointsPerPixel;
        Add(paths[buttons[a].first], Kind::Overlap, paths[buttons[b].first],
            fmt::format("tap target overlaps {} by {:.0f}x{:.0f} points at {}",
                        paths[buttons[b].first], std::round(points.x), std::round(points.y),
                        Screen()),
            "a tap near their shared edge may reach the one not aimed at");
      }
    }
  }
};

std::string JoinLanguages(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

std::string TouchFinding::message() const {
  return subject + (languages.empty() ? "" : " in " + languages) + ": " + problem;
}

std::vector<TouchFinding> AuditTouchTargets(engine::Engine& engine,
                                            const TouchAuditOptions& options) {
  Auditor auditor{engine, options, {}, {}};
  auditor.Run();
  LocationManager* manager = LocationManager::CachedInstance();
  if (!manager) return std::move(auditor.out);
  std::vector<engine::Ref<Location>> locations = manager->Locations;
  for (const engine::Ref<Location>& location : locations) {
    if (!location.get() || location.get() == manager->CurrentLocation()) continue;
    manager->SwitchToLocation(location.get());
    for (int i = 0; i < kSettleFrames; ++i)
      engine.Step();
    auditor.Run();
  }
  return std::move(auditor.out);
}

std::vector<TouchFinding> MergeLanguages(const std::vector<std::string>& languages,
                                         const std::vector<std::vector<TouchFinding>>& findings) {
  KEYHOLE_ASSERT(languages.size() == findings.size() || languages.empty(),
                 "one list of findings per language");
  std::vector<TouchFinding> out;
  std::vector<std::vector<std::string>> holdsIn;
  std::map<std::tuple<std::string, std::string, std::string>, size_t> index;
  for (size_t i = 0; i < findings.size(); ++i) {
    for (const TouchFinding& finding : findings[i]) {
      auto [it, fresh] = index.emplace(
          std::make_tuple(finding.node, finding.subject, finding.problem), out.size());
      if (fresh) {
        out.push_back(finding);
        holdsIn.emplace_back();
      }
      std::vector<std::string>& names = holdsIn[it->second];
      if (i < languages.size() &&
          std::find(names.begin(), names.end(), languages[i]) == names.end())
        names.push_back(languages[i]);
    }
  }
  for (size_t i = 0; i < out.size(); ++i)
    out[i].languages = holdsIn[i].size() == languages.size() ? "" : JoinLanguages(holdsIn[i]);
  return out;
}

}  // namespace keyhole::solve
