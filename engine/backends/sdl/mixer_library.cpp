#include "engine/backends/sdl/mixer_library.h"

#include "engine/shared_library.h"

namespace keyhole::engine {
namespace {

MixerLibrary OpenMixer() {
  MixerLibrary mixer;
  LibraryOpener library(KEYHOLE_MIXER_LIBRARY, "SDL_mixer", mixer.error);
  if (!library.opened()) return mixer;
  library.Find(mixer.openAudio, "Mix_OpenAudio");
  library.Find(mixer.closeAudio, "Mix_CloseAudio");
  library.Find(mixer.querySpec, "Mix_QuerySpec");
  library.Find(mixer.allocateChannels, "Mix_AllocateChannels");
  library.Find(mixer.loadWav, "Mix_LoadWAV");
  library.Find(mixer.freeChunk, "Mix_FreeChunk");
  library.Find(mixer.playChannel, "Mix_PlayChannel");
  library.Find(mixer.haltChannel, "Mix_HaltChannel");
  library.Find(mixer.volume, "Mix_Volume");
  library.Find(mixer.playing, "Mix_Playing");
  return mixer;
}

}  // namespace

const MixerLibrary& Mixer() {
  // The library's own process-wide state, no state of ours (as with libcurl and the font library).
  static const MixerLibrary mixer = OpenMixer();
  return mixer;
}

}  // namespace keyhole::engine
