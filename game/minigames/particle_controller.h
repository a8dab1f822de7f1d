// ParticleController: on the node of a particle effect started by an action; with
// removeWhenDisable the effect's node is destroyed when it is disabled (its parent was hidden
// or left), so started effects do not pile up.
#pragma once

#include "engine/component.h"
#include "engine/content/reflected.h"

namespace keyhole {

class ParticleController final : public engine::Component {
 public:
  bool removeWhenDisable = true;

  void OnDisable() override;
  const char* TypeName() const override { return "ParticleController"; }

 private:
  KEYHOLE_REFLECTED(ParticleController);
};

}  // namespace keyhole
