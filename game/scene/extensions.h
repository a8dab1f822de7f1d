// Helpers of the minigame mechanics: a ray cast that skips one object, and collecting the
// resettable components of a piece or a puzzle.
#pragma once

#include <any>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/physics.h"
#include "engine/transform.h"
#include "game/scene/resettable.h"

namespace keyhole {

class PhysicsExtentions {
 public:
  // The nearest hit within `distance` on the layers of `layerMask` whose transform is not
  // `ignoreObjTransform` (on equal distances the first collected wins). `hitInfo` is cleared
  // first. `color` is for debug lines, which the running game does not draw.
  static bool Raycast(const engine::Transform* ignoreObjTransform, glm::vec3 origin,
                      glm::vec3 direction, engine::RaycastHit& hitInfo, float distance,
                      uint32_t layerMask, engine::Color color = engine::Color::White());
  // The engine's plain cast: anything on the layers within the distance.
  static bool Raycast(glm::vec3 origin, glm::vec3 direction, float distance, uint32_t layerMask);
};

class CommonExtentions {
 public:
  // Every component on c's node that implements IResettable, in component order.
  static std::vector<IResettable*> GetIResettableComponents(const engine::Component& c);
  // Every active component on c's node and beneath it that implements IResettable, depth first.
  static std::vector<IResettable*> GetIResettableComponentsInChildren(const engine::Component& c);
  // Copies an untyped list of resettables into a new array (elements that are not resettable
  // are left out).
  static std::vector<IResettable*> ConvertToArray(const std::vector<std::any>& list);
};

}  // namespace keyhole
