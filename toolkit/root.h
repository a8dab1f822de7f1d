// Root: scales the interface so that its design height fills the screen.
//
// One world unit is one virtual UI pixel. The root sets the orthographic size of the cameras
// beneath it so that virtualHeight() units span the screen height:
//   DesignHeight           virtualHeight = designHeight (the design height), whatever the screen
//   ScreenPixels        virtualHeight = the screen height clamped to [minHeight, maxHeight]
//   DesignHeightOnPhones  as DesignHeight (the game is built for phones and tablets)
// The root applies this every frame before touches are dispatched and widgets drawn (the
// toolkit's input and render hooks, UpdateAll), and at once through UpdateScale(). It has no
// Update of its own: the pass before the touches covers the frame's Updates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/physics.h"

namespace keyhole::engine {
class Camera;
class Engine;
class Scene;
}  // namespace keyhole::engine

namespace keyhole::toolkit {

class EventCamera;

class Root final : public engine::Component {
 public:
  enum class Scaling { ScreenPixels, DesignHeight, DesignHeightOnPhones };

  Scaling scaling = Scaling::DesignHeight;
  int designHeight = 720;
  int minHeight = 320;
  int maxHeight = 1536;

  // The height of the screen in UI units.
  int virtualHeight() const;
  // The width of the screen in UI units.
  float virtualWidth() const;
  // UI units per screen pixel.
  float unitsPerPixel() const;

  // Sizes the enabled cameras beneath the root now.
  void UpdateScale();
  // The same, for the root's engine at hand (the toolkit's per-frame passes).
  void UpdateScale(engine::Engine& engine);
  // The first camera beneath the root (the one anchors to the root measure the screen with).
  engine::Camera* camera() const;

  void OnEnable() override;
  void OnDisable() override;
  KEYHOLE_REFLECTED(Root);
  const char* TypeName() const override { return "Root"; }

  // The running engine's enabled roots, in the order they were enabled.
  static const std::vector<Root*>& list();
  static void UpdateAll(engine::Engine& engine);

 private:
  int VirtualHeightFor(int screenHeight) const;

  // The enabled cameras beneath the root, as found for these versions of the engine's cameras
  // and the root's scene.
  std::vector<engine::Camera*> cameras_;
  uint64_t seenCameras_ = ~uint64_t{0};
  const engine::Scene* seenScene_ = nullptr;
  uint64_t seenStructure_ = 0;
};

// A scene's interface: a Root (fixed size, one unit per design pixel) with one camera and
// event camera beneath it. Tests, benchmarks and the showcase all build theirs with it.
struct InterfaceRootOptions {
  std::string name = "Interface";
  int layer = engine::Layers::kDefault;  // of the root's and the camera's nodes
  int designHeight = 720;
  uint32_t cullingMask = engine::kAllLayers;
};

struct InterfaceRoot {
  engine::Node* root = nullptr;
  Root* scaling = nullptr;
  engine::Node* cameraNode = nullptr;  // widgets go beneath it
  engine::Camera* camera = nullptr;
  EventCamera* events = nullptr;
};

InterfaceRoot CreateInterfaceRoot(engine::Scene& scene, const InterfaceRootOptions& options = {});

}  // namespace keyhole::toolkit
