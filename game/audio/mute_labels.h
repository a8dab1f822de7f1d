// The captions of the music and sound-effect switches in the options menus.
//
// AudioOptionsMenu is the part of an options menu that the captions follow: two events raised
// after the menu flipped the music or the sound-effects switch. The main menu's
// OptionsMenuController and the in-level GameplayOptionsMenuController derive from it.
//
// Each caption sits on the node of a Label, follows the menu named by optMenuController, and
// shows the localised "music_on"/"music_off" or "sound_fx_on"/"sound_fx_off" for the audio
// manager's current switch: once on its first frame, then after every change event.
#pragma once

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"

namespace keyhole {

class AudioOptionsMenu : public engine::Component {
 public:
  KEYHOLE_REFLECTED(AudioOptionsMenu);
  engine::Event<> eventOnMusicChange;
  engine::Event<> eventOnSoundChange;
  const char* TypeName() const override { return "AudioOptionsMenu"; }
};

// The shared behaviour of the four captions.
class MuteLabelController : public engine::Component {
 public:
  enum class Switch { Music, Sound };

  void Start() override;
  void OnDestroy() override;
  // Sets the label's text from the audio manager's switch.
  void Refresh();

  engine::Ref<AudioOptionsMenu> optMenuController;

 protected:
  explicit MuteLabelController(Switch followed) : followed_(followed) {}

 private:
  engine::Event<>* FollowedEvent() const;

  Switch followed_;
  engine::Ref<AudioOptionsMenu> subscribedMenu_;
  engine::EventToken token_ = 0;
};

class OptionsMenuMusicLabelController final : public MuteLabelController {
 public:
  KEYHOLE_REFLECTED(OptionsMenuMusicLabelController);
  OptionsMenuMusicLabelController() : MuteLabelController(Switch::Music) {}
  const char* TypeName() const override { return "OptionsMenuMusicLabelController"; }
};

class OptionsMenuSoundLabelController final : public MuteLabelController {
 public:
  KEYHOLE_REFLECTED(OptionsMenuSoundLabelController);
  OptionsMenuSoundLabelController() : MuteLabelController(Switch::Sound) {}
  const char* TypeName() const override { return "OptionsMenuSoundLabelController"; }
};

class GameplayMusicLabelController final : public MuteLabelController {
 public:
  KEYHOLE_REFLECTED(GameplayMusicLabelController);
  GameplayMusicLabelController() : MuteLabelController(Switch::Music) {}
  const char* TypeName() const override { return "GameplayMusicLabelController"; }
};

class GameplaySoundLabelController final : public MuteLabelController {
 public:
  KEYHOLE_REFLECTED(GameplaySoundLabelController);
  GameplaySoundLabelController() : MuteLabelController(Switch::Sound) {}
  const char* TypeName() const override { return "GameplaySoundLabelController"; }
};

}  // namespace keyhole
