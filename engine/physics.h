// Box colliders, layers and raycasts.
//
// A BoxCollider (centre and size in the node's local space) takes part in raycasts while it is
// enabled and its node is active. Rays are tested in each collider's local space, so rotated and
// scaled boxes are exact; hit distances are world distances along the (normalised) ray.
#pragma once

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/node.h"

namespace keyhole::engine {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

class BoxCollider;

struct RaycastHit {
  float distance = 0.0f;
  glm::vec3 point{0.0f};
  BoxCollider* collider = nullptr;
  Node* node = nullptr;
};

// Named layers 0..31. Unnamed layers have an empty name.
class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int kDefault = 0;
  static constexpr int kUI = 5;

  Layers();
  // -1 when no layer has that name.
  int NameToLayer(std::string_view name) const;
  const std::string& LayerToName(int layer) const;
  void SetName(int layer, std::string name);
  // Mask of the named layers (unknown names are left out).
  uint32_t GetMask(std::initializer_list<std::string_view> names) const;

 private:
  std::array<std::string, kCount> names_;
};

inline constexpr uint32_t kAllLayers = 0xffffffffu;

class Physics {
 public:
  Layers& layers() { return layers_; }

  std::optional<RaycastHit> Raycast(const Ray& ray,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    uint32_t layerMask = kAllLayers);
  // Every hit, nearest first.
  std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                     float maxDistance = std::numeric_limits<float>::infinity(),
                                     uint32_t layerMask = kAllLayers);
  // Calls `visit` for every hit (unsorted) without allocating.
  template <class F>
  void ForEachHit(const Ray& ray, float maxDistance, uint32_t layerMask, F&& visit);

  size_t colliderCount() const { return colliders_.size(); }

  // The slab test of a ray against the box [lo, hi]: the distance along the ray, if it enters
  // the box within maxDistance.
  static std::optional<float> SlabTest(const glm::vec3& lo, const glm::vec3& hi, const Ray& ray,
                                       float maxDistance);

 private:
  friend class BoxCollider;
  void Add(BoxCollider* collider);
  void Remove(BoxCollider* collider);

  // Colliders with their layer bit and, for boxes that neither rotate nor shear, their world
  // box, packed in one array so a raycast reads little memory. Rebuilt when the geometry epoch
  // or the set of colliders changed since the last raycast.
  struct Packed {
    BoxCollider* collider;
    uint32_t layerBit;
    bool axisAligned;
    glm::vec3 lo, hi;
  };
  void RefreshPacked();

  Layers layers_;
  std::vector<BoxCollider*> colliders_;
  std::vector<Packed> packed_;
  uint64_t packedEpoch_ = 0;
  bool packedValid_ = false;
};

class BoxCollider final : public Component {
 public:
  glm::vec3 center() const { return center_; }
  void SetCenter(glm::vec3 center) {
    center_ = center;
    BumpGeometryEpoch();
  }
  glm::vec3 size() const { return size_; }
  void SetSize(glm::vec3 size) {
    size_ = size;
    BumpGeometryEpoch();
  }

  // The collider's own flag (the component's enabled flag).
  bool colliderEnabled() const { return enabled(); }

  // Distance along the ray to the box, if hit within maxDistance.
  std::optional<float> Intersect(const Ray& ray, float maxDistance) const;

  void OnEnable() override;
  void OnDisable() override;
  const char* TypeName() const override { return "BoxCollider"; }

 private:
  KEYHOLE_REFLECTED(BoxCollider);
  friend class Physics;
  const glm::mat4& WorldToLocal() const;

  glm::vec3 center_{0.0f};
  glm::vec3 size_{1.0f};
  mutable glm::mat4 worldToLocal_{1.0f};
  mutable uint64_t cachedVersion_ = 0;
  // When the node's world matrix neither rotates nor shears (the usual case for interface
  // widgets), the box is an axis-aligned box in world space: world = translation + scale * local.
  mutable bool axisAligned_ = false;
  mutable glm::vec3 worldTranslation_{0.0f};
  mutable glm::vec3 worldScale_{1.0f};
  // Index in the physics world's collider list while enabled, else -1.
  int physicsSlot_ = -1;
};

inline std::optional<float> Physics::SlabTest(const glm::vec3& lo, const glm::vec3& hi,
                                              const Ray& ray, float maxDistance) {
  float tMin = 0.0f;
  float tMax = maxDistance;
  for (int axis = 0; axis < 3; ++axis) {
    float d = ray.direction[axis];
    float o = ray.origin[axis];
    if (std::abs(d) < 1e-12f) {
      if (o < lo[axis] || o > hi[axis]) return std::nullopt;
      continue;
    }
    float inv = 1.0f / d;
    float t0 = (lo[axis] - o) * inv;
    float t1 = (hi[axis] - o) * inv;
    if (t0 > t1) std::swap(t0, t1);
    tMin = std::max(tMin, t0);
    tMax = std::min(tMax, t1);
    if (tMin > tMax) return std::nullopt;
  }
  return tMin;
}

template <class F>
void Physics::ForEachHit(const Ray& ray, float maxDistance, uint32_t layerMask, F&& visit) {
  RefreshPacked();
  for (const Packed& p : packed_) {
    if (!(layerMask & p.layerBit)) continue;
    auto distance = p.axisAligned ? SlabTest(p.lo, p.hi, ray, maxDistance)
                                  : p.collider->Intersect(ray, maxDistance);
    if (distance) {
      visit(RaycastHit{*distance, ray.origin + ray.direction * *distance, p.collider,
                       &p.collider->node()});
    }
  }
}

}  // namespace keyhole::engine
