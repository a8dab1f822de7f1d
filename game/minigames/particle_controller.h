// ParticleController: on the node of a particle effect (the particle action adds one to every
// effect it starts). When created it puts the effect's particle source in its drawing order;
// when the node is disabled (its parent was hidden or left) it removes the effect
// (removeWhenDisable, checked first) or stops and clears it (hideWhenDisable), so started
// effects do not pile up or keep running out of sight.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/content/reflected.h"

namespace keyhole {

class ParticleController final : public engine::Component {
 public:
  // The sorting order the effect is drawn with; higher is drawn on top. The same values as
  // UILayerController's layers.
  enum class LayerPosition : int32_t {
    baseLayer = 0,
    baseLayerHigher = 1,
    baseLayerTheHighest = 2,
    popUpLayer = 3,
    popUpLayerHigher = 4,
    popUpLayerTheHighest = 5,
    inventoryLayer = 6,
    inventoryLayerHigher = 7,
    UILayer = 8
  };

  LayerPosition currentLayer = LayerPosition::baseLayerHigher;
  bool removeWhenDisable = true;
  bool hideWhenDisable = false;

  void Awake() override;
  void OnDisable() override;
  const char* TypeName() const override { return "ParticleController"; }

 private:
  KEYHOLE_REFLECTED(ParticleController);
};

}  // namespace keyhole
