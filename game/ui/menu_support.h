// Small pieces the start, level and help menus share beyond the conventions of menus.h.
//
// The menu scenes: each menu registers the scene it is (by name, with the controller that makes
// it), so the content checker can require those scenes in a game's content:
//
//   [[maybe_unused]] const bool kScenes = RegisterMenuScene("HelpMenu", "HelpMenuController");
#pragma once

#include <string>
#include <vector>

namespace keyhole {

struct MenuScene {
  std::string scene;       // the scene's name, as the menus load it
  std::string controller;  // the component that makes the scene that menu
};

// Registers a menu scene from a static initialiser; a scene registered twice is kept once.
bool RegisterMenuScene(std::string scene, std::string controller);
const std::vector<MenuScene>& MenuScenes();

// Whether every collectable item is found; a record that cannot be read counts as not yet (the
// error is logged).
bool AllItemsCollected();

}  // namespace keyhole
