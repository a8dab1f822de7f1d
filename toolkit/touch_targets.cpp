/*
 * Lists the nodes a finger could press, with their screen rectangles, and on request tests whether
 * a touch there would arrive. FindTouchTargets first gathers nodes from the loaded scenes, with
 * IsTouchTarget as the filter and ColliderScreenBox for the rectangle, then casts sample points
 * through the dispatcher's own Raycast. It needs a running engine, since the screen size, event
 * cameras and hit test come from there.
 */
#include "toolkit/touch_targets.h"

#include <algorithm>
#include <utility>

#include "engine/camera.h"
#include "engine/cast.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "toolkit/event_camera.h"
#include "toolkit/panel.h"
#include "toolkit/renderer.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::toolkit {

bool IsTouchTarget(const engine::Node& node) {
  if (!node.GetComponent<engine::BoxCollider>()) return false;
  for (const auto& component : node.components()) {
    if (engine::CachedCast<TouchHandler>(component.get())) return true;
  }
  return false;
}

// Projects the four corners of the collider's middle plane, leaving out its depth, and returns the
// upright rectangle around them. For centre (0, 0) and size (100, 40) the local corners are at x
// ±50, y ±20; on a rotated node the rectangle can cover more than the collider does.
std::optional<ScreenBox> ColliderScreenBox(const engine::Node& node) {
  auto* collider = node.GetComponent<engine::BoxCollider>();
  EventCamera* camera = TouchDispatcher::Get().FindCameraForLayer(node.layer());
  if (!collider || !camera || !camera->sceneCamera()) return std::nullopt;
  const glm::vec3 c = collider->center();
  const glm::vec3 h = collider->size() * 0.5f;
  ScreenBox box;
  bool first = true;
  for (float sx : {-1.0f, 1.0f}) {
    for (float sy : {-1.0f, 1.0f}) {
      glm::vec3 world = node.transform().TransformPoint({c.x + sx * h.x, c.y + sy * h.y, c.z});
      glm::vec2 p(camera->sceneCamera()->WorldToScreenPoint(world));
      box.min = first ? p : glm::min(box.min, p);
      box.max = first ? p : glm::max(box.max, p);
      first = false;
    }
  }
  return box;
}

std::vector<TouchTarget> FindTouchTargets(bool reach) {
  std::vector<TouchTarget> targets;
  ForEachLoadedScene([&](engine::Scene& scene) {
    scene.VisitNodes(false, [&](const engine::Node& node) {
      if (!IsTouchTarget(node)) return true;
      auto* collider = node.GetComponent<engine::BoxCollider>();
      if (!collider->enabled()) return true;
      std::optional<ScreenBox> box = ColliderScreenBox(node);
      // A node whose layer no event camera sees is left out of the list, not listed as off screen.
      if (!box) return true;
      TouchTarget target;
      target.node = const_cast<engine::Node*>(&node);
      target.box = *box;
      targets.push_back(target);
      return true;
    });
  });
  const auto width = static_cast<float>(engine::engine().screenWidth());
  const auto height = static_cast<float>(engine::engine().screenHeight());
  TouchDispatcher& dispatcher = TouchDispatcher::Get();
  for (TouchTarget& target : targets) {
    const ScreenBox& box = target.box;
    // The bounds are strict: a box that only touches the edge, such as max.x = 0, counts as off
    // screen.
    target.onScreen = box.max.x > 0 && box.max.y > 0 && box.min.x < width && box.min.y < height;
    if (!reach || !target.onScreen) continue;
    // Points at the centres of a grid of cells over the rectangle, the middle one first.
    std::vector<std::pair<engine::Node*, int>> others;  // in the order first reached
    const glm::vec2 cell = box.size() / static_cast<float>(kTouchSamples);
    EventCamera* eventCamera = dispatcher.FindCameraForLayer(target.node->layer());
    const engine::Camera* camera = eventCamera ? eventCamera->sceneCamera() : nullptr;
    int shown = 0;  // points on the screen and inside the target's clipping panels
    // Index -1 stands for the middle, and the first hit on the target ends the loop. Were
    // kTouchSamples 3, i = 5 would give column 2, row 1: a point 2.5 cells right of and 1.5 cells
    // above box.min.
    for (int i = -1; i < kTouchSamples * kTouchSamples && !target.reachable; ++i) {
      glm::vec2 point = (box.min + box.max) * 0.5f;
      if (i >= 0) {
        point = box.min + cell * (glm::vec2(static_cast<float>(i % kTouchSamples),
                                            static_cast<float>(i / kTouchSamples)) +
                                  0.5f);
      }
      if (point.x < 0 || point.y < 0 || point.x >= width || point.y >= height) continue;
      if (camera && Panel::ClipsOut(*target.node, camera->ScreenToWorldPoint({point, 0.0f})))
        continue;
      ++shown;
      std::optional<TouchHit> hit = dispatcher.Raycast(point);
      if (hit && hit->node == target.node) {
        target.reachable = true;
      } else if (hit && hit->node) {
        auto it = std::find_if(others.begin(), others.end(),
                               [&](const auto& other) { return other.first == hit->node; });
        if (it == others.end()) {
          others.emplace_back(hit->node, 1);
        } else {
          ++it->second;
        }
      }
    }
    if (target.reachable) continue;
    if (shown == 0) {
      target.onScreen = false;  // clipped away whole, as the spare tile of a carousel
      continue;
    }
    int most = 0;
    for (const auto& [node, count] : others) {
      // Strictly greater, so on a tie, say 4 points each, the node reached first is named.
      if (count > most) {
        most = count;
        target.coveredBy = node;
      }
    }
  }
  return targets;
}

}  // namespace keyhole::toolkit
