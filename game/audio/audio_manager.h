// AudioManager: the background track and the pooled sound effects, with the two mute switches
// of UserPrefs. Owned by GameManager; reach it as GameManager::Instance()->AudioManager().
//
//   audio.PlaySound("Tap the screen");          // once, on a free effect player
//   audio.SetBackgroundSound("loop1", true);    // looping on the background player
//   audio.SetMuteSFX(true);                     // saved in UserPrefs; stops playing effects
//
// All clips of Resources/Sounds are loaded once, by file base name. The player nodes live under
// "SoundObjectsPool", which survives scene loads: "BackgroundSound" and the effect players
// ("SoundHandler", four made up front). An effect takes the most recently freed player, or a
// new one when all are busy, so the pool grows with the most effects ever playing at once and
// never shrinks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/event.h"
#include "engine/object.h"
#include "game/audio/sound_handler.h"
#include "game/core/game_start.h"

namespace keyhole {

class AudioManager final : public GameService {
 public:
  static constexpr int kPreparedPlayers = 4;
  static constexpr const char* kSoundFolder = "Sounds";

  // Loads the clips and builds the player nodes in the running engine.
  AudioManager();
  // Ends the player nodes with the manager.
  ~AudioManager() override;
  AudioManager(const AudioManager&) = delete;
  AudioManager& operator=(const AudioManager&) = delete;

  // Plays a clip once as an effect; nothing when effects are muted or no clip has that name.
  void PlaySound(const std::string& soundName);
  // Sets the background clip (looping) and starts it when `play`; nothing when music is muted
  // or no clip has that name.
  void SetBackgroundSound(const std::string& soundName, bool play);

  bool MuteMusic() const { return _muteMusic; }
  // A change is saved in UserPrefs and pauses or restarts the background track.
  void SetMuteMusic(bool mute);
  bool MuteSFX() const { return _muteSFX; }
  // A change is saved in UserPrefs; muting stops every playing effect.
  void SetMuteSFX(bool mute);

  // Inspection (tests, tools).
  size_t FreePlayerCount() const { return _soundObjectsPool.size(); }
  size_t ActivePlayerCount() const { return _activeSoundObjectsPool.size(); }
  SoundHandler* BackgroundPlayer() const { return _backgroundSound.get(); }
  engine::Node* PoolNode() const { return _soundObjectsPoolGO.get(); }
  std::shared_ptr<const engine::AudioClip> Clip(const std::string& name) const;
  std::vector<std::string> ClipNames() const;

 private:
  void LoadClips();
  SoundHandler* CreateEffectPlayer();
  SoundHandler* TakeFreePlayer();
  void OnEffectCompleted(SoundHandler* handler);

  struct Subscription {
    engine::Ref<SoundHandler> handler;
    engine::EventToken token;
  };

  engine::Ref<engine::Node> _soundObjectsPoolGO;
  engine::Ref<SoundHandler> _backgroundSound;
  bool _muteMusic = false;
  bool _muteSFX = false;
  std::vector<engine::Ref<SoundHandler>> _soundObjectsPool;
  std::vector<engine::Ref<SoundHandler>> _activeSoundObjectsPool;
  std::map<std::string, std::shared_ptr<const engine::AudioClip>> _audioClips;
  std::vector<Subscription> subscriptions_;
};

}  // namespace keyhole
