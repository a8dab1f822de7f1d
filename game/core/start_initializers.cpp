/*
 * Fetches the singletons when a scene's start-up object wakes, which creates them if they are
 * missing. The level variant also calls two hooks stored per engine, so this code does not depend
 * on the location or inventory code.
 */
#include "game/core/start_initializers.h"

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"

namespace keyhole {

KEYHOLE_COMPONENT(StartGameInitializerObject);
KEYHOLE_COMPONENT(StartLevelInitializerObject);

void StartGameInitializerObject::Awake() {
  // The first fetch runs Init(), so the catalogue has been loaded before GameManager is fetched.
  _packConfigManager = PackConfigManager::Instance();
  _gameManager = GameManager::Instance();
}

namespace {

// The level-singleton hooks of one engine.
struct LevelSingletonHooks {
  StartLevelInitializerObject::LevelSingletonHook locationManager;
  StartLevelInitializerObject::LevelSingletonHook inventory;
};

}  // namespace

StartLevelInitializerObject::LevelSingletonHook&
StartLevelInitializerObject::LocationManagerHook() {
  return engine::engine().State<LevelSingletonHooks>().locationManager;
}

StartLevelInitializerObject::LevelSingletonHook& StartLevelInitializerObject::InventoryHook() {
  return engine::engine().State<LevelSingletonHooks>().inventory;
}

void StartLevelInitializerObject::Awake() {
  _packConfigManager = PackConfigManager::Instance();
  _gameManager = GameManager::Instance();
  // An uninstalled hook is skipped, because calling an empty std::function throws.
  if (LocationManagerHook()) _locationManager = LocationManagerHook()();
  if (InventoryHook()) _inventory = InventoryHook()();
}

}  // namespace keyhole
