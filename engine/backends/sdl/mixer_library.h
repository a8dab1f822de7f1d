// SDL_mixer, opened when the sdl backend's audio first needs it rather than linked: with the
// decoders and synthesisers it brings (fluidsynth, glib, the Ogg and Opus libraries, about
// fifteen in all) it was the largest part of what the program loaded and relocated before its
// first frame. Opened once per process and never closed; `error` says why it is not there.
#pragma once

#include <SDL_mixer.h>

#include <string>

namespace keyhole::engine {

struct MixerLibrary {
  std::string error;
  decltype(&Mix_OpenAudio) openAudio = nullptr;
  decltype(&Mix_CloseAudio) closeAudio = nullptr;
  decltype(&Mix_QuerySpec) querySpec = nullptr;
  decltype(&Mix_AllocateChannels) allocateChannels = nullptr;
  decltype(&Mix_LoadWAV) loadWav = nullptr;
  decltype(&Mix_FreeChunk) freeChunk = nullptr;
  decltype(&Mix_PlayChannel) playChannel = nullptr;
  decltype(&Mix_HaltChannel) haltChannel = nullptr;
  decltype(&Mix_Volume) volume = nullptr;
  decltype(&Mix_Playing) playing = nullptr;

  bool loaded() const { return error.empty(); }
};

// The library, opened on the first call (the dynamic loader's work happens then).
const MixerLibrary& Mixer();

}  // namespace keyhole::engine
