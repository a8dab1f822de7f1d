#include "game/audio/sound_handler.h"

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace keyhole {

KEYHOLE_COMPONENT(SoundHandler);

void SoundHandler::Awake() {
  engine::AudioPlayer* source = node().GetComponent<engine::AudioPlayer>();
  audio = source ? source : node().AddComponent<engine::AudioPlayer>();
  _name = node().name();
}

bool SoundHandler::IsLooping() const {
  engine::AudioPlayer* source = audio.get();
  return source && source->loop;
}

void SoundHandler::SetParameters(const AudioParameters& parameters) {
  engine::AudioPlayer* source = audio.get();
  if (!source) return;
  source->clip = parameters.clip;
  clipLength = parameters.clip ? static_cast<float>(parameters.clip->length()) : 0.0f;
  source->SetVolume(parameters.volume);
  source->loop = parameters.loop;
  if (isAudioPlaying) SetIdle(false);  // a clip that stopped looping is counted from now on
}

void SoundHandler::Play() {
  engine::AudioPlayer* source = audio.get();
  if (!source || IsDestroyRequested()) return;
  isAudioPlaying = true;
  SetIdle(false);
  source->Play();
  node().SetName("[Play] " + _name);
}

void SoundHandler::Pause() {
  engine::AudioPlayer* source = audio.get();
  if (!source || IsDestroyRequested()) return;
  isAudioPlaying = false;
  source->Stop();
  node().SetName("[Pause] " + _name);
}

void SoundHandler::Stop() {
  engine::AudioPlayer* source = audio.get();
  if (!source || IsDestroyRequested()) return;
  // Completes even when nothing was playing, so listeners must cope with a repeated event.
  source->Stop();
  Complete();
}

void SoundHandler::Update() {
  if (!isAudioPlaying || IsLooping()) {
    SetIdle(true);  // nothing to count until the next Play or SetParameters
    return;
  }
  // Audio plays in real time, so the count follows unscaled frame time: a slowed or frozen game
  // clock must not keep a finished effect player out of the pool.
  timeCounter += engine::time().unscaledDeltaTime();
  if (timeCounter >= clipLength) Complete();
}

void SoundHandler::Complete() {
  isAudioPlaying = false;
  timeCounter = 0.0f;
  node().SetName(_name);
  // Raised last, so a listener that plays the handler again does not have its new state reset.
  PlayCompleted.Raise(this);
}

}  // namespace keyhole
