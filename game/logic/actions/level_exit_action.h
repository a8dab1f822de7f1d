// The level exit: LoadLevelAction finishes the level in the catalogue (not in the secret room,
// which is none of its levels), may ask for a rating through the in-level menu host, shows the
// loading overlay, and goes to the next level, to a named scene or to the end-of-game panel.
//
//   { "id": "exit", "type": "LoadLevelAction", "fields": { "LevelName": "[Next Level]" } }
//
// LevelName is "[Next Level]", "[Win all Game]" or a scene name. One exit per scene: once an
// exit has run, later ones in the same scene (a double tap, a second exit object, a tap while
// the ad shows) write "Level exit already under way" and do nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/content/reflected.h"
#include "game/logic/gameplay_action.h"

namespace keyhole {

class LevelLoadingScreen;

class LoadLevelAction final : public GameplayAction {
 public:
  std::string LevelName;

  // "ACTION! Load level: <LevelName>", then the exit. Always true: the action is done at once
  // (what follows runs behind the rate prompt or the ad on later frames).
  bool Invoke() override;

  // Whether a LevelName is one of the two exit flags rather than a scene.
  static bool IsExitFlag(std::string_view name);

 private:
  KEYHOLE_REFLECTED(LoadLevelAction);
  // The overlay, then the way out by LevelName.
  void BaseLevelLoading();
  // The end-of-game panel of the in-level host, or the start menu without one.
  void WinGameHandler();
  // Back to the start menu.
  void FailHandler();
  void HideLoadingScreen();

  std::shared_ptr<LevelLoadingScreen> _loadingScreen;
};

}  // namespace keyhole
