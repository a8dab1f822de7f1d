#include "toolkit/panel.h"

#include "engine/content/reflect.h"
#include "engine/node.h"
#include "toolkit/widget.h"

namespace keyhole::toolkit {

std::vector<UIWidget*> UIPanel::widgets() const {
  std::vector<UIWidget*> out;
  node().VisitDepthFirst(true, [&](const engine::Node& n) {
    for (UIWidget* w : n.GetComponents<UIWidget>()) {
      if (w->panel() == this) out.push_back(w);
    }
    return true;
  });
  return out;
}

void UIPanel::RebuildAllDrawCalls() {
  // The renderer sorts its draw list every frame; counting the request is all that is left.
  ++rebuildCount_;
}

void UIPanel::UpdateAnchors() {
  for (UIWidget* w : widgets())
    w->UpdateAnchors();
}

void UIPanel::Refresh() {
  UpdateAnchors();
  RebuildAllDrawCalls();
}

KEYHOLE_COMPONENT(UIPanel)
    .Field("sortingOrder", &UIPanel::sortingOrder)
    .Field("alpha", &UIPanel::alpha);

}  // namespace keyhole::toolkit
