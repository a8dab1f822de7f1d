#include "toolkit/root.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"

namespace keyhole::toolkit {

int UIRoot::activeHeight() const {
  if (scalingStyle == Scaling::PixelPerfect) {
    int low = std::min(minimumHeight, maximumHeight);
    return std::clamp(engine::screenHeight(), std::max(1, low), std::max(1, maximumHeight));
  }
  return std::max(1, manualHeight);
}

float UIRoot::activeWidth() const {
  int h = std::max(1, engine::screenHeight());
  return static_cast<float>(activeHeight()) * static_cast<float>(engine::screenWidth()) /
         static_cast<float>(h);
}

float UIRoot::pixelSizeAdjustment() const {
  return static_cast<float>(activeHeight()) /
         static_cast<float>(std::max(1, engine::screenHeight()));
}

engine::Camera* UIRoot::camera() const {
  for (const auto& child : node().children()) {
    if (auto* camera = child->GetComponentInChildren<engine::Camera>(true)) return camera;
  }
  return nullptr;
}

void UIRoot::UpdateScale() {
  float size = static_cast<float>(activeHeight()) * 0.5f;
  // Walked in place: this runs every frame and should not allocate.
  node().VisitDepthFirst(true, [size](const engine::Node& n) {
    for (const auto& component : n.components()) {
      if (auto* camera = dynamic_cast<engine::Camera*>(component.get()))
        camera->orthographicSize = size;
    }
    return true;
  });
}

void UIRoot::OnEnable() {
  roots_.push_back(this);
  UpdateScale();
}

void UIRoot::OnDisable() {
  std::erase(roots_, this);
}

void UIRoot::UpdateAll() {
  for (UIRoot* root : roots_)
    root->UpdateScale();
}

[[maybe_unused]] static const auto kScalingEnum =
    engine::content::EnumBuilder<UIRoot::Scaling>("UIRoot.Scaling")
        .Value("PixelPerfect", UIRoot::Scaling::PixelPerfect)
        .Value("FixedSize", UIRoot::Scaling::FixedSize)
        .Value("FixedSizeOnMobiles", UIRoot::Scaling::FixedSizeOnMobiles);

KEYHOLE_COMPONENT(UIRoot)
    .Field("scalingStyle", &UIRoot::scalingStyle)
    .Field("manualHeight", &UIRoot::manualHeight)
    .Field("minimumHeight", &UIRoot::minimumHeight)
    .Field("maximumHeight", &UIRoot::maximumHeight);

}  // namespace keyhole::toolkit
