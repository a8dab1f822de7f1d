/*
 * Plays one clip per component through the backend's audio device and measures WAV files. The
 * player keeps only a voice id, where 0 means none, and asks the device for the state and time of
 * that voice. Volume and mute are stored even without a voice and take effect at the next Play.
 */
#include "engine/audio.h"

#include <SDL.h>

#include "engine/engine.h"

namespace keyhole::engine {

double WavLengthSeconds(const std::filesystem::path& file) {
  SDL_AudioSpec format;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &format, &buffer, &length)) return -1.0;
  SDL_FreeWAV(buffer);
  // A frame is one sample for each channel: 16-bit stereo has 4 bytes, so 176400 bytes at 44100 Hz
  // last 1 second.
  int bytesPerFrame = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
  if (bytesPerFrame <= 0 || format.freq <= 0) return -1.0;
  return static_cast<double>(length) / bytesPerFrame / format.freq;
}

void AudioPlayer::SetVolume(float volume) {
  volume_ = volume < 0 ? 0 : (volume > 1 ? 1 : volume);
  if (voice_) Engine::Get().backend().audio().SetVolume(voice_, EffectiveVolume());
}

void AudioPlayer::SetMute(bool mute) {
  mute_ = mute;
  if (voice_) Engine::Get().backend().audio().SetVolume(voice_, EffectiveVolume());
}

void AudioPlayer::Play() {
  if (!clip) return;
  AudioDevice& audio = Engine::Get().backend().audio();
  // Without this the old voice would play on with its id lost.
  if (voice_) audio.Stop(voice_);
  voice_ = audio.Play(*clip, loop, EffectiveVolume());
}

void AudioPlayer::Stop() {
  if (!voice_) return;
  // TryGet lets a component be stopped when there is no engine; the id is cleared either way, so a
  // second Stop returns early.
  if (Engine* engine = Engine::TryGet()) engine->backend().audio().Stop(voice_);
  voice_ = 0;
}

bool AudioPlayer::isPlaying() const {
  return voice_ != 0 && Engine::Get().backend().audio().IsPlaying(voice_);
}

double AudioPlayer::time() const {
  return voice_ ? Engine::Get().backend().audio().Elapsed(voice_) : 0.0;
}

void AudioPlayer::Awake() {
  if (autoPlay) Play();
}

void AudioPlayer::OnDisable() {
  Stop();
}

void AudioPlayer::OnDestroy() {
  Stop();
}

}  // namespace keyhole::engine
