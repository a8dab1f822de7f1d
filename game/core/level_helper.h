// LevelHelper: the catalogue side of the level flow, owned by GameManager. It finishes the
// actual level, moves the actual indices to the next level (also across a pack end) or to a
// level named by its scene, and saves and restores the actual level index.
//
//   LevelHelper& levels = GameManager::Instance()->LevelHelper();
//   levels.WinLevel();                                    // complete, open the next, save
//   levels.LoadNextLevel(onWonGame, onFailed, screen);    // the next level, maybe after an ad
//
// The loading screen is the menus' loading overlay; the core knows it only through the small
// interface below. A next level is entered only when it is open or complete and its scene can be
// loaded; otherwise the fail handler runs (the menus' answer is the start menu).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace keyhole {

// What the level flow asks of the loading screen that covers a level change.
class LevelLoadingScreen {
 public:
  virtual ~LevelLoadingScreen() = default;
  // Shows the screen and loads the level scene behind it (checked loadable by the caller). A
  // build that fails takes the screen down and goes to the start menu.
  virtual void ShowAndLoad(const std::string& scene) = 0;
  // Takes the screen down (the win-game and fail paths).
  virtual void Hide() = 0;
};

// Per engine (Engine::State): a level tool that explores a level (keyhole solve) takes the level
// exit over. While `onExit` is set, the exit writes its trace line and calls it instead of
// finishing the level and leaving it.
struct LevelExitWatch {
  std::function<void(const std::string& levelName)> onExit;
};

class LevelHelper {
 public:
  // The first levels of the first pack that no ad precedes: levels 0..kLevelsWithoutAd of
  // pack 0 lead to the next without one.
  static constexpr int kLevelsWithoutAd = 3;

  // CompleteLevel() of the catalogue: the actual level becomes complete, the next one opens,
  // the catalogue is saved.
  void WinLevel();
  // Goes to the level after the actual one: the next of the same pack, else the first of the
  // next pack, else (the last pack) the game is won: winGameHandler runs and the screen is taken
  // down. Past the first four levels an ad may come first (GameManager::ShowAdVideo). A next
  // level that is not playable, or an actual pack past the last one, runs failHandler. Either
  // handler may be empty; without a screen the scene is loaded as it is.
  void LoadNextLevel(std::function<void()> winGameHandler, std::function<void()> failHandler,
                     std::shared_ptr<LevelLoadingScreen> loadingScreen);
  // Goes to a scene named by a level exit. When a catalogue level has that scene, it must be
  // open or complete, and it becomes the actual level (so the next "[Next Level]" goes on from
  // there); a scene no level has is judged by the first level's state, as the catalogue
  // resolves unknown names, and leaves the actual indices as they are.
  void LoadLevelScene(const std::string& scene, std::function<void()> failHandler,
                      std::shared_ptr<LevelLoadingScreen> loadingScreen);

  // Sets the catalogue's actual level index from SavedLevelIndex of UserData (which saves
  // UserData again, unchanged). This is the first use of PackConfigManager if none came before.
  void LoadUserData();
  // Stores the catalogue's actual level index as SavedLevelIndex of UserData and saves it.
  void SaveUserData();
};

}  // namespace keyhole
