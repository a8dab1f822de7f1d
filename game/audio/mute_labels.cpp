/*
 * Keeps a label's text in step with one of the audio manager's mute flags. Start subscribes
 * Refresh to the menu's event and OnDestroy ends that subscription. The events carry no value, so
 * Refresh reads the flag from the manager, which must already be changed when the menu raises the
 * event.
 */
#include "game/audio/mute_labels.h"

#include "engine/content/reflect.h"
#include "engine/node.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_manager.h"
#include "toolkit/label.h"
#include "toolkit/localization.h"

namespace keyhole {

// A menu base: registered so that captions can name it, never created from content itself.
KEYHOLE_COMPONENT(AudioOptionsMenu).Abstract();

// The field belongs to the shared base class but is registered on each concrete caption.
KEYHOLE_COMPONENT(OptionsMenuMusicLabelController)
    .Field("optMenuController", &OptionsMenuMusicLabelController::optMenuController);
KEYHOLE_COMPONENT(OptionsMenuSoundLabelController)
    .Field("optMenuController", &OptionsMenuSoundLabelController::optMenuController);
KEYHOLE_COMPONENT(GameplayMusicLabelController)
    .Field("optMenuController", &GameplayMusicLabelController::optMenuController);
KEYHOLE_COMPONENT(GameplaySoundLabelController)
    .Field("optMenuController", &GameplaySoundLabelController::optMenuController);

// Start and OnDestroy both choose the event here, so they agree on it. Null when there is no menu
// or it is already gone.
engine::Event<>* MuteLabelController::FollowedEvent() const {
  AudioOptionsMenu* menu = subscribedMenu_.get();
  if (!menu) return nullptr;
  return followed_ == Switch::Music ? &menu->eventOnMusicChange : &menu->eventOnSoundChange;
}

void MuteLabelController::Start() {
  // A copy is kept so that OnDestroy unsubscribes from the same menu even if optMenuController is
  // changed later.
  subscribedMenu_ = optMenuController;
  if (engine::Event<>* event = FollowedEvent()) token_ = event->Subscribe([this] { Refresh(); });
  Refresh();
}

void MuteLabelController::OnDestroy() {
  if (engine::Event<>* event = FollowedEvent()) event->Unsubscribe(token_);
  token_ = 0;
}

void MuteLabelController::Refresh() {
  auto* label = node().GetComponent<toolkit::Label>();
  GameManager* game = GameManager::Instance();
  if (!label || !game) return;
  class AudioManager& audio = game->AudioManager();
  const bool off = followed_ == Switch::Music ? audio.MuteMusic() : audio.MuteSFX();
  // For example, a Sound caption with effects muted takes "sound_fx_off".
  const char* key = followed_ == Switch::Music ? (off ? "music_off" : "music_on")
                                               : (off ? "sound_fx_off" : "sound_fx_on");
  label->text = toolkit::Localization::Current().Get(key);
}

}  // namespace keyhole
