// GameManager: the one game-wide object. It chooses the interface language at start-up, owns
// the audio manager and the level helper, keeps the collected-items counters and the
// secret-room flag, the ads flag, the menus' return targets and a few flags that menus pass to
// each other. It survives scene loads and lives until the engine ends.
//
//   GameManager* game = GameManager::Instance();   // created and started on first use
//   game->AudioManager().PlaySound(GameConstants::TapSFX);
//   game->lastTransition[TransitionMenuType::transition_Rate] = GameConstants::SceneSelectLevel;
//   game->IsInternetAvailable([] { ... }, [] { ... });
//
// Records behind the properties (the user settings store): CollectedItemsCount and the saved
// level index live in UserData, MaxItemsCount in ItemSettings, bIsAdsEnabled in UserPrefs. A
// record that cannot be loaded fails the property with SettingsDataNotFound.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/content/reflected.h"
#include "engine/event.h"
#include "game/core/game_start.h"
#include "game/core/level_helper.h"
#include "game/core/mono_singleton.h"

namespace keyhole {

enum class TransitionMenuType {
  transition_Rate = 0,
  transition_HowToPlay = 2,
  transition_Walkthroughs = 3,
  transition_WatchVideo = 4,
  transition_MoreGamesAndroid = 5,
  transition_SecretRoom = 6,
};

enum class GameTransitionState { OnLevel = 0, MainMenu = 1, GameFinish = 2 };

class InGameMenuController;
class AudioManager;

class GameManager final : public MonoSingleton<GameManager> {
 public:
  KEYHOLE_REFLECTED(GameManager);
  static constexpr const char* kTypeName = "GameManager";
  // The video-ad placement shown between levels.
  static constexpr const char* kRewardedVideoPlacement = "rewardedVideo";

  GameManager();
  ~GameManager() override;

  // Start-up of the game: survive loads, language, return targets, then the start steps in
  // order (game_start.h): audio, saved level, promotion, background music and mute switches,
  // reachability monitor.
  void Init() override;
  // Saves the game parameters when the app is paused.
  void OnApplicationPause(bool paused) override;

  // The audio manager, made by the audio subsystem's start step. A template, so that this header
  // needs no audio header: the callers name the type where they use it.
  template <class Audio = class AudioManager>
  Audio& AudioManager() {
    return static_cast<Audio&>(*_audioManager);
  }
  void SetAudioManager(std::unique_ptr<GameService> audio) { _audioManager = std::move(audio); }
  // How IsInternetAvailable asks (installed by the reachability monitor's start step); without
  // one the internet reads as not available.
  void SetInternetCheck(std::function<bool()> check) { internetCheck_ = std::move(check); }
  class LevelHelper& LevelHelper() {
    return *levelHelper_;
  }

  // The in-game menu controller of the current level scene (it sets itself when created and
  // clears itself when destroyed); nullptr outside a level. A template, so that this header
  // needs no menu header: the menus name the controller type where they use it.
  template <class Controller = InGameMenuController>
  Controller* GameMenuController() const {
    return dynamic_cast<Controller*>(inGameMenuController.get());
  }
  void SetGameMenuController(engine::Component* controller) { inGameMenuController = controller; }

  // CollectedItems of UserData. Writing clamps to 0..MaxItemsCount, saves, raises
  // onItemsCountChanged and, at the maximum, onItemsCollected.
  int CollectedItemsCount() const;
  void SetCollectedItemsCount(int count);
  // ItemsCount of ItemSettings.
  int MaxItemsCount() const;
  int MissingItemsCount() const { return MaxItemsCount() - CollectedItemsCount(); }
  bool IsItemCollected() const { return CollectedItemsCount() >= MaxItemsCount(); }

  // True only while all items are collected and the secret room was asked for; writing true
  // while items are missing stores false.
  bool IsSecretRoom() const;
  void SetIsSecretRoom(bool value);

  // IsAdEnable of UserPrefs. Writing saves (also the same value) and raises OnAdChanged on a
  // change.
  bool bIsAdsEnabled() const;
  void SetbIsAdsEnabled(bool enabled);

  bool NeedRate() const { return needRate; }
  void SetNeedRate(bool value) { needRate = value; }
  int CurrentVideoIndex() const { return _currentVideoIndex; }
  void SetCurrentVideoIndex(int index) { _currentVideoIndex = index; }
  GameTransitionState CurrentTransitionState() const { return _currentTransitionState; }
  void SwitchToGameTransitionState(GameTransitionState state) { _currentTransitionState = state; }

  // LevelHelper().SaveUserData().
  void SaveGameParameters();
  // A new level helper restores the saved level index (a start step).
  void RestoreSavedLevel();
  // Runs onSuccess when the reachability monitor reads Reachable, else onError; at once.
  void IsInternetAvailable(const std::function<void()>& onSuccess,
                           const std::function<void()>& onError);
  // Shows a rewarded video when one is ready and ads are enabled, and runs `callback` when it
  // closes; otherwise runs `callback` at once. The callback runs exactly once: a second close
  // report is ignored, and a service that never reports one is given up on after
  // kAdWatchdogSeconds of game time.
  void ShowAdVideo(std::function<void()> callback);
  // Long enough for a rewarded video with its end card (15 to 30 s, rarely more); short enough
  // that a player behind the loading overlay is not kept waiting by a lost report. Counted in
  // game time, so an app paused while the video shows does not count the pause.
  static constexpr double kAdWatchdogSeconds = 60.0;
  // Walkthrough videos open as links; nothing to play in the game itself.
  void PlayVideoWithParameters(int currentVideoIndex, bool autoPlay, bool autoClose);

  engine::Event<int> onItemsCountChanged;
  engine::Event<> onItemsCollected;
  engine::Event<> OnAdChanged;

  // Per menu kind, the scene (or flag) to return to when that menu is left.
  std::map<TransitionMenuType, std::string> lastTransition;
  // Full level index that the level list must show first; -1 for none.
  int forcedUIStartLevelIndex = -1;

 private:
  void ChooseLanguage();
  void FillReturnTargets();

  std::unique_ptr<GameService> _audioManager;
  std::function<bool()> internetCheck_;
  bool isSecretRoom = false;
  bool needRate = false;
  std::unique_ptr<class LevelHelper> levelHelper_;
  int _currentVideoIndex = 0;
  GameTransitionState _currentTransitionState = GameTransitionState::OnLevel;
  engine::Ref<engine::Component> inGameMenuController;
};

}  // namespace keyhole
