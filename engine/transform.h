// Transform: local position, Euler angles and scale of a node, and the world values derived
// from the parent chain.
//
// Euler angles are stored as given (each normalised into [0, 360)), never rebuilt from a
// quaternion, so a whole-degree rotation reads back exactly. Rotation order is Z, then X, then
// Y (the conventional order for Euler angles in component engines).
#pragma once

#include <glm/glm.hpp>

#include <cstdint>

namespace keyhole::engine {

class Node;
class Physics;

// Normalises an angle in degrees into [0, 360).
float NormalizeAngle(float degrees);
glm::vec3 NormalizeAngles(glm::vec3 degrees);
// Rotation matrix for Euler angles in degrees (Z, then X, then Y).
glm::mat4 EulerToMatrix(glm::vec3 degrees);

class Transform {
 public:
  explicit Transform(Node& node) : node_(node) {}

  Node& node() const { return node_; }
  Transform* parent() const;

  glm::vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(glm::vec3 position);
  glm::vec3 localEulerAngles() const { return localEuler_; }
  void SetLocalEulerAngles(glm::vec3 degrees);
  glm::vec3 localScale() const { return localScale_; }
  void SetLocalScale(glm::vec3 scale);

  glm::vec3 position() const;
  void SetPosition(glm::vec3 world);
  // World Euler angles. Exact (a sum of angles) when every rotation in the chain is about Z
  // alone, which is the case for 2D scenes; otherwise decomposed from the world rotation.
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(glm::vec3 worldDegrees);
  glm::vec3 worldScale() const;

  const glm::mat4& localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 TransformPoint(glm::vec3 local) const;
  glm::vec3 InverseTransformPoint(glm::vec3 world) const;
  glm::vec3 TransformDirection(glm::vec3 local) const;

  void Translate(glm::vec3 delta) { SetLocalPosition(localPosition_ + delta); }
  void Rotate(glm::vec3 degrees) { SetLocalEulerAngles(localEuler_ + degrees); }

  // Increases whenever the world matrix of this node changes; caches compare it. Reading it
  // brings the matrix up to date (a parent's later move then reaches this node's version).
  // Inline: caches read it for every entry they hold.
  uint64_t worldVersion() const {
    if (worldDirty_) localToWorldMatrix();
    return worldVersion_;
  }

  // Called by Node when the parent changes.
  void MarkWorldDirty();
  // Tells the physics world that this node's colliders need filing again (their world boxes
  // or their layer changed). Free for nodes without colliders.
  void NotifyColliders() {
    if (firstCollider_ >= 0) ReportToPhysics();
  }

 private:
  friend class Physics;
  friend class BoxCollider;
  bool ChainRotatesAboutZOnly() const;
  void ReportToPhysics();

  Node& node_;
  glm::vec3 localPosition_{0.0f};
  glm::vec3 localEuler_{0.0f};
  glm::vec3 localScale_{1.0f};
  mutable glm::mat4 world_{1.0f};
  mutable bool worldDirty_ = true;
  // The physics world's slot of this node's first registered collider (the others chain from
  // it), -1 when none. Here it fills the padding after the flag.
  int32_t firstCollider_ = -1;
  mutable uint64_t worldVersion_ = 1;
  // The physics world those colliders are registered with (engines may run side by side).
  Physics* physics_ = nullptr;
};

}  // namespace keyhole::engine
