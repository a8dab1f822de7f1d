// SoundHandler: one clip player on its own node, built on the engine's AudioPlayer.
//
// A handler counts the time a non-looping clip has played, frame by frame, and completes when it
// reaches the clip's length (or when stopped): it then raises PlayCompleted, which is how the
// audio manager returns effect players to its pool. While playing its node is named
// "[Play] <name>", while paused "[Pause] <name>". A handler with nothing to count (stopped,
// paused or looping) leaves the frame's Updates until the next Play or SetParameters.
#pragma once

#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"

namespace keyhole {

struct AudioParameters {
  std::shared_ptr<const engine::AudioClip> clip;
  float volume = 1.0f;
  bool loop = false;
};

class SoundHandler final : public engine::Component {
 public:
  KEYHOLE_REFLECTED(SoundHandler);

  // Adds the node's audio player and remembers the node's name.
  void Awake() override;
  // Counts the time of a playing, non-looping clip.
  void Update() override;

  void SetParameters(const AudioParameters& parameters);
  void Play();
  // Silences the player at once; Resume (like Play) starts the clip again.
  void Pause();
  void Resume() { Play(); }
  // Stops the player and completes.
  void Stop();

  bool IsPlaying() const { return isAudioPlaying; }
  bool IsLooping() const;
  float ClipLength() const { return clipLength; }
  engine::AudioPlayer* Audio() const { return audio.get(); }

  // Raised with the handler when its clip has played out or it was stopped.
  engine::Event<SoundHandler*> PlayCompleted;

  const char* TypeName() const override { return "SoundHandler"; }

 private:
  void Complete();

  engine::Ref<engine::AudioPlayer> audio;
  float clipLength = 0.0f;
  float timeCounter = 0.0f;
  bool isAudioPlaying = false;
  std::string _name;
};

}  // namespace keyhole
