/*
 * Keeps the engine's list of enabled cameras and converts between screen pixels and world space
 * for an orthographic view. Enabling appends a camera to the list and disabling removes it, each
 * raising the version counter; main and allCameras read that list. The conversions share one
 * scale, worldUnitsPerPixel, and the node's position and rotation, so they must change together.
 */
#include "engine/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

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

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out = Engine::Get().cameras();
  // Sorts a copy, because main falls back on the front of the engine's own order. Stable, so
  // cameras of equal depth stay in the order they were enabled.
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

void Camera::OnEnable() {
  Engine& engine = Engine::Get();
  engine.cameras_.push_back(this);
  ++engine.camerasVersion_;
}

void Camera::OnDisable() {
  Engine& engine = Engine::Get();
  std::erase(engine.cameras_, this);
  ++engine.camerasVersion_;
}

float Camera::worldUnitsPerPixel() const {
  // A height of 0 counts as 1, which keeps the division defined. With orthographicSize 360 and 720
  // pixels, 720 / 720 gives 1 unit per pixel.
  int height = std::max(1, screenHeight());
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

// The reference is to the cached matrix, which a later call may overwrite.
const glm::mat4& Camera::worldToScreenMatrix() const {
  const Transform& t = node().transform();
  const uint64_t version = t.worldVersion();
  const int width = screenWidth(), height = screenHeight();
  if (version != madeForVersion_ || orthographicSize != madeForSize_ || width != madeForWidth_ ||
      height != madeForHeight_) {
    madeForVersion_ = version;
    madeForSize_ = orthographicSize;
    madeForWidth_ = width;
    madeForHeight_ = height;
    const float perUnit = 1.0f / worldUnitsPerPixel();
    glm::mat4 toCamera = glm::transpose(EulerToMatrix(t.eulerAngles()));
    toCamera = toCamera * glm::translate(glm::mat4(1.0f), -t.position());
    glm::mat4 toScreen(1.0f);
    toScreen[0][0] = perUnit;
    toScreen[1][1] = perUnit;
    // The camera's centre lands mid-screen; z is left unscaled, as in WorldToScreenPoint.
    toScreen[3] = glm::vec4(width * 0.5f, height * 0.5f, 0.0f, 1.0f);
    worldToScreen_ = toScreen * toCamera;
  }
  return worldToScreen_;
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
  const Transform& t = node().transform();
  glm::vec3 forward = glm::vec3(EulerToMatrix(t.eulerAngles()) * glm::vec4(0, 0, 1, 0));
  return {ScreenToWorldPoint({screen.x, screen.y, nearClipPlane}), glm::normalize(forward)};
}

}  // namespace keyhole::engine
