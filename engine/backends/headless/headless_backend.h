// The headless backend: no window, a fixed time step, silent audio that keeps time, and frames
// drawn on a software canvas, which screenshots and tests read.
#pragma once

#include <map>
#include <memory>

#include "engine/backend.h"

namespace keyhole::engine {

// Silent audio that plays each voice for its clip's length in frame time.
class HeadlessAudio final : public AudioDevice {
 public:
  std::shared_ptr<const AudioClip> LoadClip(const std::string& name,
                                            const std::filesystem::path& file) override;
  VoiceId Play(const AudioClip& clip, bool loop, float volume) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  double Elapsed(VoiceId voice) const override;
  void Advance(double seconds) override;
  int playingCount() const override { return static_cast<int>(voices_.size() + loops_.size()); }
  // A voice of `length` seconds under an identity the caller chose (one it has not given yet).
  void Start(VoiceId id, double length, bool loop, float volume);

 private:
  struct Voice {
    double length;
    float volume;
    double elapsed;
  };
  struct Loop {
    float volume;
    double start;  // the clock when it began
  };
  std::map<VoiceId, Voice> voices_;  // once through, walked every frame until they end
  std::map<VoiceId, Loop> loops_;    // never end
  double clock_ = 0.0;               // seconds advanced since the device began
  VoiceId lastVoice_ = 0;
};

std::unique_ptr<Backend> CreateHeadlessBackend(const BackendConfig& config);

}  // namespace keyhole::engine
