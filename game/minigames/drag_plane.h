// The plane a finger drags a piece on: through the point where the touch met the interface,
// facing the camera that dispatched it. Later steps of the same touch are projected onto it.
#pragma once

#include <glm/glm.hpp>

#include <optional>

namespace keyhole::engine {
class Camera;
}

namespace keyhole {

struct DragPlane {
  glm::vec3 normal{0.0f, 0.0f, -1.0f};
  float distance = 0.0f;  // dot(normal, any point of the plane)

  // The plane through `point` whose normal points from the camera's view direction back toward
  // the camera.
  static DragPlane Facing(const engine::Camera& camera, glm::vec3 point);
  // Where the camera's ray through the screen point meets the plane; none when the ray runs
  // parallel to it.
  std::optional<glm::vec3> Intersect(const engine::Camera& camera, glm::vec2 screen) const;
};

// The current touch's plane point (through its camera), or none outside a touch notification or
// when the ray misses the plane.
std::optional<glm::vec3> CurrentTouchOnPlane(const DragPlane& plane);
// The plane facing the current touch's camera through the point where it met the interface;
// none outside a touch notification.
std::optional<DragPlane> CurrentTouchPlane();

}  // namespace keyhole
