// The actions on animations (the engine's clip player on an object's node) and particles (its
// particle sources).
//
// PlayAnimationAction gives its object a clip player when it has none and plays the clip;
// without a clip it logs and does nothing. The stop and pause-resume forms act only on objects
// that have a player. ShowParticle and HideParticle return false at the first target without a
// particle source (a group walk stops there). StartParticleAction instantiates the shipped
// template "Particles/<name>" next to its object; false when the object is missing, a log line
// (and true) when the template is.
#pragma once

#include <string>

#include "engine/animation.h"
#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/logic/actions/minigame_actions.h"
#include "game/logic/actions/object_actions.h"
#include "game/logic/gameplay_action.h"

namespace keyhole {

class PlayAnimationAction final : public GameplayAction {
 public:
  engine::Ref<GameplayObject> ActionObject;
  engine::Ref<engine::MotionClip> AnimationClip;
  bool AnimationNotifyEveryFrame = false;
  bool AnimationNotifyOnBeginFrame = false;
  bool AnimationNotifyOnEndFrame = true;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(PlayAnimationAction);
};

class StopAnimationAction final : public GameplayAction {
 public:
  engine::Ref<GameplayObject> ActionObject;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(StopAnimationAction);
};

// Playing states pause, paused states resume.
class PauseResumeAnimationAction final : public GameplayAction {
 public:
  engine::Ref<GameplayObject> ActionObject;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(PauseResumeAnimationAction);
};

class StopAnimationInMinigameAction final : public MinigameWideAction {
  void Apply(GameplayObject& piece) override;
  KEYHOLE_REFLECTED(StopAnimationInMinigameAction);
};

class PauseResumeAnimationInMinigameAction final : public MinigameWideAction {
  void Apply(GameplayObject& piece) override;
  KEYHOLE_REFLECTED(PauseResumeAnimationInMinigameAction);
};

class ShowParticle final : public GameplayObjectGroupAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ShowParticle);
};

class HideParticle final : public GameplayObjectGroupAction {
 public:
  bool HideImmediatly = false;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(HideParticle);
};

class StartParticleAction final : public GameplayAction {
 public:
  std::string particleName;
  engine::Ref<InteractiveObject> actionObject;
  bool moveWithActionObject = true;
  bool removeWhenDisable = true;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(StartParticleAction);
};

}  // namespace keyhole
