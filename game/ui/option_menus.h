// The two options menus: OptionsMenuController of the start menu's "OptionsMenu" scene, and
// GameplayOptionsMenuController, the options of a level (the "GameplayOptionsMenu" panel of the
// level's menu host, or a scene of that name outside a level).
//
// Both flip the audio manager's mute switches and raise the change events of AudioOptionsMenu
// that the mute captions follow. Their buttons are bound in content to the click operations
// below; Back also answers the back key while the menu is shown.
//
// Where the tap is played matters for the sound switch: it is flipped before the tap, so
// switching effects off is silent and switching them on is heard. The start menu's music
// switch taps first; the level's taps after the flip.
#pragma once

#include "engine/content/reflected.h"
#include "game/audio/mute_labels.h"
#include "game/ui/menus.h"

namespace keyhole {

class GameplayOptionsMenuController final : public AudioOptionsMenu {
 public:
  static constexpr const char* kTypeName = "GameplayOptionsMenuController";

  void OnEnable() override;
  void OnDisable() override;

  // Tap; in a level the menu closes back to the game, outside the actual level's scene loads.
  void OnButtonBackClick();
  // Tap; each stores "GameplayOptionsMenu" as its menu's return target and switches to it.
  void OnMoreGamesButtonClick();
  void OnHowToPlayButtonClick();
  void OnWalkthroughsButtonClick();
  // Flip the switch, raise its event, then tap.
  void OnSoundButtonClick();
  void OnMusicButtonClick();
  // Tap, then flip the hotspot reveal's switch (game/core/hotspots.h).
  void OnHotspotsButtonClick();
  // Tap; "StartMenu" or "SelectLevelMenu" loads (also from a level).
  void OnMenuButtonClick();
  void OnSelectLevelButtonClick();

  const char* TypeName() const override { return kTypeName; }

 private:
  KEYHOLE_REFLECTED(GameplayOptionsMenuController);
  MenuBackKey back_;
};

// The caption of the hotspot switch's button: its Label shows "hotspots_on" or "hotspots_off"
// as the switch stands, followed every frame.
class HotspotsLabelController final : public engine::Component {
 public:
  static constexpr const char* kTypeName = "HotspotsLabelController";
  void Start() override { Refresh(); }
  void Update() override;
  const char* TypeName() const override { return kTypeName; }

 private:
  KEYHOLE_REFLECTED(HotspotsLabelController);
  void Refresh();
  bool shown_ = false;
};

class OptionsMenuController final : public AudioOptionsMenu {
 public:
  static constexpr const char* kTypeName = "OptionsMenuController";

  void OnEnable() override;
  void OnDisable() override;
  // Resumed while the menu is shown: the game is in the main menu again.
  void OnApplicationPause(bool paused) override;

  // Tap; "StartMenu" loads.
  void OnButtonBackClick();
  // Tap; each stores "OptionsMenu" as its menu's return target and loads that menu's scene.
  void OnMoreGamesButtonClick();
  void OnHowToPlayButtonClick();
  void OnRateButtonClick();
  void OnWalkthroughsButtonClick();
  // Tap, flip the music switch, raise its event.
  void OnMuteMusicButtonClick();
  // Flip the effects switch, raise its event, then tap.
  void OnMuteSFXButtonClick();

  const char* TypeName() const override { return kTypeName; }

 private:
  KEYHOLE_REFLECTED(OptionsMenuController);
  MenuBackKey back_;
};

}  // namespace keyhole
