/*
 * Plays a component's clip through the backend's audio device, and measures and checks sound
 * files. The player keeps only the voice number the device returned and passes later volume, mute,
 * stop and time requests on under it. Zero means no voice: volume and mute are then just stored,
 * and the next Play applies them.
 */
#include "engine/audio.h"

#include <SDL.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/resources.h"

namespace keyhole::engine {

double WavLengthSeconds(const std::filesystem::path& file) {
  SDL_AudioSpec format;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &format, &buffer, &length)) return -1.0;
  SDL_FreeWAV(buffer);
  // For 16-bit stereo this is 16 / 8 * 2 = 4 bytes, so 176400 bytes at 44100 Hz last 1 second.
  int bytesPerFrame = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
  if (bytesPerFrame <= 0 || format.freq <= 0) return -1.0;
  return static_cast<double>(length) / bytesPerFrame / format.freq;
}

bool CheckSoundFile(const std::filesystem::path& file, std::string& why) {
  std::error_code error;
  uintmax_t size = std::filesystem::file_size(file, error);
  if (error) {
    why = error.message();
    return false;
  }
  // Checked before reading, so an oversized file is refused without being loaded.
  if (size > kMaxSoundBytes) {
    why = std::to_string(size) + " bytes, over the limit of " + std::to_string(kMaxSoundBytes);
    return false;
  }
  std::optional<std::string> read = ReadFileBounded(file, kMaxSoundBytes);
  if (!read) {
    why = "cannot be read";
    return false;
  }
  const std::string& bytes = *read;
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  if (extension == ".ogg") {
    if (bytes.starts_with("OggS")) return true;
    why = "not an Ogg stream";
    return false;
  }
  // The size limit keeps the cast to int in range. The 1 below makes SDL close the stream even
  // when decoding fails.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_AudioSpec format;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &format, &buffer, &length)) {
    why = std::string("not a WAV file that decodes: ") + SDL_GetError();
    return false;
  }
  SDL_FreeWAV(buffer);
  return true;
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
  // Once voice_ is overwritten, the old voice could no longer be stopped.
  if (voice_) audio.Stop(voice_);
  voice_ = audio.Play(*clip, loop, EffectiveVolume());
}

void AudioPlayer::Stop() {
  if (!voice_) return;
  // With no engine left there is no device to tell, but the number is still dropped.
  if (Engine* engine = Engine::TryGet()) engine->backend().audio().Stop(voice_);
  voice_ = 0;
}

// A clip that ran out leaves voice_ set, so the device must be asked.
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

// After OnDisable has stopped the voice, this finds voice_ at 0 and returns.
void AudioPlayer::OnDestroy() {
  Stop();
}

}  // namespace keyhole::engine
