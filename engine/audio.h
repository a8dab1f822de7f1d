// Audio clips, the audio device of a backend, and the per-node AudioPlayer player.
//
// The sdl device plays through SDL_mixer. The headless device is silent but keeps time: a voice
// plays for the clip's length in frame time (looping voices until stopped), so isPlaying reads
// the same in both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/content/reflected.h"

namespace keyhole::engine {

class AudioClip {
 public:
  AudioClip(std::string name, double lengthSeconds, std::shared_ptr<void> native = {})
      : name_(std::move(name)), length_(lengthSeconds), native_(std::move(native)) {}
  const std::string& name() const { return name_; }
  double length() const { return length_; }
  void* native() const { return native_.get(); }
  // The backend's samples, shared: for a voice that starts later than it was asked for.
  const std::shared_ptr<void>& nativeHandle() const { return native_; }

 private:
  std::string name_;
  double length_;
  std::shared_ptr<void> native_;
};

using VoiceId = int64_t;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual std::shared_ptr<const AudioClip> LoadClip(const std::string& name,
                                                    const std::filesystem::path& file) = 0;
  // 0 when the clip could not be started.
  virtual VoiceId Play(const AudioClip& clip, bool loop, float volume) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  // Seconds played of a voice.
  virtual double Elapsed(VoiceId voice) const = 0;
  // Advances voice clocks by a frame step (the headless device ends voices here).
  virtual void Advance(double seconds) = 0;
  virtual int playingCount() const = 0;
};

class AudioPlayer final : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  bool loop = false;
  bool autoPlay = false;

  float volume() const { return volume_; }
  void SetVolume(float volume);
  bool mute() const { return mute_; }
  void SetMute(bool mute);

  void Play();
  void Stop();
  bool isPlaying() const;
  double time() const;

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "AudioPlayer"; }

 private:
  KEYHOLE_REFLECTED(AudioPlayer);
  float EffectiveVolume() const { return mute_ ? 0.0f : volume_; }
  float volume_ = 1.0f;
  bool mute_ = false;
  VoiceId voice_ = 0;
};

// The largest sound file the game reads: a few minutes of CD-quality stereo.
inline constexpr size_t kMaxSoundBytes = 64u * 1024 * 1024;
// Whether a sound file is one the game can play: a WAV that decodes, or an Ogg stream (told by
// its signature); false with the reason otherwise.
bool CheckSoundFile(const std::filesystem::path& file, std::string& why);

// Length in seconds of a WAV file, read without an audio device; negative when unreadable.
double WavLengthSeconds(const std::filesystem::path& file);

}  // namespace keyhole::engine
