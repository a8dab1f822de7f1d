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

namespace {

// A collider filed in more cells than this is tried by every cast instead (a backdrop, say).
constexpr int kMaxCellsPerCollider = 64;

}  // namespace

void Physics::Add(BoxCollider* collider) {
  if (collider->physicsSlot_ >= 0) return;
  uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<uint32_t>(proxies_.size());
    proxies_.emplace_back();
    stamps_.push_back(0);
  }
  Proxy& p = proxies_[slot];
  p.collider = collider;
  p.filed = false;
  collider->physicsSlot_ = static_cast<int>(slot);
  Transform& transform = collider->node().transform();
  p.nextOnNode = transform.firstCollider_;
  transform.firstCollider_ = static_cast<int32_t>(slot);
  transform.physics_ = this;
  ++live_;
  // Filed at the next cast: loading a scene of many colliders computes no world boxes.
  Queue(static_cast<int>(slot));
}

void Physics::Remove(BoxCollider* collider) {
  int slot = collider->physicsSlot_;
  if (slot < 0) return;
  Proxy& p = proxies_[slot];
  if (p.filed) Unfile(static_cast<uint32_t>(slot));
  p.collider = nullptr;  // a waiting entry in moved_ is skipped
  freeSlots_.push_back(static_cast<uint32_t>(slot));
  // Out of its node's chain (a node has few colliders).
  Transform& transform = collider->node().transform();
  int32_t* link = &transform.firstCollider_;
  while (*link != slot)
    link = &proxies_[*link].nextOnNode;
  *link = p.nextOnNode;
  if (transform.firstCollider_ < 0) transform.physics_ = nullptr;
  --live_;
  collider->physicsSlot_ = -1;
}

void Physics::Queue(int slot) {
  Proxy& p = proxies_[slot];
  if (p.queued) return;
  p.queued = true;
  moved_.push_back(static_cast<uint32_t>(slot));
}

void Physics::NodeChanged(Node& node) {
  for (int32_t slot = node.transform().firstCollider_; slot >= 0; slot = proxies_[slot].nextOnNode)
    Queue(slot);
}

void Transform::ReportToPhysics() {
  // Defined here, with the physics world it reports to.
  physics_->NodeChanged(node_);
}

void BoxCollider::PlacementChanged() {
  if (physicsSlot_ >= 0) node().transform().physics_->Queue(physicsSlot_);
}

void Physics::UpdateBox(Proxy& p) {
  const BoxCollider& c = *p.collider;
  const glm::mat4& world = c.UpdatePlacement();  // also cleans the transform
  p.layerBit = 1u << c.node().layer();
  p.axisAligned = c.axisAligned_;
  if (p.axisAligned) {
    glm::vec3 centre = c.worldTranslation_ + c.worldScale_ * c.center_;
    glm::vec3 half = glm::abs(c.worldScale_ * c.size_) * 0.5f;
    p.lo = centre - half;
    p.hi = centre + half;
  } else {
    // The box around the rotated box: the centre mapped, half-extents through |M|.
    glm::vec3 centre = glm::vec3(world * glm::vec4(c.center_, 1.0f));
    glm::vec3 half = glm::abs(c.size_) * 0.5f;
    glm::vec3 extent{0.0f};
    for (int axis = 0; axis < 3; ++axis)
      extent += glm::abs(glm::vec3(world[axis])) * half[axis];
    p.lo = centre - extent;
    p.hi = centre + extent;
  }
  grid_.zLo = std::min(grid_.zLo, p.lo.z);
  grid_.zHi = std::max(grid_.zHi, p.hi.z);
}

int Physics::CellX(float x) const {
  float f = (x - grid_.origin.x) * grid_.inverseCell;
  if (!(f >= 0.0f)) return 0;  // also NaN
  return f >= static_cast<float>(grid_.nx - 1) ? grid_.nx - 1 : static_cast<int>(f);
}

int Physics::CellY(float y) const {
  float f = (y - grid_.origin.y) * grid_.inverseCell;
  if (!(f >= 0.0f)) return 0;
  return f >= static_cast<float>(grid_.ny - 1) ? grid_.ny - 1 : static_cast<int>(f);
}

glm::ivec4 Physics::CellsOf(glm::vec2 lo, glm::vec2 hi) const {
  return {CellX(lo.x), CellY(lo.y), CellX(hi.x), CellY(hi.y)};
}

void Physics::File(uint32_t slot) {
  Proxy& p = proxies_[slot];
  p.fatLo = glm::vec2(p.lo) - grid_.margin;
  p.fatHi = glm::vec2(p.hi) + grid_.margin;
  p.cells = CellsOf(p.fatLo, p.fatHi);
  int count = (p.cells.z - p.cells.x + 1) * (p.cells.w - p.cells.y + 1);
  p.oversized = count > kMaxCellsPerCollider;
  p.filed = true;
  if (p.oversized) {
    grid_.oversized.push_back(slot);
    return;
  }
  for (int y = p.cells.y; y <= p.cells.w; ++y) {
    for (int x = p.cells.x; x <= p.cells.z; ++x)
      grid_.cells[static_cast<size_t>(y) * grid_.nx + x].push_back(slot);
  }
}

void Physics::Unfile(uint32_t slot) {
  Proxy& p = proxies_[slot];
  p.filed = false;
  auto take = [slot](std::vector<uint32_t>& list) {
    // Order within a cell does not matter: the last entry fills the gap.
    auto it = std::find(list.begin(), list.end(), slot);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
  };
  if (p.oversized) {
    take(grid_.oversized);
    return;
  }
  for (int y = p.cells.y; y <= p.cells.w; ++y) {
    for (int x = p.cells.x; x <= p.cells.z; ++x)
      take(grid_.cells[static_cast<size_t>(y) * grid_.nx + x]);
  }
}

void Physics::Rebuild() {
  // Every box brought up to date first: the grid is sized to them.
  grid_.zLo = std::numeric_limits<float>::infinity();
  grid_.zHi = -std::numeric_limits<float>::infinity();
  glm::vec2 lo(std::numeric_limits<float>::infinity());
  glm::vec2 hi(-std::numeric_limits<float>::infinity());
  scratch_.clear();
  for (Proxy& p : proxies_) {
    p.queued = false;
    p.filed = false;
    if (!p.collider) continue;
    UpdateBox(p);
    lo = glm::min(lo, glm::vec2(p.lo));
    hi = glm::max(hi, glm::vec2(p.hi));
    scratch_.push_back(std::max(p.hi.x - p.lo.x, p.hi.y - p.lo.y));
  }
  moved_.clear();
  grid_.cells.clear();
  grid_.oversized.clear();
  grid_.sizedFor = live_;
  if (live_ == 0) {
    grid_.nx = grid_.ny = 0;
    return;
  }

  // Cells about as large as the median box: a box lies in a few cells, a cell holds a few
  // boxes. The cell count stays within a few times the collider count.
  glm::vec2 span = glm::max(hi - lo, glm::vec2(1e-6f));
  auto middle = scratch_.begin() + static_cast<std::ptrdiff_t>(scratch_.size() / 2);
  std::nth_element(scratch_.begin(), middle, scratch_.end());
  float cell = *middle;
  float floorCell = std::max(span.x, span.y) / 4096.0f;
  if (!(cell > floorCell)) cell = std::max(floorCell, std::sqrt(span.x * span.y / live_));
  double maxCells = std::max<double>(16.0, 4.0 * static_cast<double>(live_));
  double cellsNeeded = std::ceil(span.x / cell) * std::ceil(span.y / cell);
  if (cellsNeeded > maxCells) cell *= static_cast<float>(std::sqrt(cellsNeeded / maxCells)) * 1.01f;
  auto count = [&](float length) {
    double n = std::ceil(static_cast<double>(length) / cell);
    return n >= 1.0 && n <= maxCells ? static_cast<int>(n) : 1;  // also inf and NaN
  };
  grid_.origin = lo;
  grid_.inverseCell = 1.0f / cell;
  grid_.margin = cell * 0.25f;
  grid_.nx = count(span.x);
  grid_.ny = count(span.y);
  grid_.cells.resize(static_cast<size_t>(grid_.nx) * grid_.ny);
  for (uint32_t slot = 0; slot < proxies_.size(); ++slot) {
    if (proxies_[slot].collider) File(slot);
  }
}

void Physics::Refresh() {
  size_t sized = grid_.sizedFor;
  if (live_ != sized && (grid_.nx == 0 || live_ > 2 * sized || 4 * live_ < sized)) {
    Rebuild();
    return;
  }
  for (uint32_t slot : moved_) {
    Proxy& p = proxies_[slot];
    if (!p.queued) continue;
    p.queued = false;
    if (!p.collider) continue;
    UpdateBox(p);
    if (p.filed) {
      // A small move within the filing box only updates the exact box.
      if (glm::all(glm::greaterThanEqual(glm::vec2(p.lo), p.fatLo)) &&
          glm::all(glm::lessThanEqual(glm::vec2(p.hi), p.fatHi))) {
        continue;
      }
      Unfile(slot);
    }
    File(slot);
  }
  moved_.clear();
}

const std::vector<uint32_t>& Physics::Candidates(const Ray& ray, float maxDistance, size_t depth) {
  if (candidates_.size() <= depth) candidates_.resize(depth + 1);
  std::vector<uint32_t>& out = candidates_[depth];
  out.clear();
  Refresh();
  if (grid_.nx == 0) return out;
  out.insert(out.end(), grid_.oversized.begin(), grid_.oversized.end());

  // The usual touch ray runs along Z: one cell holds every box it can meet.
  if (ray.direction.x == 0.0f && ray.direction.y == 0.0f) {
    const auto& cell =
        grid_.cells[static_cast<size_t>(CellY(ray.origin.y)) * grid_.nx + CellX(ray.origin.x)];
    out.insert(out.end(), cell.begin(), cell.end());
    return out;
  }

  // Any other ray: the cells under its stretch within the z range of the boxes.
  float t0 = 0.0f;
  float t1 = maxDistance;
  if (ray.direction.z != 0.0f) {
    float a = (grid_.zLo - ray.origin.z) / ray.direction.z;
    float b = (grid_.zHi - ray.origin.z) / ray.direction.z;
    t0 = std::max(t0, std::min(a, b));
    t1 = std::min(t1, std::max(a, b));
    if (t0 > t1) return out;
  }
  glm::ivec4 cells{0, 0, grid_.nx - 1, grid_.ny - 1};
  if (std::isfinite(t1)) {
    glm::vec2 p0 = glm::vec2(ray.origin + ray.direction * t0);
    glm::vec2 p1 = glm::vec2(ray.origin + ray.direction * t1);
    glm::vec2 lo = glm::min(p0, p1);
    glm::vec2 hi = glm::max(p0, p1);
    cells = {CellX(lo.x), CellY(lo.y), CellX(hi.x), CellY(hi.y)};
  }
  if (++stamp_ == 0) {  // wrapped: old stamps could match again
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    stamp_ = 1;
  }
  for (int y = cells.y; y <= cells.w; ++y) {
    for (int x = cells.x; x <= cells.z; ++x) {
      for (uint32_t slot : grid_.cells[static_cast<size_t>(y) * grid_.nx + x]) {
        if (stamps_[slot] == stamp_) continue;
        stamps_[slot] = stamp_;
        out.push_back(slot);
      }
    }
  }
  return out;
}

void BoxCollider::OnEnable() {
  Engine::Get().physics().Add(this);
}
void BoxCollider::OnDisable() {
  // The world it joined, which need not be the current engine's.
  if (Physics* physics = node().transform().physics_; physics && physicsSlot_ >= 0)
    physics->Remove(this);
}

const glm::mat4& BoxCollider::UpdatePlacement() const {
  const glm::mat4& world = node().transform().localToWorldMatrix();
  uint64_t version = node().transform().worldVersion();
  if (version != cachedVersion_) {
    cachedVersion_ = version;
    inverseValid_ = false;
    axisAligned_ = world[0][1] == 0.0f && world[0][2] == 0.0f && world[1][0] == 0.0f &&
                   world[1][2] == 0.0f && world[2][0] == 0.0f && world[2][1] == 0.0f;
    worldScale_ = {world[0][0], world[1][1], world[2][2]};
    worldTranslation_ = glm::vec3(world[3]);
  }
  return world;
}

const glm::mat4& BoxCollider::WorldToLocal() const {
  const glm::mat4& world = UpdatePlacement();
  // Inverted only when a ray is tested in the box's space: filing a moved box needs none.
  if (!inverseValid_) {
    worldToLocal_ = glm::inverse(world);
    inverseValid_ = true;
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
