/*
 * Offers helpers for ray casts and for collecting resettable components. The ray casts normalise
 * the direction before they ask the physics engine, and the collectors return plain pointers to
 * components that their nodes still own.
 */
#include "game/scene/extensions.h"

#include "engine/engine.h"
#include "engine/node.h"

namespace keyhole {

bool PhysicsExtentions::Raycast(const engine::Transform* ignoreObjTransform, glm::vec3 origin,
                                glm::vec3 direction, engine::RaycastHit& hitInfo, float distance,
                                uint32_t layerMask, engine::Color /*color*/) {
  // Cleared first, so a miss does not leave the caller's earlier hit in place.
  hitInfo = engine::RaycastHit{};
  // A zero vector has no direction, and normalising it would divide by zero.
  if (glm::length(direction) == 0.0f) return false;
  engine::Ray ray{origin, glm::normalize(direction)};
  bool found = false;
  engine::physics().ForEachHit(ray, distance, layerMask, [&](const engine::RaycastHit& hit) {
    // Compares addresses, so only this very node is skipped and its children can still be hit.
    if (ignoreObjTransform && &hit.node->transform() == ignoreObjTransform) return;
    // Keeps the nearest hit whatever order they arrive in; on a tie the first stays.
    if (!found || hit.distance < hitInfo.distance) {
      hitInfo = hit;
      found = true;
    }
  });
  return found;
}

bool PhysicsExtentions::Raycast(glm::vec3 origin, glm::vec3 direction, float distance,
                                uint32_t layerMask) {
  if (glm::length(direction) == 0.0f) return false;
  return engine::physics()
      .Raycast(engine::Ray{origin, glm::normalize(direction)}, distance, layerMask)
      .has_value();
}

// Takes disabled components too, unlike the search through the children.
std::vector<IResettable*> CommonExtentions::GetIResettableComponents(const engine::Component& c) {
  std::vector<IResettable*> out;
  for (const auto& component : c.node().components()) {
    if (auto* resettable = engine::CachedCast<IResettable>(component.get()))
      out.push_back(resettable);
  }
  return out;
}

std::vector<IResettable*> CommonExtentions::GetIResettableComponentsInChildren(
    const engine::Component& c) {
  std::vector<IResettable*> out;
  c.node().VisitDepthFirst(false, [&](const engine::Node& n) {
    for (const auto& component : n.components()) {
      auto* resettable = engine::CachedCast<IResettable>(component.get());
      if (resettable && component->activeAndEnabled()) out.push_back(resettable);
    }
    return true;
  });
  return out;
}

std::vector<IResettable*> CommonExtentions::ConvertToArray(const std::vector<std::any>& list) {
  std::vector<IResettable*> out;
  out.reserve(list.size());
  for (const std::any& element : list) {
    // The cast matches the stored type exactly: an element that holds a pointer to a derived class
    // is left out.
    if (auto* const* resettable = std::any_cast<IResettable*>(&element)) out.push_back(*resettable);
  }
  return out;
}

}  // namespace keyhole
