#include "engine/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/node.h"

namespace keyhole::engine {

Layers::Layers() {
  names_[0] = "Default";
  names_[5] = "UI";
}

int Layers::NameToLayer(std::string_view name) const {
  for (int i = 0; i < kCount; ++i) {
    if (!names_[i].empty() && names_[i] == name) return i;
  }
  return -1;
}

const std::string& Layers::LayerToName(int layer) const {
  static const std::string kEmpty;
  return layer >= 0 && layer < kCount ? names_[layer] : kEmpty;
}

void Layers::SetName(int layer, std::string name) {
  if (layer >= 0 && layer < kCount) names_[layer] = std::move(name);
}

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) const {
  uint32_t mask = 0;
  for (std::string_view name : names) {
    int layer = NameToLayer(name);
    if (layer >= 0) mask |= 1u << layer;
  }
  return mask;
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, uint32_t layerMask) {
  std::optional<RaycastHit> nearest;
  ForEachHit(ray, maxDistance, layerMask, [&](const RaycastHit& hit) {
    if (!nearest || hit.distance < nearest->distance) nearest = hit;
  });
  return nearest;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask) {
  std::vector<RaycastHit> hits;
  ForEachHit(ray, maxDistance, layerMask, [&](const RaycastHit& hit) { hits.push_back(hit); });
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return hits;
}

void Physics::RefreshPacked() {
  uint64_t epoch = GeometryEpoch();
  if (packedValid_ && packedEpoch_ == epoch) return;
  packed_.clear();
  for (BoxCollider* collider : colliders_) {
    collider->WorldToLocal();  // brings the world-space cache up to date
    Packed p{collider, 1u << collider->node().layer(), collider->axisAligned_, {}, {}};
    if (p.axisAligned) {
      glm::vec3 c = collider->worldTranslation_ + collider->worldScale_ * collider->center_;
      glm::vec3 half = glm::abs(collider->worldScale_ * collider->size_) * 0.5f;
      p.lo = c - half;
      p.hi = c + half;
    }
    packed_.push_back(p);
  }
  // Reading world matrices cleans dirty transforms without changing the epoch.
  packedEpoch_ = GeometryEpoch();
  packedValid_ = true;
}

void Physics::Add(BoxCollider* collider) {
  if (collider->physicsSlot_ >= 0) return;
  packedValid_ = false;
  collider->physicsSlot_ = static_cast<int>(colliders_.size());
  colliders_.push_back(collider);
  // Raycasts then rebuild the packed array without allocating.
  packed_.reserve(colliders_.capacity());
}

void Physics::Remove(BoxCollider* collider) {
  int slot = collider->physicsSlot_;
  if (slot < 0) return;
  packedValid_ = false;
  // Order does not matter for raycasts, so the last collider moves into the freed slot: O(1),
  // which keeps loading and ending a scene of many colliders linear.
  BoxCollider* last = colliders_.back();
  colliders_[slot] = last;
  last->physicsSlot_ = slot;
  colliders_.pop_back();
  collider->physicsSlot_ = -1;
}

void BoxCollider::OnEnable() {
  Engine::Get().physics().Add(this);
}
void BoxCollider::OnDisable() {
  Engine::Get().physics().Remove(this);
}

const glm::mat4& BoxCollider::WorldToLocal() const {
  uint64_t version = node().transform().worldVersion();
  if (version != cachedVersion_) {
    const glm::mat4& world = node().transform().localToWorldMatrix();
    worldToLocal_ = glm::inverse(world);
    cachedVersion_ = version;
    axisAligned_ = world[0][1] == 0.0f && world[0][2] == 0.0f && world[1][0] == 0.0f &&
                   world[1][2] == 0.0f && world[2][0] == 0.0f && world[2][1] == 0.0f;
    worldScale_ = {world[0][0], world[1][1], world[2][2]};
    worldTranslation_ = glm::vec3(world[3]);
  }
  return worldToLocal_;
}

std::optional<float> BoxCollider::Intersect(const Ray& ray, float maxDistance) const {
  const glm::mat4& m = WorldToLocal();
  glm::vec3 origin = glm::vec3(m * glm::vec4(ray.origin, 1.0f));
  glm::vec3 direction = glm::vec3(m * glm::vec4(ray.direction, 0.0f));
  glm::vec3 half = size_ * 0.5f;
  glm::vec3 lo = center_ - glm::abs(half);
  glm::vec3 hi = center_ + glm::abs(half);

  // The parameter t is shared by the local and world rays (the map is affine), so it is the
  // world distance when the world direction is normalised.
  return Physics::SlabTest(lo, hi, Ray{origin, direction}, maxDistance);
}

}  // namespace keyhole::engine
