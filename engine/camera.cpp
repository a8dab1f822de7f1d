/*
 * Converts between screen pixels and world points for orthographic cameras, using the node's
 * position and rotation. Cameras enter the engine's shared list in OnEnable and leave it in
 * OnDisable, and main and allCameras read that list.
 */
#include "engine/camera.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/node.h"

namespace keyhole::engine {

Camera* Camera::main() {
  const auto& cameras = Engine::Get().cameras();
  for (Camera* camera : cameras) {
    if (camera->node().tag() == "PrimaryCamera") return camera;
  }
  return cameras.empty() ? nullptr : cameras.front();
}

// Sorts a copy, leaving the engine's list in enabling order. The stable sort keeps that order
// among cameras of equal depth.
std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out = Engine::Get().cameras();
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

void Camera::OnEnable() {
  Engine::Get().cameras_.push_back(this);
}

void Camera::OnDisable() {
  std::erase(Engine::Get().cameras_, this);
}

float Camera::worldUnitsPerPixel() const {
  int height = std::max(1, screenHeight());
  // With a size of 360 on a screen 720 pixels high, a pixel is 360 * 2 / 720 = 1 world unit.
  return orthographicSize * 2.0f / static_cast<float>(height);
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen) const {
  float scale = worldUnitsPerPixel();
  glm::vec3 local((screen.x - screenWidth() * 0.5f) * scale,
                  (screen.y - screenHeight() * 0.5f) * scale, screen.z);
  // Camera space ignores the camera node's scale.
  const Transform& t = node().transform();
  return t.position() + glm::vec3(EulerToMatrix(t.eulerAngles()) * glm::vec4(local, 0.0f));
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
  const Transform& t = node().transform();
  // The transpose of a rotation is its inverse, so this undoes the turn made in
  // ScreenToWorldPoint.
  glm::vec3 local = glm::vec3(glm::transpose(EulerToMatrix(t.eulerAngles())) *
                              glm::vec4(world - t.position(), 0));
  float scale = worldUnitsPerPixel();
  return {local.x / scale + screenWidth() * 0.5f, local.y / scale + screenHeight() * 0.5f, local.z};
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
  const Transform& t = node().transform();
  glm::vec3 forward = glm::vec3(EulerToMatrix(t.eulerAngles()) * glm::vec4(0, 0, 1, 0));
  return {ScreenToWorldPoint({screen.x, screen.y, nearClipPlane}), glm::normalize(forward)};
}

}  // namespace keyhole::engine
