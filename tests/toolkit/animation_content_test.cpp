// Clips, players and particle sources authored in a scene file: the clip plays on creation,
// moves the node, fades and swaps the sprite widget, and its event runs a bindable operation.
#include <gtest/gtest.h>

#include "engine/animation.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "tests/support/harness.h"
#include "toolkit/operations.h"
#include "toolkit/sprite.h"

namespace keyhole::toolkit {
namespace {

// Loads a scene from JSON whose chest node carries a sprite, a clip player, a particle source and
// this component, then steps the game past the clip's keys and checks what each one holds. The
// component counts how often the clip's event calls it. The event reaches it by operation name, so
// the registration below has to run before the scene plays.
class AnimationTestLatch final : public engine::Component {
 public:
  int opened = 0;
  void Unlatch() { ++opened; }
  KEYHOLE_REFLECTED(AnimationTestLatch);
};

KEYHOLE_COMPONENT(AnimationTestLatch);
// Registration happens while this constant is initialized, before any test runs; nothing reads its
// value.
[[maybe_unused]] const bool kUnlatch =
    RegisterOperation<AnimationTestLatch>("Unlatch", &AnimationTestLatch::Unlatch);

// The player refers to the clip by its asset id, "open", while the test asks for it by its name,
// "Open". The sprite swap at 0.25 s and the event at 0.3 s both fall between the two checks.
constexpr const char* kChestScene = R"({
  "nodes": [
    { "id": "chest", "name": "Chest",
      "components": [
        { "type": "Sprite", "fields": { "spriteName": "chest_closed", "width": 64, "height": 64 } },
        { "type": "AnimationTestLatch" },
        { "type": "ClipPlayer", "fields": { "clips": ["open"] } },
        { "type": "ParticleSource", "fields": {
            "rate": 20, "lifetime": 5, "startColor": "#FFCC00FF", "endColor": "#FFCC0000",
            "gravity": [0, -50], "sortingOrder": 3, "seed": 5 } } ] } ],
  "assets": [
    { "id": "open", "type": "MotionClip", "name": "Open", "fields": {
        "tracks": [
          { "property": "Position", "keys": [ { "time": 0, "value": [0, 0] },
                                              { "time": 0.5, "value": [0, 40] } ] },
          { "property": "Alpha", "keys": [ { "time": 0, "alpha": 1 }, { "time": 0.5, "alpha": 0.5 } ] },
          { "property": "Sprite", "keys": [ { "time": 0, "sprite": "chest_closed" },
                                            { "time": 0.25, "sprite": "chest_open" } ] } ],
        "events": [ { "time": 0.3, "operation": "Unlatch" } ] } }
  ]
})";

TEST(AuthoredAnimation, ClipPlaysOnCreationAndDrivesTheWidgetAndAnOperation) {
  keyhole::testing::TempDir content;
  keyhole::testing::WriteFile(content.path() / "Scenes/Chest.json", kChestScene);
  keyhole::testing::TestGame game({.content = content.path(), .renderFrames = false});
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Chest"));
  engine::Node* chest = game.scene().roots().front().get();
  auto* player = chest->GetComponent<engine::ClipPlayer>();
  auto* sprite = chest->GetComponent<Sprite>();
  auto* latch = chest->GetComponent<AnimationTestLatch>();
  auto* sparks = chest->GetComponent<engine::ParticleSource>();
  ASSERT_TRUE(player && sprite && latch && sparks);

  game.Step();
  EXPECT_TRUE(player->IsPlaying("Open"));
  // Stops before the swap and the event, so the first sprite still shows and the count is zero.
  game.StepSeconds(0.2);
  EXPECT_EQ(sprite->spriteName(), "chest_closed");
  EXPECT_EQ(latch->opened, 0);
  // Now 0.7 s in, past the last keys at 0.5 s: the clip has ended, its final values stay, and the
  // event has run once.
  game.StepSeconds(0.5);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(chest->transform().localPosition(), glm::vec3(0, 40, 0));
  EXPECT_FLOAT_EQ(sprite->alpha(), 0.5f);
  EXPECT_EQ(sprite->spriteName(), "chest_open");
  EXPECT_EQ(latch->opened, 1);

  EXPECT_EQ(sparks->sortingOrder, 3);
  EXPECT_EQ(sparks->gravity, glm::vec2(0, -50));
  EXPECT_EQ(sparks->emittedCount(), 14);  // 0.7 s at 20 a second
}

}  // namespace
}  // namespace keyhole::toolkit
