// DragComponent: a sliding piece (a gameplay object with a box collider) that follows the
// finger in the plane facing the camera and stops flush against obstacles.
//
// Before each step it casts 9 rays from the leading horizontal edge and 9 from the leading
// vertical edge (at most 18 a step), each starting 10 world-scale units inside the edge, against
// the colliders on layer 8 other than its own; an obstacle within reach stops the piece against
// it. Horizontal reach is 1.1 times the step, vertical reach the step. The first drag event of a
// press only fixes the starting point.
//
// A release is accepted in any state, and disabling the component (the piece was deactivated)
// clears the press, so a piece deactivated mid-drag can be dragged again once active. An
// obstacle already inside the ray origins gives no negative distance: the piece does not jump
// back against the finger.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/minigames/drag_plane.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/level_links.h"
#include "toolkit/touch_events.h"

namespace keyhole {

class DragComponent final : public engine::Component,
                            public toolkit::TouchHandler,
                            public GameplayMechanic {
 public:
  static constexpr int kRaycastCount = 8;  // rays at 1/8 of an edge: 9 per edge
  static constexpr uint32_t kLayerMask = 256;
  static constexpr float kEdgeCover = 0.98f;

  float dragCoef = 1.0f;

  MechanicKind Mechanic() const override { return MechanicKind::Drag; }
  void OnPress(bool pressed) override;
  void OnDrag(glm::vec2 delta) override;
  // One step toward the world point (what a drag notification does once projected).
  void DragTo(glm::vec3 point);
  void CancelMovement() {}
  // Stops a spring tween moving the node.
  void CancelSpring();

  bool IsPressed() const { return mPressed; }
  // Rays cast by the last step (for the ray budget).
  int RaysLastStep() const { return _raysLastStep; }

  void Start() override;
  void OnDisable() override;
  const char* TypeName() const override { return "DragComponent"; }

 private:
  KEYHOLE_REFLECTED(DragComponent);
  bool Ready() const;
  // The free distance from an edge to the nearest obstacle within reach, or a negative value
  // when none is in reach. `axis` 0 is x, 1 is y; `sign` the direction.
  float EdgeTest(glm::vec3 from, int axis, float sign, float reach);

  DragPlane mPlane;
  glm::vec3 mLastPos{0.0f};
  int mTouchID = -1;
  bool mStarted = false;
  bool mPressed = false;
  float _xInternalOffset = 0.0f;
  float _yInternalOffset = 0.0f;
  glm::vec2 _raycastStep{0.0f};
  glm::vec2 _localBoxColliderSize{0.0f};
  glm::vec3 _oldPos{0.0f};
  engine::Ref<GameplayObject> _gameplayObject;
  bool _measured = false;
  int _raysLastStep = 0;
};

}  // namespace keyhole
