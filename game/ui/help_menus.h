// Help for a stuck player: the help menu (the video of the level being played), the how-to-play
// page, the walkthroughs carousel (a video per reachable level, and the bonus level's) and the
// watch-video menu, which opens the chosen video's link with the system and returns at once.
// Nothing plays inside the game.
//
// Each works as a scene outside a level and as a panel of the level's InGameMenuController
// inside one (menus.h). Opening a video needs the internet; the rewarded-video gate runs first,
// and whether to switch a panel or load a scene is decided before it.
//
// The video codes come from WalkthroughLinks (a settings file the player can edit), indexed by
// full level index, the bonus level's at index = level count. A code is appended to
// GameConstants::kYouTubePrefix only when it is 1 to 64 letters, digits, '_' or '-'; an index
// outside the list or a code of anything else logs and opens nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/node.h"
#include "engine/object.h"
#include "game/ui/alert.h"
#include "game/ui/carousel.h"
#include "game/ui/menus.h"
#include "game/ui/scroll_item.h"

namespace keyhole {

// Whether a walkthrough video code may be put into a link: [A-Za-z0-9_-]{1,64}.
bool IsValidVideoCode(std::string_view code);

class HelpMenuController final : public engine::Component {
 public:
  // The box that reports a missing connection; optional.
  engine::Ref<AlertUIController> alert;

  void OnEnable() override;
  void OnDisable() override;

  // Back to the game: the host closes the menu in a level; outside, the actual level loads.
  void OnLaterButtonClick();
  // The connection check, then StartWatchVideo or NotInternet (no tap sound yet).
  void OnWatchButtonClick();
  // The actual level's video, through the ad gate.
  void StartWatchVideo();
  void NotInternet();

  KEYHOLE_REFLECTED(HelpMenuController);
  const char* TypeName() const override { return "HelpMenuController"; }

 private:
  MenuBackKey back_;
};

class HowToPlayMenuController final : public engine::Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  // Back to the menu stored under transition_HowToPlay.
  void OnBackButtonClick();

  KEYHOLE_REFLECTED(HowToPlayMenuController);
  const char* TypeName() const override { return "HowToPlayMenuController"; }

 private:
  MenuBackKey back_;
};

class WalkthroughsMenuController final : public engine::Component {
 public:
  engine::Ref<WalkthroughsPrefabsController> walkUIController;
  engine::Ref<engine::Node> leftButton;
  engine::Ref<engine::Node> rightButton;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnBackButtonClick();
  void OnMoreGamesClick();
  void OnLeftButtonClick();
  void OnRightButtonClick();
  void OnFacebookButtonClick();
  void CheckButtons();

  KEYHOLE_REFLECTED(WalkthroughsMenuController);
  const char* TypeName() const override { return "WalkthroughsMenuController"; }

 private:
  MenuBackKey back_;
};

// The tap on a walkthrough tile: nothing for a closed or locked tile; otherwise the tile's
// video becomes the current one and, with a connection, the watch-video menu opens.
class WalkthroughsUIClickController final : public ScrollItemClick {
 public:
  engine::Ref<AlertUIController> alert;

  void OnClick();
  void IsInternetAction();
  void NotInternetAction();

  KEYHOLE_REFLECTED(WalkthroughsUIClickController);
  const char* TypeName() const override { return "WalkthroughsUIClickController"; }
};

enum class VideoProcessState : int32_t { videoDefault = 0 };

// Shown (a scene of its own, or the host's "WatchVideoMenu" panel): opens the link of the
// current video, then returns to the menu stored under transition_WatchVideo, in the same
// frame.
class WatchVideoController final : public engine::Component {
 public:
  VideoProcessState currentState = VideoProcessState::videoDefault;

  void OnEnable() override;
  void OnDisable() override;
  // Opens the current video's link when the index and its code are good; logs otherwise.
  // Returns whether a link was handed to the system.
  bool OpenCurrentVideo();
  void ReturnToLastMenu();

  KEYHOLE_REFLECTED(WatchVideoController);
  const char* TypeName() const override { return "WatchVideoController"; }

 private:
  // Whether the menu is really being shown: as the host's current panel in a level, or as its
  // own scene outside one (a panel left active in a level's file is not a request).
  bool ShownAsMenu() const;
  MenuBackKey back_;
};

}  // namespace keyhole
