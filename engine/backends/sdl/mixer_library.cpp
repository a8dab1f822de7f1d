#include "engine/backends/sdl/mixer_library.h"

#include <dlfcn.h>

namespace keyhole::engine {
namespace {

MixerLibrary OpenMixer() {
  MixerLibrary mixer;
  void* handle = ::dlopen(KEYHOLE_MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    mixer.error = std::string("SDL_mixer cannot be loaded: ") + (why ? why : KEYHOLE_MIXER_LIBRARY);
    return mixer;
  }
  auto find = [&]<class F>(F& function, const char* name) {
    function = reinterpret_cast<F>(::dlsym(handle, name));
    if (!function && mixer.error.empty()) mixer.error = std::string("SDL_mixer lacks ") + name;
  };
  find(mixer.openAudio, "Mix_OpenAudio");
  find(mixer.closeAudio, "Mix_CloseAudio");
  find(mixer.querySpec, "Mix_QuerySpec");
  find(mixer.allocateChannels, "Mix_AllocateChannels");
  find(mixer.loadWav, "Mix_LoadWAV");
  find(mixer.freeChunk, "Mix_FreeChunk");
  find(mixer.playChannel, "Mix_PlayChannel");
  find(mixer.haltChannel, "Mix_HaltChannel");
  find(mixer.volume, "Mix_Volume");
  find(mixer.playing, "Mix_Playing");
  return mixer;
}

}  // namespace

const MixerLibrary& Mixer() {
  // The library's own process-wide state, no state of ours (as with libcurl and the font library).
  static const MixerLibrary mixer = OpenMixer();
  return mixer;
}

}  // namespace keyhole::engine
