/*
 * Finds the widgets that belong to a panel, tells the toolkit's draw lists when panels change, and
 * works out clipping. Both clipping paths climb the node tree from one clipping panel to the next:
 * ClipsOut tests a world point against each rectangle, while ScreenClip intersects their bounds on
 * screen. Redrawing only marks the shared lists as stale, and they regroup and sort when they next
 * refresh.
 */
#include "toolkit/panel.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/content/reflect.h"
#include "engine/node.h"
#include "toolkit/renderer.h"
#include "toolkit/widget.h"

namespace keyhole::toolkit {

std::vector<Widget*> Panel::widgets() const {
  std::vector<Widget*> out;
  node().VisitDepthFirst(true, [&](const engine::Node& n) {
    for (Widget* w : n.GetComponents<Widget>()) {
      if (w->panel() == this) out.push_back(w);
    }
    return true;
  });
  return out;
}

void Panel::Redraw() {
  ++rebuildCount_;
  PanelsChanged();
}

void Panel::Awake() {
  PanelsChanged();
}

// The draw lists keep plain pointers to panels, so they must look them up again before the next
// frame reads one.
void Panel::OnDestroy() {
  PanelsChanged();
}

void Panel::UpdateAnchors() {
  for (Widget* w : widgets())
    w->UpdateAnchors();
}

void Panel::Refresh() {
  UpdateAnchors();
  Redraw();
}

// Edges count as inside, and a negative clipSize works like a positive one. With centre x 10 and
// width 100, local x 60 is held and 61 is not.
bool Panel::ClipHolds(glm::vec3 world) const {
  if (!clipToRect) return true;
  glm::vec2 local = glm::vec2(node().transform().InverseTransformPoint(world)) - clipCenter;
  glm::vec2 half = glm::abs(clipSize) * 0.5f;
  return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y;
}

const Panel* Panel::NearestClipper(const engine::Node& node) {
  for (const engine::Node* n = &node; n; n = n->parent()) {
    const Panel* panel = n->GetComponent<Panel>();
    if (panel && panel->clipToRect) return panel;
  }
  return nullptr;
}

// Starting at the parent keeps a walk from meeting this panel again, so it ends at the root.
const Panel* Panel::OuterClipper() const {
  const engine::Node* parent = node().parent();
  return parent ? NearestClipper(*parent) : nullptr;
}

bool Panel::ClipsOut(const engine::Node& node, glm::vec3 world) {
  for (const Panel* clipper = NearestClipper(node); clipper; clipper = clipper->OuterClipper()) {
    if (!clipper->ClipHolds(world)) return true;
  }
  return false;
}

// Takes this panel's rectangle without looking at its clipToRect, so call it on a clipping panel.
// Rectangles that do not overlap leave the low edge at or past the high one, which the renderer
// skips as empty.
engine::PixelRect Panel::ScreenClip(const engine::Camera& camera) const {
  engine::PixelRect out{0, 0, INT32_MAX, INT32_MAX};
  for (const Panel* clipper = this; clipper; clipper = clipper->OuterClipper()) {
    const engine::Transform& t = clipper->node().transform();
    glm::vec2 half = glm::abs(clipper->clipSize) * 0.5f;
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (glm::vec2 corner :
         {glm::vec2(-1, -1), glm::vec2(-1, 1), glm::vec2(1, 1), glm::vec2(1, -1)}) {
      glm::vec3 world = t.TransformPoint(glm::vec3(clipper->clipCenter + corner * half, 0.0f));
      glm::vec2 screen(camera.WorldToScreenPoint(world));
      lo = glm::min(lo, screen);
      hi = glm::max(hi, screen);
    }
    // A pixel is inside when its centre is, as the canvas fills quads.
    out.x0 = std::max(out.x0, static_cast<int>(std::lround(lo.x)));
    // A low edge at 10.4 rounds to 10 and keeps pixel 10, whose centre is 10.5; one at 10.6 starts
    // at 11.
    out.y0 = std::max(out.y0, static_cast<int>(std::lround(lo.y)));
    out.x1 = std::min(out.x1, static_cast<int>(std::lround(hi.x)));
    out.y1 = std::min(out.y1, static_cast<int>(std::lround(hi.y)));
  }
  return out;
}

KEYHOLE_COMPONENT(Panel)
    .Field("sortingOrder", &Panel::sortingOrder)
    .Field("alpha", &Panel::alpha)
    .Field("clipToRect", &Panel::clipToRect)
    .Field("clipCenter", &Panel::clipCenter)
    .Field("clipSize", &Panel::clipSize)
    .NotNegative();

}  // namespace keyhole::toolkit
