// The mechanics that turn a gameplay object about the screen axis: RotateComponent (the finger
// turns it around its centre, like a dial) and LookAtComponent (it points its local up at a
// target every frame, like a needle).
//
// Both write the object's whole-degree Rotation, which raises RotationChanged only when the
// value changes. A rotate step with the finger within kDeadRadius of the centre is skipped (its
// angle is undefined). Without a node named "Camera" the rotate component uses the camera that
// dispatched the touch.
#pragma once

#include <glm/glm.hpp>

#include <limits>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/minigames/drag_plane.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/level_links.h"
#include "toolkit/touch_events.h"

namespace keyhole::engine {
class Camera;
}

namespace keyhole {

class RotateComponent final : public engine::Component,
                              public toolkit::TouchHandler,
                              public GameplayMechanic {
 public:
  static constexpr float kDeadRadius = 1.0f;

  float rotateCoef = 1.0f;

  MechanicKind Mechanic() const override { return MechanicKind::Rotate; }
  void OnPress(bool pressed) override;
  void OnDrag(glm::vec2 delta) override;
  // One step with the finger at a world point.
  void TurnToward(glm::vec3 worldPoint);

  void Start() override;
  void OnDisable() override { mPressed = false; }
  const char* TypeName() const override { return "RotateComponent"; }

 private:
  KEYHOLE_REFLECTED(RotateComponent);
  DragPlane mPlane;
  int mTouchID = -1;
  bool mPressed = false;
  engine::Ref<engine::Camera> camera;
  engine::Ref<GameplayObject> _gameplayObject;
  int _startRotation = 0;
  float _startDeltaRotation = 0.0f;
  float _oldRot_z = std::numeric_limits<float>::max();
};

class LookAtComponent final : public engine::Component, public GameplayMechanic {
 public:
  engine::Ref<engine::Node> rotateTarget;

  MechanicKind Mechanic() const override { return MechanicKind::LookAt; }
  // Points the object at the target now.
  void Aim();

  void Start() override;
  void Update() override { Aim(); }
  const char* TypeName() const override { return "LookAtComponent"; }

 private:
  KEYHOLE_REFLECTED(LookAtComponent);
  engine::Ref<GameplayObject> _gameplayObject;
};

// The angle of v in degrees, -180..180.
float AngleOf(glm::vec2 v);

}  // namespace keyhole
