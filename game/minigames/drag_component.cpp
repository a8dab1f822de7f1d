/*
 * Moves a piece with the finger and shortens the move when a ray meets an obstacle. OnPress
 * records the touch and its drag plane, OnDrag projects that touch onto the plane, and DragTo
 * turns the change between two projected points into a step. EdgeTest then limits the step
 * separately for x and y, using sizes that Start measured, and the result is written through the
 * gameplay object when there is one.
 */
#include "game/minigames/drag_component.h"

#include <cmath>
#include <limits>

#include "engine/content/reflect.h"
#include "engine/node.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "game/scene/extensions.h"
#include "toolkit/spring.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole {

KEYHOLE_COMPONENT(DragComponent)
    .Field("dragCoef", &DragComponent::dragCoef)
    .ConflictsWith({"DragComponent", "NodeDragComponent", "RotateComponent", "LookAtComponent"})
    .Validate([](const DragComponent& drag, std::vector<std::string>& problems) {
      // A NaN or infinite factor would pass straight into the step and from there into the piece's
      // position.
      if (!std::isfinite(drag.dragCoef)) problems.push_back("dragCoef must be finite");
      if (!drag.node().GetComponent<GameplayObject>()) {
        problems.push_back("a DragComponent needs a GameplayObject on its node");
      }
      if (!drag.node().GetComponent<engine::BoxCollider>()) {
        problems.push_back("a DragComponent needs a BoxCollider on its node");
      }
    });

void DragComponent::Start() {
  _gameplayObject = node().GetComponent<GameplayObject>();
  const engine::BoxCollider* collider = node().GetComponent<engine::BoxCollider>();
  glm::vec3 scale = transform().worldScale();
  glm::vec3 size = collider ? collider->size() : glm::vec3(0.0f);
  // The collider size is local, so it is multiplied by the world scale here; EdgeTest works in
  // world units. A later change of scale is not picked up, because the sizes are measured in
  // Start.
  _localBoxColliderSize = {size.x * scale.x, size.y * scale.y};
  _raycastStep = _localBoxColliderSize * (1.0f / kRaycastCount);
  _oldPos = transform().position();
  _xInternalOffset = scale.x * 10.0f;
  _yInternalOffset = scale.y * 10.0f;
  _measured = true;
}

bool DragComponent::Ready() const {
  return enabled() && node().activeInHierarchy();
}

void DragComponent::OnPress(bool pressed) {
  const toolkit::TouchDispatcher& dispatcher = toolkit::TouchDispatcher::Get();
  if (!pressed) {
    // Accepted in any state, so a piece disabled mid-drag is not left pressed.
    if (mPressed && dispatcher.currentTouchId() == mTouchID) mPressed = false;
    return;
  }
  // While one touch holds the piece, a second press is ignored and cannot replace mTouchID or
  // mPlane.
  if (!Ready() || mPressed) return;
  std::optional<DragPlane> plane = CurrentTouchPlane();
  if (!plane) return;
  mTouchID = dispatcher.currentTouchId();
  mStarted = false;
  mPressed = true;
  CancelMovement();
  CancelSpring();
  mPlane = *plane;
}

void DragComponent::CancelSpring() {
  if (auto* spring = node().GetComponent<toolkit::Spring>()) spring->SetEnabled(false);
}

void DragComponent::OnDisable() {
  mStarted = false;
  mPressed = false;
}

void DragComponent::OnDrag(glm::vec2 /*delta*/) {
  toolkit::TouchDispatcher& dispatcher = toolkit::TouchDispatcher::Get();
  if (!mPressed || dispatcher.currentTouchId() != mTouchID || !Ready()) return;
  dispatcher.JudgeClickByDistance();
  if (std::optional<glm::vec3> point = CurrentTouchOnPlane(mPlane)) DragTo(*point);
}

void DragComponent::DragTo(glm::vec3 point) {
  // DragTo is public and may be called before Start, when the sizes are still zero.
  if (!_measured) Start();
  _raysLastStep = 0;
  glm::vec3 delta = (point - mLastPos) * dragCoef;
  mLastPos = point;
  if (!mStarted) {
    mStarted = true;
    // mLastPos still belongs to an earlier press here, so its difference would make the piece
    // jump.
    delta = glm::vec3(0.0f);
  }
  _oldPos = transform().position();
  glm::vec3 target = _oldPos + delta;
  glm::vec3 move = target - _oldPos;
  if (move.x != 0.0f) {
    float sign = move.x > 0.0f ? 1.0f : -1.0f;
    float free = EdgeTest(_oldPos, 0, sign, std::abs(move.x * 1.1f));
    // A hit replaces the step, even a slightly longer one. For a step of 10 the reach is 11; an
    // obstacle 10.5 away gives a move of 10.5, which ends flush.
    if (free >= 0.0f) target.x = _oldPos.x + sign * free;
  }
  if (move.y != 0.0f) {
    float sign = move.y > 0.0f ? 1.0f : -1.0f;
    float free = EdgeTest(_oldPos, 1, sign, std::abs(move.y));
    if (free >= 0.0f) target.y = _oldPos.y + sign * free;
  }
  if (GameplayObject* object = _gameplayObject.get()) {
    object->SetGlobalPosition(target);
  } else {
    transform().SetPosition(target);
  }
}

// Each ray starts inside the edge, so the inset is added to its length and taken off the hit
// distance. With a width of 80 and an inset of 10, rays start 30 from the centre; a hit at 14
// leaves 4 free.
float DragComponent::EdgeTest(glm::vec3 from, int axis, float sign, float reach) {
  int across = 1 - axis;
  float inset = axis == 0 ? _xInternalOffset : _yInternalOffset;
  glm::vec3 direction(0.0f);
  direction[axis] = sign;
  float best = std::numeric_limits<float>::infinity();
  engine::RaycastHit hit;
  for (int i = 0; i <= kRaycastCount; ++i) {
    glm::vec3 origin = from;
    origin[axis] += sign * (_localBoxColliderSize[axis] * 0.5f - inset);
    // Spreads the rays evenly about the centre. For an edge of 80 the step is 10, so they run from
    // -39.2 to 39.2; stopping short of the corners keeps them off a wall the piece slides along.
    origin[across] += kEdgeCover * (_raycastStep[across] * static_cast<float>(i) -
                                    _localBoxColliderSize[across] * 0.5f);
    ++_raysLastStep;
    if (PhysicsExtentions::Raycast(&transform(), origin, direction, hit, inset + reach,
                                   kLayerMask) &&
        hit.distance < best) {
      best = hit.distance;
    }
  }
  // Negative means no obstacle, so the caller keeps the full step; 0 means touching and blocks it.
  if (!std::isfinite(best)) return -1.0f;
  // An obstacle inside the origins is touching already: no movement toward it.
  return std::max(best - inset, 0.0f);
}

}  // namespace keyhole
