// EventCamera: makes the engine Camera on its node an event camera of the touch dispatcher
// (toolkit/touch_dispatcher.h).
//
// Touches are hit-tested through an event camera against the colliders on the layers both of
// its culling mask and of its touchLayers. An enabled event camera is registered with the
// dispatcher of its engine.
#pragma once

#include <cstdint>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/physics.h"

namespace keyhole::toolkit {

class EventCamera final : public engine::Component {
 public:
  // Layers whose colliders this camera's touches can reach (together with its culling mask).
  uint32_t touchLayers = engine::kAllLayers;

  // The engine camera on the same node (nullptr when there is none).
  engine::Camera* sceneCamera() const;
  // The mask of this camera's usual ray cast: culling mask and event mask together.
  uint32_t usualMask() const;

  void OnEnable() override;
  void OnDisable() override;
  KEYHOLE_REFLECTED(EventCamera);
  const char* TypeName() const override { return "EventCamera"; }
};

}  // namespace keyhole::toolkit
