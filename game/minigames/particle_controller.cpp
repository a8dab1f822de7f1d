/*
 * Destroys its own node from OnDisable while removeWhenDisable is set, taking the effect along
 * with it.
 */
#include "game/minigames/particle_controller.h"

#include "engine/content/reflect.h"
#include "engine/node.h"

namespace keyhole {

KEYHOLE_COMPONENT(ParticleController)
    .Field("removeWhenDisable", &ParticleController::removeWhenDisable);

void ParticleController::OnDisable() {
  if (removeWhenDisable) engine::Destroy(&node());
}

}  // namespace keyhole
