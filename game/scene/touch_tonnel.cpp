/*
 * Switches a touch area through its widget, its collider and its node together. The widget's flag
 * alone decides whether a switch has work to do, whereas IsActive requires all three to be on.
 */
#include "game/scene/touch_tonnel.h"

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "toolkit/collider_fit.h"
#include "toolkit/widget.h"

namespace keyhole {

KEYHOLE_COMPONENT(TouchTonnelObject).Field("_goid", &TouchTonnelObject::_goid);

engine::BoxCollider* TouchTonnelObject::ColliderComponent() {
  if (engine::BoxCollider* cached = _colliderComponent.get()) return cached;
  engine::BoxCollider* collider = node().GetComponent<engine::BoxCollider>();
  // The fallback adds a component, so even a query such as IsActive can change the node on its
  // first call.
  if (!collider) collider = toolkit::AddWidgetCollider(node());
  _colliderComponent = collider;
  return collider;
}

toolkit::Widget* TouchTonnelObject::WidgetComponent() {
  if (toolkit::Widget* cached = _widgetComponent.get()) return cached;
  _widgetComponent = node().GetComponent<toolkit::Widget>();
  return _widgetComponent.get();
}

bool TouchTonnelObject::IsActive() {
  toolkit::Widget* widget = WidgetComponent();
  engine::BoxCollider* collider = ColliderComponent();
  return widget && widget->enabled() && collider && collider->enabled() && node().activeSelf();
}

void TouchTonnelObject::SetIsActive(bool isActive) {
  toolkit::Widget* widget = WidgetComponent();
  // Without a widget neither the collider nor the node is touched.
  if (!widget) {
    engine::log::Error("{}: a touch tunnel needs a widget on its node", node().name());
    return;
  }
  if (widget->enabled() == isActive) return;
  widget->SetEnabled(isActive);
  if (engine::BoxCollider* collider = ColliderComponent()) collider->SetEnabled(isActive);
  node().SetActive(isActive);
}

}  // namespace keyhole
