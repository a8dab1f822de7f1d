/*
 * Keeps a camera registered with the touch dispatcher while enabled, and works out the layers it
 * can hit.
 */
#include "toolkit/event_camera.h"

#include "engine/content/reflect.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::toolkit {

engine::Camera* EventCamera::sceneCamera() const {
  return node().GetComponent<engine::Camera>();
}

uint32_t EventCamera::usualMask() const {
  const engine::Camera* camera = sceneCamera();
  // A layer must be in both masks; without a camera the result is 0, which matches no layer.
  return (camera ? camera->cullingMask : 0u) & touchLayers;
}

void EventCamera::OnEnable() {
  TouchDispatcher::Get().AddCamera(this);
}

void EventCamera::OnDisable() {
  TouchDispatcher::Get().RemoveCamera(this);
}

KEYHOLE_COMPONENT(EventCamera).Field("touchLayers", &EventCamera::touchLayers);

}  // namespace keyhole::toolkit
