/*
 * Runs the actions that start, stop and pause clips and particle effects on gameplay objects. The
 * single-object clip actions resolve their reference, check that the object is alive and then
 * drive its clip player; they return true even when there was nothing to act on. The minigame-wide
 * ones supply only the step for one piece, and the group ones hand a per-target step to ForEach.
 * Playing a clip sets up the player that the later stop and pause actions look for.
 */
#include "game/logic/actions/animation_actions.h"

#include "engine/content/loader.h"
#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/transform.h"
#include "game/minigames/particle_controller.h"
#include "game/scene/gameplay_object.h"

namespace keyhole {

KEYHOLE_ASSET(PlayAnimationAction)
    .Base<GameplayAction>()
    .Field("ActionObject", &PlayAnimationAction::ActionObject)
    .Required()
    .Field("AnimationClip", &PlayAnimationAction::AnimationClip)
    .Required()
    .Field("AnimationNotifyEveryFrame", &PlayAnimationAction::AnimationNotifyEveryFrame)
    .Field("AnimationNotifyOnBeginFrame", &PlayAnimationAction::AnimationNotifyOnBeginFrame)
    .Field("AnimationNotifyOnEndFrame", &PlayAnimationAction::AnimationNotifyOnEndFrame);
KEYHOLE_ASSET(StopAnimationAction)
    .Base<GameplayAction>()
    .Field("ActionObject", &StopAnimationAction::ActionObject)
    .Required();
KEYHOLE_ASSET(PauseResumeAnimationAction)
    .Base<GameplayAction>()
    .Field("ActionObject", &PauseResumeAnimationAction::ActionObject)
    .Required();
KEYHOLE_ASSET(StopAnimationInMinigameAction).Base<MinigameWideAction>();
KEYHOLE_ASSET(PauseResumeAnimationInMinigameAction).Base<MinigameWideAction>();
KEYHOLE_ASSET(ShowParticle).Base<GameplayObjectGroupAction>();
KEYHOLE_ASSET(HideParticle)
    .Base<GameplayObjectGroupAction>()
    .Field("HideImmediatly", &HideParticle::HideImmediatly);
// The "Particles/" prefix is the same one Invoke puts before the name, so the two must change
// together. An empty name would leave only the bare prefix, hence the extra check.
KEYHOLE_ASSET(StartParticleAction)
    .Base<GameplayAction>()
    .Field("particleName", &StartParticleAction::particleName)
    .Required()
    .Template("Particles/")
    .Field("actionObject", &StartParticleAction::actionObject)
    .Required()
    .Field("moveWithActionObject", &StartParticleAction::moveWithActionObject)
    .Field("removeWhenDisable", &StartParticleAction::removeWhenDisable)
    .Validate([](const StartParticleAction& action, std::vector<std::string>& problems) {
      if (action.particleName.empty()) problems.push_back("particleName: a template is needed");
    });

namespace {

// The object's own flag decides first: while it is false the result is null, even if the node
// carries a player. Callers must test for null.
engine::ClipPlayer* PlayerOf(GameplayObject& object) {
  return object.HasAnimationComponent() ? object.node().GetComponent<engine::ClipPlayer>()
                                        : nullptr;
}

// Flips each state by itself, so a mix is swapped rather than paused as a whole: on, off becomes
// off, on. A second call restores the first mix.
void InvertStates(engine::ClipPlayer& player) {
  for (engine::ClipPlayer::State& state : player.states())
    state.enabled = !state.enabled;
}

}  // namespace

bool PlayAnimationAction::Invoke() {
  GameplayObject* object = ActionObject.get();
  if (!IsAlive(object)) return true;
  engine::MotionClip* clip = AnimationClip.get();
  if (!clip) {
    engine::log::Warning("PlayAnimationAction {}: no clip to play on {}", GetName(),
                         object->ID().Name());
    return true;
  }
  engine::log::Info("ACTION! PlayAnimationAction: {} : {}", object->ID().Name(), clip->GetName());
  // Must come before the lookup below. PlayerOf reads the same flag, so stop and pause can find
  // this player afterwards.
  if (!object->HasAnimationComponent()) object->SetHasAnimationComponent(true);
  engine::ClipPlayer* player = object->node().GetComponent<engine::ClipPlayer>();
  if (!player) return true;
  player->defaultClip = clip;
  // The clip is added under the name that Play asks for below.
  player->AddClip(*clip, clip->GetName());
  // The object holds one set of notify flags, so these replace those of an earlier play action.
  // They are set before Play so that they already hold when the clip starts.
  object->AnimationNotifyEveryFrame = AnimationNotifyEveryFrame;
  object->AnimationNotifyOnBeginFrame = AnimationNotifyOnBeginFrame;
  object->AnimationNotifyOnEndFrame = AnimationNotifyOnEndFrame;
  player->Play(clip->GetName());
  return true;
}

bool StopAnimationAction::Invoke() {
  GameplayObject* object = ActionObject.get();
  if (!IsAlive(object)) return true;
  if (engine::ClipPlayer* player = PlayerOf(*object)) {
    engine::log::Info("ACTION! StopAnimationAction: {} : {}", object->ID().Name(),
                      player->clipName());
    player->Stop();
  }
  return true;
}

bool PauseResumeAnimationAction::Invoke() {
  GameplayObject* object = ActionObject.get();
  if (!IsAlive(object)) return true;
  if (engine::ClipPlayer* player = PlayerOf(*object)) {
    engine::log::Info("ACTION! PauseResumeAnimationAction: {} : {}", object->ID().Name(),
                      player->clipName());
    InvertStates(*player);
  }
  return true;
}

void StopAnimationInMinigameAction::Apply(GameplayObject& piece) {
  if (engine::ClipPlayer* player = PlayerOf(piece)) player->Stop();
}

void PauseResumeAnimationInMinigameAction::Apply(GameplayObject& piece) {
  if (engine::ClipPlayer* player = PlayerOf(piece)) InvertStates(*player);
}

bool ShowParticle::Invoke() {
  return ForEach("Show particle: ", [](GameplayObject& target) {
    auto* source = target.node().GetComponent<engine::ParticleSource>();
    if (!source) return false;
    // HideParticle turns off both emitting and autoPlay, so both are turned on again here.
    source->emitting = true;
    source->Play();
    source->autoPlay = true;
    return true;
  });
}

bool HideParticle::Invoke() {
  return ForEach("Hide particle: ", [this](GameplayObject& target) {
    auto* source = target.node().GetComponent<engine::ParticleSource>();
    if (!source) return false;
    source->Stop(true);
    source->autoPlay = false;
    source->emitting = false;
    // Without this flag the source is stopped but its particles are not cleared here.
    if (HideImmediatly) source->Clear(true);
    return true;
  });
}

bool StartParticleAction::Invoke() {
  engine::log::Info("ACTION! StartParticleAction = {}", particleName);
  InteractiveObject* object = actionObject.get();
  if (!IsAlive(object)) return false;
  engine::Node& anchor = object->node();
  // As a child the effect moves with the object; as a sibling it stays where it was placed.
  engine::Node* parent = moveWithActionObject ? &anchor : anchor.parent();
  engine::Node* effect = engine::content::Instantiate("Particles/" + particleName, parent);
  if (!effect) {
    engine::log::Error("StartParticleAction: no particle template Particles/{}", particleName);
    return true;
  }
  glm::vec3 offset(0.0f, 0.0f, -1.0f);
  // Each position is local to the chosen parent. For an object at (3, 2, 0), a child gets (0, 0,
  // -1) and a sibling (3, 2, -1).
  effect->transform().SetLocalPosition(
      moveWithActionObject ? offset : anchor.transform().localPosition() + offset);
  effect->transform().SetLocalScale(glm::vec3(1.0f));
  auto* controller = effect->GetComponent<ParticleController>();
  // A controller the template already has is reused, and its removeWhenDisable is overwritten by
  // the action's.
  if (!controller) controller = effect->AddComponent<ParticleController>();
  controller->removeWhenDisable = removeWhenDisable;
  if (auto* source = effect->GetComponentInChildren<engine::ParticleSource>()) source->Play();
  return true;
}

}  // namespace keyhole
