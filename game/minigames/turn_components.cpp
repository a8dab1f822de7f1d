/*
 * Turns a GameplayObject about z by writing whole numbers through SetRotation. RotateComponent
 * follows a finger: OnPress records the starting rotation and the touch, and each OnDrag passes a
 * world point to TurnToward, which adds up the change of angle around the node. LookAtComponent
 * computes its angle directly from the direction to its target whenever Aim is called. Both find
 * their object in Start and do nothing without it.
 */
#include "game/minigames/turn_components.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/transform.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole {

namespace {

constexpr float kDegreesPerRadian = 57.29578f;

// Zero counts as positive, so a product of signs never becomes 0 and wipes out an angle.
float Sign(float x) {
  return x >= 0.0f ? 1.0f : -1.0f;
}

}  // namespace

KEYHOLE_COMPONENT(RotateComponent)
    .Field("rotateCoef", &RotateComponent::rotateCoef)
    .ConflictsWith({"DragComponent", "NodeDragComponent", "RotateComponent", "LookAtComponent"})
    .Validate([](const RotateComponent& rotate, std::vector<std::string>& problems) {
      // A NaN or infinite factor would spoil the running sum in TurnToward, which is then cast to
      // int.
      if (!std::isfinite(rotate.rotateCoef)) problems.push_back("rotateCoef must be finite");
      if (!rotate.node().GetComponent<GameplayObject>()) {
        problems.push_back("a RotateComponent needs a GameplayObject on its node");
      }
      if (!rotate.node().GetComponent<engine::BoxCollider>()) {
        problems.push_back("a RotateComponent needs a BoxCollider on its node");
      }
    });

KEYHOLE_COMPONENT(LookAtComponent)
    .Field("rotateTarget", &LookAtComponent::rotateTarget)
    .Required()
    .ConflictsWith({"DragComponent", "NodeDragComponent", "RotateComponent", "LookAtComponent"})
    .Validate([](const LookAtComponent& lookAt, std::vector<std::string>& problems) {
      if (lookAt.rotateTarget.get() == &lookAt.node()) {
        problems.push_back("rotateTarget: a LookAtComponent cannot aim at its own node");
      }
      if (!lookAt.node().GetComponent<GameplayObject>()) {
        problems.push_back("a LookAtComponent needs a GameplayObject on its node");
      }
    });

// Degrees from the +x axis, counterclockwise, within -180..180: (0, 1) gives 90 and (0, -1) gives
// -90.
float AngleOf(glm::vec2 v) {
  return std::atan2(v.y, v.x) * kDegreesPerRadian;
}

// --- RotateComponent ------------------------------------------------------------------------

void RotateComponent::Start() {
  _gameplayObject = node().GetComponent<GameplayObject>();
  if (engine::Node* named = engine::Engine::Get().scenes().FindNode("Camera")) {
    camera = named->GetComponent<engine::Camera>();
  }
}

void RotateComponent::OnPress(bool pressed) {
  const toolkit::TouchDispatcher& dispatcher = toolkit::TouchDispatcher::Get();
  if (!pressed) {
    // Release is handled before the enabled test, so a component disabled during a drag still lets
    // go. Only the touch that took hold can release it.
    if (mPressed && dispatcher.currentTouchId() == mTouchID) mPressed = false;
    return;
  }
  if (!enabled() || !node().activeInHierarchy() || mPressed) return;
  GameplayObject* object = _gameplayObject.get();
  std::optional<DragPlane> plane = CurrentTouchPlane();
  if (!object || !plane) return;
  _startRotation = object->Rotation();
  _startDeltaRotation = 0.0f;
  // The largest float marks that no angle is known yet; the first drag step then only records one,
  // and the object does not jump to the finger.
  _oldRot_z = std::numeric_limits<float>::max();
  mTouchID = dispatcher.currentTouchId();
  mPressed = true;
  mPlane = *plane;
}

void RotateComponent::OnDrag(glm::vec2 /*delta*/) {
  toolkit::TouchDispatcher& dispatcher = toolkit::TouchDispatcher::Get();
  if (!mPressed || dispatcher.currentTouchId() != mTouchID || !enabled() ||
      !node().activeInHierarchy()) {
    return;
  }
  dispatcher.JudgeClickByDistance();
  if (!CurrentTouchOnPlane(mPlane)) return;
  // The finger of this touch, through the named camera (or the touch's own).
  const toolkit::TouchState* touch = dispatcher.currentTouch();
  // The touch's own camera is used when Start found no camera on a node named "Camera".
  engine::Camera* view = camera.get() ? camera.get() : dispatcher.currentCamera();
  if (!touch || !view) return;
  TurnToward(view->ScreenToWorldPoint({touch->position.x, touch->position.y, 0.0f}));
}

void RotateComponent::TurnToward(glm::vec3 worldPoint) {
  GameplayObject* object = _gameplayObject.get();
  if (!object) return;
  glm::vec2 v = glm::vec2(worldPoint - transform().position());
  // Close to the pivot a tiny movement swings the angle widely. Such points are skipped without
  // touching _oldRot_z, so the next step continues from the last angle used.
  if (glm::length(v) < kDeadRadius) return;
  float angle = AngleOf(v);
  if (_oldRot_z == std::numeric_limits<float>::max()) _oldRot_z = angle;
  // Across 0 or +-180 the previous angle takes the new sign: that step counts as zero.
  float prev = _oldRot_z * Sign(_oldRot_z) * Sign(angle);
  _startDeltaRotation += (angle - prev) * rotateCoef;
  // The fraction stays in _startDeltaRotation and the sum is applied to the starting rotation, so
  // slow drags are not lost to truncation: three steps of 0.4 give 1.2, which turns the object by
  // 1.
  object->SetRotation(_startRotation + static_cast<int>(std::trunc(_startDeltaRotation)));
  _oldRot_z = angle;
}

// --- LookAtComponent ------------------------------------------------------------------------

void LookAtComponent::Start() {
  _gameplayObject = node().GetComponent<GameplayObject>();
}

void LookAtComponent::Aim() {
  engine::Node* target = rotateTarget.get();
  GameplayObject* object = _gameplayObject.get();
  if (!target || !object || target == &node()) return;
  glm::vec2 v = glm::vec2(target->transform().position() - transform().position());
  // A target at the same position gives no direction, so the rotation is left as it is.
  if (v == glm::vec2(0.0f)) return;
  // Subtracting 90 points the object's up side at the target: one straight above gives 90 - 90 =
  // 0, one to the right 0 - 90 = -90.
  object->SetRotation(static_cast<int>(std::trunc(AngleOf(v) - 90.0f)));
}

}  // namespace keyhole
