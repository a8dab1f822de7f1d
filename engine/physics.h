// Box colliders, layers and raycasts.
//
// A BoxCollider (centre and size in the node's local space) takes part in raycasts while it is
// enabled and its node is active. Rays are tested in each collider's local space, so rotated and
// scaled boxes are exact; hit distances are world distances along the (normalised) ray.
//
// The physics world files its colliders in a uniform grid of the XY plane, so a cast tries only
// the colliders of the cells under the ray. A collider is filed again only when its node moved
// (the transform tells the world when a node with colliders goes stale), its layer changed or
// its box changed; the grid is sized anew only when the number of colliders doubled or fell to
// a quarter since it was last sized. The engine files moved colliders once a frame (Sync), and a
// cast files whatever moved since then, so casts always see the world as it is.
#pragma once

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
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
  // Calls `visit` for every hit (unsorted) without allocating once warm.
  template <class F>
  void ForEachHit(const Ray& ray, float maxDistance, uint32_t layerMask, F&& visit);

  // Files again the colliders that moved or changed since the last cast (every cast does so
  // first). The engine calls it once a frame, after the LateUpdates, so that the next frame's
  // taps start from a grid in step with the frame's moves.
  void Sync() { Refresh(); }

  size_t colliderCount() const { return live_; }
  // Cells of the collider grid (0 before the first cast); for tests and benchmarks.
  glm::ivec2 gridCells() const { return {grid_.nx, grid_.ny}; }

  // The slab test of a ray against the box [lo, hi]: the distance along the ray, if it enters
  // the box within maxDistance.
  static std::optional<float> SlabTest(const glm::vec3& lo, const glm::vec3& hi, const Ray& ray,
                                       float maxDistance);

 private:
  friend class BoxCollider;
  friend class Transform;
  void Add(BoxCollider* collider);
  void Remove(BoxCollider* collider);
  void Queue(int slot);
  void NodeChanged(Node& node);

  // One registered collider: its world box (the box itself when it neither rotates nor shears,
  // else the box around it) and the grid cells it is filed under.
  struct Proxy {
    glm::vec3 lo{0.0f}, hi{0.0f};
    BoxCollider* collider = nullptr;  // nullptr: a free slot
    int32_t nextOnNode = -1;          // the next collider of the same node
    uint32_t layerBit = 0;
    bool axisAligned = false;
    bool queued = false;  // waits in moved_ for its box and cells to be brought up to date
    bool filed = false;
    bool oversized = false;  // too large for cells: tried by every cast
    // Filed by a box a little larger than lo..hi in x and y, so that small moves stay within
    // the same cells: a moved collider is filed again only once it leaves this box.
    glm::vec2 fatLo{0.0f}, fatHi{0.0f};
    glm::ivec4 cells{0};  // x0, y0, x1, y1
  };
  // A uniform grid over the XY plane (cameras look along +Z). Points beyond its edges count in
  // the edge cells, so boxes that move out of the grid stay findable without a rebuild.
  struct Grid {
    glm::vec2 origin{0.0f};
    float inverseCell = 1.0f;
    float margin = 0.0f;  // of the filing boxes
    int nx = 0, ny = 0;
    std::vector<std::vector<uint32_t>> cells;
    std::vector<uint32_t> oversized;
    float zLo = 0.0f, zHi = 0.0f;  // z range of every box filed since the grid was sized
    size_t sizedFor = 0;           // colliders when the grid was sized
  };

  void Refresh();
  void Rebuild();
  void UpdateBox(Proxy& proxy);
  glm::ivec4 CellsOf(glm::vec2 lo, glm::vec2 hi) const;
  void File(uint32_t slot);
  void Unfile(uint32_t slot);
  int CellX(float x) const;
  int CellY(float y) const;
  // The colliders a ray may hit within maxDistance, each once (into a buffer of this depth).
  const std::vector<uint32_t>& Candidates(const Ray& ray, float maxDistance, size_t depth);

  Layers layers_;
  std::vector<Proxy> proxies_;
  std::vector<uint32_t> freeSlots_;
  std::vector<uint32_t> moved_;
  size_t live_ = 0;
  Grid grid_;
  // Per cast: buffers of candidates (one per nesting depth, for a cast made from a visitor)
  // and the stamps that keep a collider filed in several cells from being tried twice.
  std::deque<std::vector<uint32_t>> candidates_;  // a deque: deeper buffers never move these
  size_t depth_ = 0;
  std::vector<uint32_t> stamps_;
  uint32_t stamp_ = 0;
  std::vector<float> scratch_;
};

class BoxCollider final : public Component {
 public:
  glm::vec3 center() const { return center_; }
  void SetCenter(glm::vec3 center) {
    center_ = center;
    PlacementChanged();
  }
  glm::vec3 size() const { return size_; }
  void SetSize(glm::vec3 size) {
    size_ = size;
    PlacementChanged();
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
  // Brings the world-space cache below up to date; returns the world matrix.
  const glm::mat4& UpdatePlacement() const;
  void PlacementChanged();

  glm::vec3 center_{0.0f};
  glm::vec3 size_{1.0f};
  mutable glm::mat4 worldToLocal_{1.0f};
  mutable uint64_t cachedVersion_ = 0;
  mutable bool inverseValid_ = false;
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
  struct Depth {
    size_t& depth;
    ~Depth() { --depth; }
  } nesting{++depth_};
  const std::vector<uint32_t>& candidates = Candidates(ray, maxDistance, depth_ - 1);
  for (uint32_t slot : candidates) {
    // Read again for every candidate: a visitor may switch colliders off (or on).
    const Proxy& p = proxies_[slot];
    BoxCollider* collider = p.collider;
    if (!collider || !p.filed || !(layerMask & p.layerBit)) continue;
    auto distance = p.axisAligned ? SlabTest(p.lo, p.hi, ray, maxDistance)
                                  : collider->Intersect(ray, maxDistance);
    if (distance) {
      visit(RaycastHit{*distance, ray.origin + ray.direction * *distance, collider,
                       &collider->node()});
    }
  }
}

}  // namespace keyhole::engine
