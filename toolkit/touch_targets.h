// Touch targets: the nodes a tap can reach, with where they lie on the screen, as the touch
// dispatcher sees them. The content audit (`keyhole check`) measures them; the hotspot reveal
// outlines them.
//
// A target is an active node with an enabled BoxCollider and a component that handles touches.
// Its screen rectangle bounds its collider's box (the face through the box's centre) as the event
// camera that sees the node's layer projects it. It is reachable when the dispatcher's own hit
// test (TouchDispatcher::Raycast) picks it at one of a grid of points over that rectangle; else
// the node picked at most of those points covers it.
#pragma once

#include <glm/glm.hpp>

#include <optional>
#include <vector>

namespace keyhole::engine {
class Node;
}

namespace keyhole::toolkit {

struct ScreenBox {
  glm::vec2 min{0.0f};  // screen pixels, origin bottom left
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
};

struct TouchTarget {
  engine::Node* node = nullptr;
  ScreenBox box;
  // The rectangle meets the screen, and (with `reach`) a point of it lies inside the clipping
  // panels above the node.
  bool onScreen = false;
  bool reachable = false;             // a tap on one of the points in it reaches the node
  engine::Node* coveredBy = nullptr;  // unreachable: what the taps reach instead (may be none)
};

// A collider and a touch handler on the node (active or not).
bool IsTouchTarget(const engine::Node& node);
// The rectangle of the node's collider on the screen; none without a collider or a camera.
std::optional<ScreenBox> ColliderScreenBox(const engine::Node& node);
// Taps tried per side of a target's rectangle.
inline constexpr int kTouchSamples = 5;
// The running engine's targets in its loaded scenes (active nodes, enabled colliders), in
// hierarchy order. `reach` also tries taps on each on-screen one (kTouchSamples squared casts).
std::vector<TouchTarget> FindTouchTargets(bool reach = true);

}  // namespace keyhole::toolkit
