/*
 * Converts screen touches into world points on a fixed plane. Facing builds the plane from a
 * camera and a point, and Intersect casts a camera ray onto it. The two touch functions supply the
 * camera and position of the dispatcher's current touch, so a drag takes its plane once at the
 * press and reuses it for later points.
 */
#include "game/minigames/drag_plane.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/node.h"
#include "engine/transform.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole {

DragPlane DragPlane::Facing(const engine::Camera& camera, glm::vec3 point) {
  engine::Ray centre = camera.ScreenPointToRay({0.0f, 0.0f});
  DragPlane plane;
  plane.normal = -centre.direction;
  plane.distance = glm::dot(plane.normal, point);
  return plane;
}

std::optional<glm::vec3> DragPlane::Intersect(const engine::Camera& camera,
                                              glm::vec2 screen) const {
  engine::Ray ray = camera.ScreenPointToRay(screen);
  float along = glm::dot(normal, ray.direction);
  // A ray almost parallel to the plane would make the division below blow up.
  if (std::abs(along) < 1e-6f) return std::nullopt;
  // Solves dot(normal, origin + direction * t) = distance for t. With normal (0, 0, -1), distance
  // -5, and a ray from the origin along +z, t is -5 / -1 = 5.
  float t = (distance - glm::dot(normal, ray.origin)) / along;
  return ray.origin + ray.direction * t;
}

std::optional<glm::vec3> CurrentTouchOnPlane(const DragPlane& plane) {
  const toolkit::TouchState* touch = toolkit::TouchDispatcher::Get().currentTouch();
  if (!touch || !touch->camera.get()) return std::nullopt;
  return plane.Intersect(*touch->camera.get(), touch->position);
}

std::optional<DragPlane> CurrentTouchPlane() {
  const toolkit::TouchState* touch = toolkit::TouchDispatcher::Get().currentTouch();
  if (!touch || !touch->camera.get()) return std::nullopt;
  return DragPlane::Facing(*touch->camera.get(), touch->hit.point);
}

}  // namespace keyhole
