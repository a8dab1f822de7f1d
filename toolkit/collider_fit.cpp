/*
 * Sizes a node's box collider to the rectangle of its widgets, measured in the node's local space.
 * Adding and updating share Fit, which changes only x and y.
 */
#include "toolkit/collider_fit.h"

#include <algorithm>
#include <limits>

#include "engine/physics.h"
#include "toolkit/widget.h"

namespace keyhole::toolkit {
namespace {

// The widgets' rectangle in the node's local space (the node's own widget when it has one).
WidgetRect WidgetBounds(engine::Node& node) {
  if (auto* own = node.GetComponent<Widget>()) return own->localRect();
  // The bounds start inside out, so the first corner sets both of them.
  glm::vec2 lo(std::numeric_limits<float>::max());
  glm::vec2 hi(std::numeric_limits<float>::lowest());
  bool any = false;
  for (Widget* w : node.GetComponentsInChildren<Widget>(true)) {
    // Going through world space takes in the children's own offset, rotation and scale.
    for (const glm::vec3& corner : w->worldCorners()) {
      glm::vec2 local(node.transform().InverseTransformPoint(corner));
      lo = glm::min(lo, local);
      hi = glm::max(hi, local);
      any = true;
    }
  }
  // With no widget found, an empty default replaces the inside-out bounds.
  return any ? WidgetRect{lo, hi} : WidgetRect{};
}

void Fit(engine::Node& node, engine::BoxCollider& box) {
  WidgetRect r = WidgetBounds(node);
  box.SetCenter({r.center().x, r.center().y, box.center().z});
  box.SetSize({r.size().x, r.size().y, box.size().z});
}

}  // namespace

engine::BoxCollider* AddWidgetCollider(engine::Node& node) {
  auto* box = node.GetComponent<engine::BoxCollider>();
  if (!box) {
    box = node.AddComponent<engine::BoxCollider>();
    // Fit keeps the z size, so a new collider stays flat.
    box->SetSize({1.0f, 1.0f, 0.0f});
  }
  Fit(node, *box);
  return box;
}

bool UpdateWidgetCollider(engine::Node& node) {
  auto* box = node.GetComponent<engine::BoxCollider>();
  if (!box) return false;
  Fit(node, *box);
  return true;
}

}  // namespace keyhole::toolkit
