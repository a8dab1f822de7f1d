/*
 * Runs the engine without a window or sound hardware. Injected input waits in a queue until the
 * next poll, frames are drawn on a canvas in memory, and time moves by the configured step,
 * whatever the real clock says. Audio is bookkeeping: voices that play once count up their own
 * time, while looping ones remember the clock at their start, so Advance must be called each frame
 * for either to progress.
 */
#include "engine/backends/headless/headless_backend.h"

#include "engine/log.h"

namespace keyhole::engine {

// The clip carries a length and no samples, which is all this device needs. A file that does not
// load as WAV gives null.
std::shared_ptr<const AudioClip> HeadlessAudio::LoadClip(const std::string& name,
                                                         const std::filesystem::path& file) {
  double length = WavLengthSeconds(file);
  if (length < 0) return nullptr;
  return std::make_shared<AudioClip>(name, length);
}

VoiceId HeadlessAudio::Play(const AudioClip& clip, bool loop, float volume) {
  // Incremented first, so numbers start at 1 and 0 stays free to mean no voice.
  VoiceId id = ++lastVoice_;
  Start(id, clip.length(), loop, volume);
  return id;
}

void HeadlessAudio::Start(VoiceId id, double length, bool loop, float volume) {
  if (loop) {
    loops_[id] = {volume, clock_};
  } else {
    voices_[id] = {length, volume, 0.0};
  }
}

void HeadlessAudio::Stop(VoiceId voice) {
  // A voice sits in one map only, so loops_ is searched just when voices_ had no match; an unknown
  // number changes nothing.
  if (voices_.erase(voice) == 0) loops_.erase(voice);
}

void HeadlessAudio::SetVolume(VoiceId voice, float volume) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
  if (auto it = loops_.find(voice); it != loops_.end()) it->second.volume = volume;
}

bool HeadlessAudio::IsPlaying(VoiceId voice) const {
  return voices_.count(voice) > 0 || loops_.count(voice) > 0;
}

// A loop's time is not wrapped to the clip's length: started at clock 10 and read at 12.5, it
// gives 2.5. A voice that ended or was stopped reads 0.
double HeadlessAudio::Elapsed(VoiceId voice) const {
  if (auto it = voices_.find(voice); it != voices_.end()) return it->second.elapsed;
  auto it = loops_.find(voice);
  return it == loops_.end() ? 0.0 : clock_ - it->second.start;
}

void HeadlessAudio::Advance(double seconds) {
  // A looping voice never ends: it only needs the clock, so an idle game with its music playing
  // walks no voice at all.
  clock_ += seconds;
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& voice = it->second;
    voice.elapsed += seconds;
    // With steps of 0.25, a voice of length 0.5 survives the first call and is removed in the
    // second.
    if (voice.elapsed >= voice.length) {
      // erase returns the next voice, so the iterator moves on only in the other branch.
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(const BackendConfig& config) : config_(config) {
    canvas_.Resize(config.width, config.height);
  }

  const char* name() const override { return "headless"; }
  void PollEvents(std::vector<InputEvent>& events, bool& quit) override {
    events.insert(events.end(), queued_.begin(), queued_.end());
    // Cleared so that each event is delivered once.
    queued_.clear();
    quit = false;
  }
  double NextFrameStep() override { return config_.fixedStep; }
  void Present(const DrawList& frame) override { canvas_.Draw(frame); }
  bool ReadPixels(Image& out) override {
    out = canvas_.image();
    return !out.empty();
  }
  const Canvas* canvas() const override { return &canvas_; }
  AudioDevice& audio() override { return audio_; }
  bool OpenURL(const std::string& url) override {
    log::Info("Open URL: {}", url);
    return true;
  }
  int width() const override { return config_.width; }
  int height() const override { return config_.height; }
  void Inject(const InputEvent& event) override { queued_.push_back(event); }

 private:
  BackendConfig config_;
  Canvas canvas_;
  HeadlessAudio audio_;
  std::vector<InputEvent> queued_;
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend(const BackendConfig& config) {
  return std::make_unique<HeadlessBackend>(config);
}

}  // namespace keyhole::engine
