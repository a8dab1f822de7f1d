// Names the menus, the level flow and the audio exchange: scenes, panels, return-target flags,
// sound clips, object templates and node tags.
#pragma once

namespace keyhole {

struct GameConstants {
  // Scenes (and the in-level panels of the same name).
  static constexpr const char* SceneStartMenu = "StartMenu";  // also the default return target
  static constexpr const char* SceneSelectLevel = "SelectLevelMenu";
  static constexpr const char* SceneOptionsMenu = "OptionsMenu";
  static constexpr const char* SceneGameplayOptionsMenu = "GameplayOptionsMenu";
  static constexpr const char* SceneHowToPlayMenu = "HowToPlayMenu";
  static constexpr const char* SceneMoreGamesMenu = "MoreGamesMenu";
  static constexpr const char* SceneHelpMenu = "HelpMenu";
  static constexpr const char* SceneRateMenu = "RateMenu";
  static constexpr const char* SceneWalkthroughsMenu = "WalkthroughsMenu";
  static constexpr const char* SceneWatchVideoMenu = "WatchVideoMenu";
  static constexpr const char* SceneItemCollectionStatus = "ItemCollectionStatus";
  static constexpr const char* SceneSecretRoom = "SecretRoom";

  // In-level panels.
  static constexpr const char* PanelWinGameMenu = "WinGameMenu";
  static constexpr const char* PanelScarabsStatus = "ScarabsStatus";

  // Return targets and level-exit targets that are not scene names.
  static constexpr const char* SceneExitFlag = "[Exit scene]";            // close the panel
  static constexpr const char* SceneNextLevelFlag = "[Next Level]";       // the next level
  static constexpr const char* SceneCompleteGameFlag = "[Win all Game]";  // the game is won
  static constexpr const char* FlagRateMeInScene = "RateMeInScene";  // rate prompt over a level
  static constexpr const char* RateMeCloseAction = "CloseAndContinueGame";

  // Walkthrough video address = prefix + video code.
  static constexpr const char* kYouTubePrefix = "https://youtu.be/";

  // Sound clips.
  static constexpr const char* BackgroundSound = "loop1";
  static constexpr const char* TapSFX = "Tap the screen";

  // Object templates of the shipped resources.
  static constexpr const char* AlertPrefab = "Alerts/AlertPrefab";
  static constexpr const char* ItemSignPrefab = "GamePrefabs/ItemSignPrefab";
};

struct TagConstants {
  static constexpr const char* kMentorPanel = "MentorPanel";  // the mentor panel's node
};

}  // namespace keyhole
