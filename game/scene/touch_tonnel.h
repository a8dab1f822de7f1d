// TouchTonnelObject: a touch tunnel, an area where taps still reach the scene while the
// dispatcher's inverse-touch switch (toolkit::TouchDispatcher::IsInverseTouchActive) is on.
//
// A tunnel is a node on the layer named toolkit::TouchDispatcher::InverseTouchLayerName with a
// widget and a collider; switching it sets the widget, the collider and the node's own active flag
// together. It has no operations and does nothing when tapped.
#pragma once

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/physics.h"
#include "game/scene/ids/goid.h"

namespace keyhole::toolkit {
class Widget;
}

namespace keyhole {

class TouchTonnelObject final : public engine::Component, public GOIDKindSource {
 public:
  // The collider: cached, else the node's, else one added and fitted to the widget.
  virtual engine::BoxCollider* ColliderComponent();
  toolkit::Widget* WidgetComponent();
  const GOID& ID() { return CachedNodeGOID(_goid, node()); }

  // Widget enabled, collider enabled and node active.
  bool IsActive();
  // Nothing when the widget's flag already equals the value; otherwise all three follow.
  void SetIsActive(bool isActive);
  void ActivateObject() { SetIsActive(true); }
  void DeactivateObject() { SetIsActive(false); }

  GOIDKind IdentityKind() const override { return GOIDKind::TouchTonnel; }
  const char* TypeName() const override { return "TouchTonnelObject"; }

 private:
  KEYHOLE_REFLECTED(TouchTonnelObject);
  engine::Ref<engine::BoxCollider> _colliderComponent;
  engine::Ref<toolkit::Widget> _widgetComponent;
  GOID _goid;
};

}  // namespace keyhole
