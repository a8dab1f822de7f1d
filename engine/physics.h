// Box colliders, layers and raycasts.
//
// A BoxCollider (centre and size in the node's local space) takes part in raycasts while it is
// enabled and its node is active. Rays are tested in each collider's local space, so rotated and
// scaled boxes are exact; hit distances are world distances along the (normalised) ray.
#pragma once

#include <glm/glm.hpp>

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/content/reflected.h"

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
  static constexpr int kIgnoreRaycast = 2;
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
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << Layers::kIgnoreRaycast);

class Physics {
 public:
  Layers& layers() { return layers_; }

  std::optional<RaycastHit> Raycast(const Ray& ray,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    uint32_t layerMask = kDefaultRaycastLayers);
  // Every hit, nearest first.
  std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                     float maxDistance = std::numeric_limits<float>::infinity(),
                                     uint32_t layerMask = kDefaultRaycastLayers);
  // Calls `visit` for every hit (unsorted) without allocating.
  template <class F>
  void ForEachHit(const Ray& ray, float maxDistance, uint32_t layerMask, F&& visit);

  size_t colliderCount() const { return colliders_.size(); }

 private:
  friend class BoxCollider;
  void Add(BoxCollider* collider);
  void Remove(BoxCollider* collider);

  Layers layers_;
  std::vector<BoxCollider*> colliders_;
};

class BoxCollider final : public Component {
 public:
  glm::vec3 center() const { return center_; }
  void SetCenter(glm::vec3 center) { center_ = center; }
  glm::vec3 size() const { return size_; }
  void SetSize(glm::vec3 size) { size_ = size; }

  // The collider's own flag (the component's enabled flag).
  bool colliderEnabled() const { return enabled(); }

  // Distance along the ray to the box, if hit within maxDistance.
  std::optional<float> Intersect(const Ray& ray, float maxDistance) const;

  void OnEnable() override;
  void OnDisable() override;
  const char* TypeName() const override { return "BoxCollider"; }

 private:
  KEYHOLE_REFLECTED(BoxCollider);
  const glm::mat4& WorldToLocal() const;

  glm::vec3 center_{0.0f};
  glm::vec3 size_{1.0f};
  mutable glm::mat4 worldToLocal_{1.0f};
  mutable uint64_t cachedVersion_ = 0;
};

template <class F>
void Physics::ForEachHit(const Ray& ray, float maxDistance, uint32_t layerMask, F&& visit) {
  for (BoxCollider* collider : colliders_) {
    if (!(layerMask & (1u << collider->node().layer()))) continue;
    if (auto distance = collider->Intersect(ray, maxDistance)) {
      visit(RaycastHit{*distance, ray.origin + ray.direction * *distance, collider,
                       &collider->node()});
    }
  }
}

}  // namespace keyhole::engine
