#include "game/core/start_initializers.h"

#include "engine/content/reflect.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"

namespace keyhole {

KEYHOLE_COMPONENT(StartGameInitializerObject);
KEYHOLE_COMPONENT(StartLevelInitializerObject);

void StartGameInitializerObject::Awake() {
  _packConfigManager = PackConfigManager::Instance();
  _gameManager = GameManager::Instance();
}

StartLevelInitializerObject::LevelSingletonHook&
StartLevelInitializerObject::LocationManagerHook() {
  static LevelSingletonHook hook;
  return hook;
}

StartLevelInitializerObject::LevelSingletonHook& StartLevelInitializerObject::InventoryHook() {
  static LevelSingletonHook hook;
  return hook;
}

void StartLevelInitializerObject::Awake() {
  _packConfigManager = PackConfigManager::Instance();
  _gameManager = GameManager::Instance();
  if (LocationManagerHook()) _locationManager = LocationManagerHook()();
  if (InventoryHook()) _inventory = InventoryHook()();
}

}  // namespace keyhole
