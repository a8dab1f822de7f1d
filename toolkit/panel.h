// Panel: draws the widgets beneath it (up to the next nested panel) in one layer of the
// drawing order.
//
// Panels are drawn by ascending sortingOrder; within a panel order, widgets by ascending depth,
// then in hierarchy order. A disabled panel draws none of its widgets. The toolkit keeps its
// draw lists sorted and sorts again when an order changes (a sorting order, a depth, the tree),
// so a changed order shows at the next frame; Redraw is the explicit "rebuild now" that layout
// code asks for (and counts, so callers can tell it happened).
//
// A panel may clip (carousels, inventory strips): with clipToRect, the widgets beneath it show
// only inside the rectangle clipCenter +- clipSize / 2 of the panel's local space, and a touch
// outside that rectangle passes over their colliders. Clipping panels nest: a widget shows only
// where every clipping panel above it lets it. Drawing clips to the rectangle's bounding box on
// screen (panels are kept upright); touches are tested in the panel's own space.
#pragma once

#include <glm/glm.hpp>

#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/image.h"

namespace keyhole::engine {
class Camera;
}

namespace keyhole::toolkit {

class Widget;

class Panel final : public engine::Component {
 public:
  int sortingOrder = 0;
  // Multiplies the alpha of every widget of the panel.
  float alpha = 1.0f;
  bool clipToRect = false;
  glm::vec2 clipCenter{0.0f};
  glm::vec2 clipSize{100.0f};

  // Whether this panel's own rectangle holds a world point (true when it does not clip).
  bool ClipHolds(glm::vec3 world) const;
  // The nearest clipping panel on `node` or above it; nullptr when none clips.
  static const Panel* NearestClipper(const engine::Node& node);
  // The next clipping panel above this one's node.
  const Panel* OuterClipper() const;
  // True when a clipping panel on `node` or above it leaves the world point out (the hit test
  // passes over such a collider).
  static bool ClipsOut(const engine::Node& node, glm::vec3 world);
  // The screen pixels that this panel and the clipping panels above it leave to draw in, as
  // seen by `camera` (empty when nothing is left).
  engine::PixelRect ScreenClip(const engine::Camera& camera) const;

  // The widgets this panel draws: those whose nearest panel it is, in hierarchy order.
  std::vector<Widget*> widgets() const;

  // Rebuilds the panel's draw list now.
  void Redraw();
  int rebuildCount() const { return rebuildCount_; }
  // Applies the anchors of the panel's widgets now.
  void UpdateAnchors();
  // Anchors, then the draw list, now (after a layout change, before the next frame draws).
  void Refresh();

  // A panel that wakes or ends changes which panel the widgets beneath it belong to.
  void Awake() override;
  void OnDestroy() override;
  KEYHOLE_REFLECTED(Panel);
  const char* TypeName() const override { return "Panel"; }

 private:
  int rebuildCount_ = 0;
};

}  // namespace keyhole::toolkit
