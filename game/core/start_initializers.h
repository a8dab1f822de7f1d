// The start-up components a scene carries so that the game's singletons exist before anything
// else in it needs them (the lazy Instance() access makes any earlier use give the same result).
//
// StartGameInitializerObject (the game's first scene): when created, fetches PackConfigManager,
// then GameManager, and keeps both.
// StartLevelInitializerObject (every level scene): when created, fetches PackConfigManager,
// GameManager, then the level's location manager and inventory, and resets the inventory so
// that the level's items are known before anything else uses it.
#pragma once

#include <functional>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"

namespace keyhole {

class GameManager;
class PackConfigManager;

class StartGameInitializerObject final : public engine::Component {
 public:
  KEYHOLE_REFLECTED(StartGameInitializerObject);
  void Awake() override;
  GameManager* gameManager() const { return _gameManager.get(); }
  PackConfigManager* packConfigManager() const { return _packConfigManager.get(); }
  const char* TypeName() const override { return "StartGameInitializerObject"; }

 private:
  engine::Ref<GameManager> _gameManager;
  engine::Ref<PackConfigManager> _packConfigManager;
};

class StartLevelInitializerObject final : public engine::Component {
 public:
  KEYHOLE_REFLECTED(StartLevelInitializerObject);

  // The level singletons of the location and inventory subsystems. Each hook fetches its
  // singleton (Instance()) and returns it; the inventory hook also resets the inventory
  // (Reinit) so that all items of the level are known. The hooks are the current engine's:
  // empty in every new engine until those subsystems install them (from their engine plugin),
  // and gone with it.
  using LevelSingletonHook = std::function<engine::Component*()>;
  static LevelSingletonHook& LocationManagerHook();
  static LevelSingletonHook& InventoryHook();

  void Awake() override;
  GameManager* gameManager() const { return _gameManager.get(); }
  PackConfigManager* packConfigManager() const { return _packConfigManager.get(); }
  engine::Component* locationManager() const { return _locationManager.get(); }
  engine::Component* inventory() const { return _inventory.get(); }
  const char* TypeName() const override { return "StartLevelInitializerObject"; }

 private:
  engine::Ref<GameManager> _gameManager;
  engine::Ref<PackConfigManager> _packConfigManager;
  engine::Ref<engine::Component> _locationManager;
  engine::Ref<engine::Component> _inventory;
};

}  // namespace keyhole
