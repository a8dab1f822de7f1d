/*
 * Derives a virtual height from the screen height and writes half of it as the orthographic size
 * of the cameras beneath each enabled root. Enabling a root adds it to a list kept per engine and
 * sizes its cameras at once; UpdateAll walks that list for the later passes. Each root caches the
 * cameras it found and searches again only when a version it remembers has changed.
 */
#include "toolkit/root.h"

#include <algorithm>

#include "engine/camera.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "toolkit/event_camera.h"

namespace keyhole::toolkit {
namespace {

// Per engine: the enabled roots.
struct RootList {
  std::vector<Root*> roots;
};

std::vector<Root*>& Roots() {
  return engine::engine().State<RootList>().roots;
}

}  // namespace

const std::vector<Root*>& Root::list() {
  return Roots();
}

int Root::virtualHeight() const {
  return VirtualHeightFor(engine::screenHeight());
}

int Root::VirtualHeightFor(int screenHeight) const {
  if (scaling == Scaling::ScreenPixels) {
    // std::clamp needs ordered bounds, so the lower one never exceeds maxHeight: with minHeight
    // 800 and maxHeight 600 both bounds are 600. The floor of 1 keeps the result positive for zero
    // or negative fields.
    int low = std::min(minHeight, maxHeight);
    return std::clamp(screenHeight, std::max(1, low), std::max(1, maxHeight));
  }
  return std::max(1, designHeight);
}

// Keeps the screen's aspect ratio: a virtual height of 720 on a 1920 by 1080 screen gives 720 *
// 1920 / 1080 = 1280 units.
float Root::virtualWidth() const {
  int h = std::max(1, engine::screenHeight());
  return static_cast<float>(virtualHeight()) * static_cast<float>(engine::screenWidth()) /
         static_cast<float>(h);
}

float Root::unitsPerPixel() const {
  return static_cast<float>(virtualHeight()) /
         static_cast<float>(std::max(1, engine::screenHeight()));
}

// Searches child by child in order and returns null when no child yields a camera.
engine::Camera* Root::camera() const {
  for (const auto& child : node().children()) {
    if (auto* camera = child->GetComponentInChildren<engine::Camera>(true)) return camera;
  }
  return nullptr;
}

void Root::UpdateScale() {
  UpdateScale(engine::engine());
}

void Root::UpdateScale(engine::Engine& engine) {
  // The orthographic size is half the visible height: 720 units need a size of 360.
  const float size = static_cast<float>(VirtualHeightFor(engine.screenHeight())) * 0.5f;
  // Runs a few times a frame. The enabled cameras beneath the root are found again only when
  // the engine's cameras or the root's scene changed (a camera enabled later is sized by the
  // next pass, before anything draws); every pass sets their size.
  const engine::Scene* scene = node().scene();
  const uint64_t structure = scene ? scene->structureVersion() : 0;
  // The scene pointer is compared too, since two scenes can have equal structure versions. The
  // cached camera pointers are raw, so a camera that goes away must change camerasVersion before
  // the next pass.
  if (engine.camerasVersion() != seenCameras_ || scene != seenScene_ ||
      structure != seenStructure_) {
    seenCameras_ = engine.camerasVersion();
    seenScene_ = scene;
    seenStructure_ = structure;
    cameras_.clear();
    for (engine::Camera* camera : engine.cameras()) {
      // The walk starts at the camera's own node, so a camera on the root's node counts as well.
      for (const engine::Node* n = &camera->node(); n; n = n->parent()) {
        if (n == &node()) {
          cameras_.push_back(camera);
          break;
        }
      }
    }
  }
  for (engine::Camera* camera : cameras_)
    camera->orthographicSize = size;
}

void Root::OnEnable() {
  Roots().push_back(this);
  UpdateScale();
}

void Root::OnDisable() {
  std::erase(Roots(), this);
}

void Root::UpdateAll(engine::Engine& engine) {
  // Iterates the live list, so nothing called from here may enable or disable a root.
  for (Root* root : engine.State<RootList>().roots)
    root->UpdateScale(engine);
}

[[maybe_unused]] static const auto kScalingEnum =
    engine::content::EnumBuilder<Root::Scaling>("Root.Scaling")
        .Value("ScreenPixels", Root::Scaling::ScreenPixels)
        .Value("DesignHeight", Root::Scaling::DesignHeight)
        .Value("DesignHeightOnPhones", Root::Scaling::DesignHeightOnPhones);

KEYHOLE_COMPONENT(Root)
    .Field("scaling", &Root::scaling)
    .Field("designHeight", &Root::designHeight)
    .Field("minHeight", &Root::minHeight)
    .Field("maxHeight", &Root::maxHeight);

// Does not call UpdateScale after setting designHeight and adding the camera; a caller that needs
// the final camera size before the next pass must call it.
InterfaceRoot CreateInterfaceRoot(engine::Scene& scene, const InterfaceRootOptions& options) {
  InterfaceRoot ui;
  ui.root = scene.CreateNode(options.name);
  ui.root->SetLayer(options.layer);
  ui.scaling = ui.root->AddComponent<Root>();
  ui.scaling->scaling = Root::Scaling::DesignHeight;
  ui.scaling->designHeight = options.designHeight;
  ui.cameraNode = ui.root->CreateChild("Camera");
  ui.cameraNode->SetLayer(options.layer);
  ui.camera = ui.cameraNode->AddComponent<engine::Camera>();
  ui.camera->cullingMask = options.cullingMask;
  ui.events = ui.cameraNode->AddComponent<EventCamera>();
  return ui;
}

}  // namespace keyhole::toolkit
