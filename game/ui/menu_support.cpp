/*
 * Keeps one list of menu scenes that static initialisers fill and the accessor hands out, and
 * answers whether all items are collected, with no for a missing game manager.
 */
#include "game/ui/menu_support.h"

#include <algorithm>

#include "engine/log.h"
#include "game/core/game_manager.h"
#include "game/settings/settings.h"

namespace keyhole {
namespace {

// Filled by static initialisers before main and only read afterwards: names of code, not game
// state.
std::vector<MenuScene>& Registry() {
  static std::vector<MenuScene> scenes;
  return scenes;
}

}  // namespace

bool RegisterMenuScene(std::string scene, std::string controller) {
  auto& scenes = Registry();
  // Only the scene name is compared, so a second registration with another controller is dropped
  // and the first one stays.
  auto same = [&](const MenuScene& known) { return known.scene == scene; };
  if (std::none_of(scenes.begin(), scenes.end(), same))
    scenes.push_back({std::move(scene), std::move(controller)});
  return true;
}

const std::vector<MenuScene>& MenuScenes() {
  return Registry();
}

bool AllItemsCollected() {
  GameManager* game = GameManager::Instance();
  if (!game) return false;
  try {
    return game->IsItemCollected();
  } catch (const SettingsDataNotFound& error) {
    engine::log::Error("The collected items could not be read: {}", error.what());
    return false;
  }
}

}  // namespace keyhole
