// Orthographic cameras: screen-to-world points and rays.
//
// The camera looks along +Z of its node. orthographicSize is half the visible height in world
// units; the visible width follows the screen's aspect ratio. Screen points are pixels with the
// origin at the bottom left.
#pragma once

#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/physics.h"

namespace keyhole::engine {

class Camera final : public Component {
 public:
  float orthographicSize = 360.0f;
  float nearClipPlane = -1000.0f;
  float farClipPlane = 1000.0f;
  float depth = 0.0f;
  uint32_t cullingMask = kAllLayers;

  // The camera tagged "PrimaryCamera", else the first enabled camera; nullptr when none.
  static Camera* main();
  // Enabled cameras ordered by depth.
  static std::vector<Camera*> allCameras();

  glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const;
  glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
  Ray ScreenPointToRay(glm::vec2 screen) const;
  // World units per screen pixel.
  float worldUnitsPerPixel() const;
  // WorldToScreenPoint as one matrix, for drawing many points: made again only when the camera
  // moved or turned, its size changed or the screen's did.
  const glm::mat4& worldToScreenMatrix() const;

  void OnEnable() override;
  void OnDisable() override;
  const char* TypeName() const override { return "Camera"; }

 private:
  KEYHOLE_REFLECTED(Camera);

  mutable glm::mat4 worldToScreen_{1.0f};
  mutable uint64_t madeForVersion_ = 0;
  mutable float madeForSize_ = 0.0f;
  mutable int madeForWidth_ = 0, madeForHeight_ = 0;
};

}  // namespace keyhole::engine
