/*
 * Sets the drawing order of a particle effect when its controller wakes, and removes or silences
 * the effect when it is disabled. Both steps look the source up anew through SourceOf, so no
 * pointer is kept that could outlive the source.
 */
#include "game/minigames/particle_controller.h"

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/particles.h"

namespace keyhole {

namespace {
using Layer = ParticleController::LayerPosition;

// The effect's source: on its node, else the first one beneath it.
engine::ParticleSource* SourceOf(const engine::Node& node) {
  if (auto* own = node.GetComponent<engine::ParticleSource>()) return own;
  return node.GetComponentInChildren<engine::ParticleSource>(true);
}
}  // namespace

[[maybe_unused]] static const auto kLayerPositionEnum =
    engine::content::EnumBuilder<Layer>("LayerPosition")
        .Value("baseLayer", Layer::baseLayer)
        .Value("baseLayerHigher", Layer::baseLayerHigher)
        .Value("baseLayerTheHighest", Layer::baseLayerTheHighest)
        .Value("popUpLayer", Layer::popUpLayer)
        .Value("popUpLayerHigher", Layer::popUpLayerHigher)
        .Value("popUpLayerTheHighest", Layer::popUpLayerTheHighest)
        .Value("inventoryLayer", Layer::inventoryLayer)
        .Value("inventoryLayerHigher", Layer::inventoryLayerHigher)
        .Value("UILayer", Layer::UILayer);

KEYHOLE_COMPONENT(ParticleController)
    .Field("currentLayer", &ParticleController::currentLayer)
    .Field("removeWhenDisable", &ParticleController::removeWhenDisable)
    .Field("hideWhenDisable", &ParticleController::hideWhenDisable);

void ParticleController::Awake() {
  engine::ParticleSource* source = SourceOf(node());
  if (!source) {
    engine::log::Warning("ParticleController on {} finds no particle source", node().name());
    return;
  }
  // The enum's number is the sorting order itself: popUpLayer draws at 3. It is read only here, so
  // changing currentLayer after Awake does not move the effect.
  source->sortingOrder = static_cast<int>(currentLayer);
}

void ParticleController::OnDisable() {
  if (removeWhenDisable) {
    // Destroys the whole node, not just this component, so hideWhenDisable has no effect while
    // removeWhenDisable is set.
    engine::Destroy(&node());
    return;
  }
  if (!hideWhenDisable) return;
  engine::ParticleSource* source = SourceOf(node());
  if (!source) return;
  source->Stop(true);
  // Besides stopping the source, autoPlay and emitting are switched off and the particles already
  // in the air are cleared.
  source->autoPlay = false;
  source->emitting = false;
  source->Clear(true);
}

}  // namespace keyhole
