/*
 * Fetches the level's inventory through a hook stored with the running engine, and answers nullptr
 * when the engine, its links or the hook is absent.
 */
#include "game/scene/level_links.h"

#include "engine/engine.h"

namespace keyhole {

LevelLinks& LevelLinks::Of(engine::Engine& engine) {
  return engine.State<LevelLinks>();
}

LevelLinks& LevelLinks::Current() {
  return Of(engine::engine());
}

InventoryLink* InventoryLink::Current() {
  engine::Engine* running = engine::Engine::TryGet();
  if (!running) return nullptr;
  const LevelLinks* links = running->FindState<LevelLinks>();
  return links && links->findInventory ? links->findInventory() : nullptr;
}

}  // namespace keyhole
