// Panel: draws the widgets beneath it (up to the next nested panel) in one layer of the
// drawing order.
//
// Panels are drawn by ascending sortingOrder; within a panel order, widgets by ascending depth,
// then in hierarchy order. A disabled panel draws none of its widgets. The toolkit sorts what it
// draws every frame, so a changed order shows at once; RebuildAllDrawCalls is the explicit
// "rebuild now" that layout code asks for (and counts, so callers can tell it happened).
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"

namespace keyhole::toolkit {

class Widget;

class Panel final : public engine::Component {
 public:
  int sortingOrder = 0;
  // Multiplies the alpha of every widget of the panel.
  float alpha = 1.0f;

  // The widgets this panel draws: those whose nearest panel it is, in hierarchy order.
  std::vector<Widget*> widgets() const;

  // Rebuilds the panel's draw list now.
  void RebuildAllDrawCalls();
  int rebuildCount() const { return rebuildCount_; }
  // Applies the anchors of the panel's widgets now.
  void UpdateAnchors();
  // Anchors, then the draw list, now (after a layout change, before the next frame draws).
  void Refresh();

  KEYHOLE_REFLECTED(Panel);
  const char* TypeName() const override { return "Panel"; }

 private:
  int rebuildCount_ = 0;
};

}  // namespace keyhole::toolkit
