// The animation and particle actions on one small level, and the whole catalogue registered.
#include <gtest/gtest.h>

#include "engine/animation.h"
#include "engine/content/reflect.h"
#include "engine/particles.h"
#include "game/logic/actions/animation_actions.h"
#include "game/minigames/minigame.h"
#include "game/minigames/particle_controller.h"
#include "tests/game/minigames/minigame_fixture.h"

namespace keyhole::testing {
namespace {

using Lines = std::vector<std::string>;

// Every action of the catalogue.
TEST(ActionCatalogue, EveryActionIsRegistered) {
  // The list is kept by hand. The test only looks up what stands here, so a new action goes
  // unchecked until its name is added.
  const char* actions[] = {"ActivateInteractiveObjectAction",
                           "DeactivateInteractiveObjectAction",
                           "ShowAction",
                           "HideAction",
                           "ShowAndActivateAction",
                           "HideAndDeactivateAction",
                           "RemoveAction",
                           "ChangeGameplayObjectPositionByAction",
                           "ChangeGameplayObjectPositionToAction",
                           "ChangeGameplayObjectRotationByAction",
                           "ChangeGameplayObjectRotationToAction",
                           "ChangeGameplayObjectColorAction",
                           "ExchangePosition",
                           "ShowAllGameplayObjectsInMinigameAction",
                           "HideAllGameplayObjectsInMinigameAction",
                           "ShowAndActivateAllGameplayObjectsInMinigameAction",
                           "HideAndDeactivateAllGameplayObjectsInMinigameAction",
                           "DeactivateAllGameplayObjectsInMinigameAction",
                           "PlayAnimationAction",
                           "StopAnimationAction",
                           "PauseResumeAnimationAction",
                           "StopAnimationInMinigameAction",
                           "PauseResumeAnimationInMinigameAction",
                           "ShowParticle",
                           "HideParticle",
                           "StartParticleAction",
                           "ActivateTouchTonnel",
                           "DeactivateTouchTonnel",
                           "ActivateInverseCameraTouches",
                           "DeactivateInverseCameraTouches",
                           "ShowMessageAction",
                           "ShowMentor",
                           "ShowRightMentor",
                           "ShowLeftMentor",
                           "HideMentor",
                           "StartMinigameAction",
                           "SwitchLocationAction",
                           "PlaySoundAction",
                           "LoadLevelAction"};
  // The inventory's actions, checked once the inventory is part of the program.
  const char* inventoryActions[] = {
      "AddObjectToInventory",    "RemoveObjectAndAddObjectToInventory", "RemoveObjectFromInventory",
      "SelectObjectInInventory", "DeselectObjectInInventory",           "AddItemAndRemoveObject"};
  // The registry is searched by the same type names that content text gives under "type", so a
  // name that is absent here could not be used in a level. EXPECT rather than ASSERT lets one run
  // report each missing name.
  const auto& registry = engine::content::Registry::Get();
  for (const char* name : actions) {
    EXPECT_NE(registry.Find(name), nullptr) << name;
  }
  // InventoryObject stands for the whole inventory: when it is not registered, the six names are
  // skipped without a failure.
  if (registry.Find("InventoryObject")) {
    for (const char* name : inventoryActions) {
      EXPECT_NE(registry.Find(name), nullptr) << name;
    }
  }
}

// A bare run of JSON objects without outer brackets, because LevelText sets it inside its own
// assets array. The ids are what Run takes, and fields refer to nodes and other assets by id, as
// "play" does to "Box" and "open". The clip lifts its node from y 0 to y 40 within one second.
const char* kAssets = R"(
  { "id": "open", "type": "MotionClip", "name": "Open", "fields": {
      "tracks": [ { "property": "Position", "keys": [ { "time": 0, "value": [0, 0] },
                                                      { "time": 1, "value": [0, 40] } ] } ] } },
  { "id": "play", "type": "PlayAnimationAction", "fields": { "ActionObject": "Box", "AnimationClip": "open" } },
  { "id": "pause", "type": "PauseResumeAnimationAction", "fields": { "ActionObject": "Box" } },
  { "id": "stop", "type": "StopAnimationAction", "fields": { "ActionObject": "Box" } },
  { "id": "stop-all", "type": "StopAnimationInMinigameAction", "fields": { "Minigame": "Chest" } },
  { "id": "pause-all", "type": "PauseResumeAnimationInMinigameAction", "fields": { "Minigame": "Chest" } },
  { "id": "show-fire", "type": "ShowParticle", "fields": { "ActionObject": "Lamp" } },
  { "id": "hide-fire", "type": "HideParticle", "fields": { "ActionObject": "Lamp", "HideImmediatly": true } },
  { "id": "show-key-fire", "type": "ShowParticle", "fields": { "ActionObject": "Key" } },
  { "id": "sparkle", "type": "StartParticleAction", "fields": { "particleName": "Sparkle", "actionObject": "Key" } },
  { "id": "sparkle-beside", "type": "StartParticleAction",
    "fields": { "particleName": "Sparkle", "actionObject": "Key", "moveWithActionObject": false } },
  { "id": "no-template", "type": "StartParticleAction", "fields": { "particleName": "Nothing", "actionObject": "Key" } },
  { "id": "rule", "type": "StateRule", "fields": { "StateBlocks": [ { "gameplayObject": "Box" } ] } })";

// Looks at direct children only, so an effect under Key is not found when Chest is searched. A
// node already asked to be destroyed counts as gone even while its parent still lists it. Gives
// null when nothing matches; the node stays owned by its parent.
engine::Node* ChildNamed(engine::Node* parent, const std::string& name) {
  for (const auto& child : parent->children()) {
    if (child->name() == name && !child->IsDestroyRequested()) return child.get();
  }
  return nullptr;
}

// Each test gets a freshly loaded room A with the minigame Chest, which holds Box and Key, and
// with Lamp beside the chest, outside the minigame.
class AnimationActionsTest : public MinigameTest {
 protected:
  void SetUp() override {
    // With autoPlay off the source stays quiet until an action shows it, so the particle test can
    // tell that the action started it.
    std::string lamp = PieceNode(
        "Lamp", 200, 0, R"({ "type": "ParticleSource", "fields": { "autoPlay": false } })");
    // Key gets no particle source, which the refusal of "show-key-fire" relies on. Its position
    // (-200, 50) comes back in the check of the effect placed beside it.
    std::string chest = MinigameNode("Chest", "rule", "",
                                     PieceNode("Box", 0, 0) + ", " + PieceNode("Key", -200, 50));
    Load(LevelText({{"A", R"("_isRoot": true)", "", chest + ", " + lamp}}, "",
                   std::string(kAssets) + ", " + MinigameAssets("Chest")));
    // One frame lets the level's components start. Reading the trace then throws away the lines of
    // entering the room, so a test compares only what its own actions wrote.
    game_.Step();
    Trace();
  }
  // Looked up anew at each call because Box has no player until a clip is first played; before
  // that the result is null.
  engine::ClipPlayer* BoxPlayer() { return Node("Box")->GetComponent<engine::ClipPlayer>(); }
  // False means that the action lacked its object or the particle source on it. A missing clip or
  // particle template is only logged and still gives true.
  bool Run(const std::string& id) { return Asset(id).Invoke(); }
};

TEST_F(AnimationActionsTest, PlayPauseResumeAndStopAClip) {
  EXPECT_TRUE(Run("play"));
  EXPECT_EQ(Trace(), (Lines{"PlayAnimationAction: [Gameplay] Box : Open"}));
  ASSERT_NE(BoxPlayer(), nullptr) << "a player was added";
  EXPECT_TRUE(BoxPlayer()->IsPlaying("Open"));
  EXPECT_TRUE(Piece("Box")->AnimationNotifyOnEndFrame);
  // Half of the one-second clip. The bound of 5 is far below the 40 units of the full climb, so
  // the check does not hang on exact frame timing.
  game_.StepSeconds(0.5);
  float halfway = Node("Box")->transform().localPosition().y;
  EXPECT_GT(halfway, 5.0f);

  // The same action pauses and resumes, depending on the state it finds.
  Run("pause");
  EXPECT_EQ(Trace(), (Lines{"PauseResumeAnimationAction: [Gameplay] Box : Open"}));
  game_.StepSeconds(0.2);
  EXPECT_FLOAT_EQ(Node("Box")->transform().localPosition().y, halfway) << "paused";
  Run("pause");
  // The clip has now run 0.5 + 0.1 = 0.6 seconds, as the paused 0.2 do not count. It must stay
  // short of its one second, or it would have ended before the checks below.
  game_.StepSeconds(0.1);
  EXPECT_GT(Node("Box")->transform().localPosition().y, halfway) << "resumed";
  Trace();

  Run("pause-all");
  EXPECT_EQ(Trace(), (Lines{"PauseResumeAnimationInMinigameAction: [Minigame] Chest"}));
  // This second line is left in the log on purpose and is read together with the one of "stop".
  Run("pause-all");
  EXPECT_TRUE(BoxPlayer()->isPlaying()) << "twice leaves it as it was";
  Run("stop");
  EXPECT_EQ(Trace(), (Lines{"PauseResumeAnimationInMinigameAction: [Minigame] Chest",
                            "StopAnimationAction: [Gameplay] Box : Open"}));
  EXPECT_FALSE(BoxPlayer()->isPlaying());
  // Started again so that "stop-all", which names only the minigame, has a running clip to find on
  // Box.
  Run("play");
  Run("stop-all");
  EXPECT_FALSE(BoxPlayer()->isPlaying());
}

TEST_F(AnimationActionsTest, PlayingWithoutAClipLogsAndDoesNothing) {
  // The change stays within this test, since SetUp loads the level again for the next one.
  Asset<PlayAnimationAction>("play").AnimationClip = nullptr;  // its clip was never shipped
  EXPECT_TRUE(Run("play"));
  EXPECT_TRUE(game_.log().Contains("no clip to play"));
  // No player may be added for nothing: the clip has to be checked first.
  EXPECT_EQ(BoxPlayer(), nullptr);
}

TEST_F(AnimationActionsTest, ParticlesShowAndHideOnlyWhereThereIsASource) {
  auto* source = Node("Lamp")->GetComponent<engine::ParticleSource>();
  EXPECT_TRUE(Run("show-fire"));
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(source->autoPlay);
  game_.StepSeconds(0.5);
  EXPECT_TRUE(source->isAlive());
  // No frame runs between hiding and the checks, so the particles must be cleared within the
  // action itself.
  EXPECT_TRUE(Run("hide-fire"));
  EXPECT_FALSE(source->isAlive()) << "hidden at once: the particles out are cleared";
  EXPECT_FALSE(source->emitting);
  // The action returns false, yet its trace line is written, as the third entry below shows.
  EXPECT_FALSE(Run("show-key-fire")) << "no particle source";
  EXPECT_EQ(Trace(), (Lines{"Show particle: [Gameplay] Lamp", "Hide particle: [Gameplay] Lamp",
                            "Show particle: [Gameplay] Key"}));
}

TEST_F(AnimationActionsTest, StartParticlePlacesAnEffectFromItsTemplate) {
  EXPECT_TRUE(Run("sparkle"));
  engine::Node* key = Node("Key");
  engine::Node* effect = ChildNamed(key, "Sparkle");
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->transform().localPosition(), glm::vec3(0, 0, -1));
  EXPECT_TRUE(effect->GetComponent<engine::ParticleSource>()->isPlaying());
  ASSERT_NE(effect->GetComponent<ParticleController>(), nullptr);

  // With moveWithActionObject false the effect goes under Chest instead of Key. It takes Key's
  // local position with the same -1 in z, hence (-200, 50, -1) rather than (0, 0, -1).
  EXPECT_TRUE(Run("sparkle-beside"));
  engine::Node* beside = ChildNamed(Node("Chest"), "Sparkle");
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(beside->transform().localPosition(), glm::vec3(-200, 50, -1));

  key->SetActive(false);
  game_.Step();
  EXPECT_EQ(ChildNamed(key, "Sparkle"), nullptr) << "removed when its node is disabled";
  // Active again, so that a disabled Key cannot be the reason for the results below.
  key->SetActive(true);

  // The template's path is "Particles/" followed by particleName.
  EXPECT_TRUE(Run("no-template"));
  EXPECT_TRUE(game_.log().Contains("no particle template Particles/Nothing"));
  Piece("Key")->Remove();
  game_.Step();
  EXPECT_FALSE(Run("sparkle")) << "no object";
}

}  // namespace
}  // namespace keyhole::testing
