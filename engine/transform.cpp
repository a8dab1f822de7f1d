/*
 * Keeps a node's local position, angles and scale, and derives its world matrix lazily from the
 * parent chain. A local setter that changes a value marks the node and its subtree dirty; the next
 * read of localToWorldMatrix rebuilds the matrix, bringing the ancestors up to date first. World
 * setters convert their value into the parent's space and go through the local setters, so both
 * share the same change tracking.
 */
#include "engine/transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include <cmath>

#include "engine/engine.h"
#include "engine/node.h"

namespace keyhole::engine {
namespace {

glm::vec3 MatrixToEuler(const glm::mat4& m) {
  // Remove scale from the basis vectors before decomposing.
  glm::mat4 r(1.0f);
  for (int i = 0; i < 3; ++i) {
    glm::vec3 axis(m[i]);
    float length = glm::length(axis);
    // A zero-length axis is left as it is, which avoids dividing by zero when a scale is 0.
    r[i] = glm::vec4(length > 0 ? axis / length : axis, 0.0f);
  }
  float y, x, z;
  glm::extractEulerAngleYXZ(r, y, x, z);
  return NormalizeAngles(glm::degrees(glm::vec3(x, y, z)));
}

}  // namespace

float NormalizeAngle(float degrees) {
  if (degrees >= 0.0f && degrees < 360.0f) return degrees;
  // fmod keeps the sign of its input: -450 gives -90, which the next step turns into 270.
  float result = std::fmod(degrees, 360.0f);
  if (result < 0.0f) result += 360.0f;
  // Adding 360 to a tiny negative such as -1e-8 rounds to exactly 360 in float, outside the range,
  // so it wraps to 0.
  if (result >= 360.0f) result = 0.0f;
  return result;
}

glm::vec3 NormalizeAngles(glm::vec3 degrees) {
  return {NormalizeAngle(degrees.x), NormalizeAngle(degrees.y), NormalizeAngle(degrees.z)};
}

glm::mat4 EulerToMatrix(glm::vec3 degrees) {
  if (degrees.x == 0.0f && degrees.y == 0.0f) {
    if (degrees.z == 0.0f) return glm::mat4(1.0f);
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees.z), glm::vec3(0, 0, 1));
  }
  glm::vec3 r = glm::radians(degrees);
  return glm::eulerAngleYXZ(r.y, r.x, r.z);
}

Transform* Transform::parent() const {
  Node* parentNode = node_.parent();
  return parentNode ? &parentNode->transform() : nullptr;
}

void Transform::SetLocalPosition(glm::vec3 position) {
  if (position == localPosition_) return;
  localPosition_ = position;
  Engine::NoteStateChange();
  MarkWorldDirty();
}

void Transform::SetLocalEulerAngles(glm::vec3 degrees) {
  // Normalised before the comparison, so setting 370 over a stored 10 counts as no change.
  glm::vec3 normalized = NormalizeAngles(degrees);
  if (normalized == localEuler_) return;
  localEuler_ = normalized;
  Engine::NoteStateChange();
  MarkWorldDirty();
}

void Transform::SetLocalScale(glm::vec3 scale) {
  if (scale == localScale_) return;
  localScale_ = scale;
  Engine::NoteStateChange();
  MarkWorldDirty();
}

void Transform::MarkWorldDirty() {
  // Children are already dirty when this node is: nothing can have cleaned them since. The
  // physics world heard of this node's colliders when it went dirty, and files them again
  // (which cleans the node) before its next cast.
  if (worldDirty_) {
    // The version still rises, though the walk down the children is skipped.
    ++worldVersion_;
    return;
  }
  worldDirty_ = true;
  ++worldVersion_;
  NotifyColliders();
  for (const auto& child : node_.children())
    child->transform().MarkWorldDirty();
}

const glm::mat4& Transform::localToWorldMatrix() const {
  if (worldDirty_) {
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * EulerToMatrix(localEuler_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    Transform* p = parent();
    // The recursion cleans every ancestor, so a clean node never has a dirty one above it. The
    // early return in MarkWorldDirty relies on this.
    world_ = p ? p->localToWorldMatrix() * local : local;
    worldDirty_ = false;
  }
  return world_;
}

glm::mat4 Transform::worldToLocalMatrix() const {
  return glm::inverse(localToWorldMatrix());
}

glm::vec3 Transform::position() const {
  return glm::vec3(localToWorldMatrix()[3]);
}

void Transform::SetPosition(glm::vec3 world) {
  Transform* p = parent();
  SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

bool Transform::ChainRotatesAboutZOnly() const {
  for (const Transform* t = this; t; t = t->parent()) {
    if (t->localEuler_.x != 0.0f || t->localEuler_.y != 0.0f) return false;
  }
  return true;
}

glm::vec3 Transform::eulerAngles() const {
  if (ChainRotatesAboutZOnly()) {
    float z = 0.0f;
    for (const Transform* t = this; t; t = t->parent())
      z += t->localEuler_.z;
    // The sum can leave the range: 350 under a parent at 20 gives 370, returned as 10.
    return {0.0f, 0.0f, NormalizeAngle(z)};
  }
  return MatrixToEuler(localToWorldMatrix());
}

void Transform::SetEulerAngles(glm::vec3 worldDegrees) {
  Transform* p = parent();
  if (!p) {
    SetLocalEulerAngles(worldDegrees);
    return;
  }
  if (p->ChainRotatesAboutZOnly() && worldDegrees.x == 0.0f && worldDegrees.y == 0.0f) {
    // With the parent at 90, a world angle of 30 gives -60, stored as 300.
    SetLocalEulerAngles({0.0f, 0.0f, worldDegrees.z - p->eulerAngles().z});
    return;
  }
  glm::mat4 parentRotation = EulerToMatrix(p->eulerAngles());
  // The parent's matrix is rebuilt from angles alone, so it holds no scale and its transpose is
  // its inverse.
  glm::mat4 local = glm::transpose(parentRotation) * EulerToMatrix(worldDegrees);
  SetLocalEulerAngles(MatrixToEuler(local));
}

glm::vec3 Transform::worldScale() const {
  const glm::mat4& m = localToWorldMatrix();
  // Lengths carry no sign, so a mirrored axis with scale -2 reads as 2.
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::TransformDirection(glm::vec3 local) const {
  // The zero w leaves out translation; scale still applies, so the result's length can differ from
  // the input's.
  return glm::vec3(localToWorldMatrix() * glm::vec4(local, 0.0f));
}

}  // namespace keyhole::engine
