#include "toolkit/panel.h"

#include "engine/content/reflect.h"
#include "engine/node.h"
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

void Panel::RebuildAllDrawCalls() {
  // The renderer sorts its draw list every frame; counting the request is all that is left.
  ++rebuildCount_;
}

void Panel::UpdateAnchors() {
  for (Widget* w : widgets())
    w->UpdateAnchors();
}

void Panel::Refresh() {
  UpdateAnchors();
  RebuildAllDrawCalls();
}

KEYHOLE_COMPONENT(Panel).Field("sortingOrder", &Panel::sortingOrder).Field("alpha", &Panel::alpha);

}  // namespace keyhole::toolkit
