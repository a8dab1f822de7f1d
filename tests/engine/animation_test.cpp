// Clips sample their keys, the player fires events once per pass at their times (also when a
// frame steps over them, and across loops), and playing, pausing and stopping behave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/engine.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using testing::TestGame;
using testing::TestGameOptions;

// Shows the alpha and sprite channels the way a widget would, and takes clip events.
class ClipWitness final : public Component, public Animatable {
 public:
  // Starts outside the 0 to 1 range of the test's keys, so an alpha that was never applied can't
  // pass for a sampled one.
  float alpha = -1.0f;
  std::string sprite;
  std::vector<std::string> marks;
  // Not owned. While it is null, a "stop" mark is only recorded.
  ClipPlayer* stopOn = nullptr;  // "Mark" events with argument "stop" stop this player

  void SetAnimatedAlpha(float value) override { alpha = value; }
  void SetAnimatedSprite(const std::string& name) override { sprite = name; }
};

// Registered during static initialisation, before a test runs; the constant exists only to make
// that call happen.
[[maybe_unused]] const bool kMarkRegistered =
    RegisterClipEvent<ClipWitness>("Mark", [](ClipWitness& witness, const ClipEvent& event) {
      // Recorded before the player is stopped, so "stop" itself shows up in marks.
      witness.marks.push_back(event.argument);
      if (event.argument == "stop" && witness.stopOn) witness.stopOn->Stop();
    });

// Like the two helpers below, sets the time and one channel only; the other channels of the key
// keep their defaults.
ClipKey Vec(float time, glm::vec3 value) {
  ClipKey key;
  key.time = time;
  key.value = value;
  return key;
}
ClipKey Alpha(float time, float alpha) {
  ClipKey key;
  key.time = time;
  key.alpha = alpha;
  return key;
}
ClipKey SpriteKey(float time, std::string sprite) {
  ClipKey key;
  key.time = time;
  key.sprite = std::move(sprite);
  return key;
}

ClipEvent Mark(float time, std::string argument) {
  return {time, "Mark", std::move(argument)};
}

// A chest with a lid as its child, and the witness on the lid. The scene builder captures this, so
// a Fixture must stay where it was constructed.
struct Fixture {
  TestGame game{TestGameOptions{.renderFrames = false, .installPlugins = false}};
  Node* node = nullptr;
  Node* lid = nullptr;
  ClipWitness* witness = nullptr;

  Fixture() {
    game.engine().scenes().RegisterBuilder("Clips", [this](Scene& scene) {
      node = scene.CreateNode("Chest");
      lid = node->CreateChild("Lid");
      witness = lid->AddComponent<ClipWitness>();
    });
    // The tests use node, lid and witness right after construction, so the builder has to have run
    // by the time this call returns.
    EXPECT_TRUE(game.engine().scenes().LoadSceneNow("Clips"));
  }
  // A player on the chest that takes events through the lid's witness (its own node has none,
  // so it is placed on the lid).
  ClipPlayer* PlayerOnLid(MotionClip& clip, bool autoPlay = false) {
    // Track paths start at the player's node, so with this player the path "" moves the lid and
    // not the chest.
    auto* player = lid->AddComponent<ClipPlayer>();
    player->autoPlay = autoPlay;
    player->AddClip(clip, "main");
    return player;
  }
};

// Calls Sample directly, with no player and no frames. Paths are resolved from the chest: "" is
// the chest itself and "Lid" its child.
TEST(MotionClips, SampleKeysLinearlyAndSpritesInSteps) {
  Fixture f;
  MotionClip clip;
  clip.tracks = {
      {"", ClipProperty::Position, {Vec(0, {0, 0, 0}), Vec(1, {100, 0, 0}), Vec(2, {100, 50, 0})}},
      {"", ClipProperty::Rotation, {Vec(0, {0, 0, 0}), Vec(2, {0, 0, 90})}},
      {"Lid", ClipProperty::Scale, {Vec(0, {1, 1, 1}), Vec(1, {2, 2, 1})}},
      {"Lid", ClipProperty::Alpha, {Alpha(0, 1), Alpha(1, 0)}},
      {"Lid",
       ClipProperty::Sprite,
       {SpriteKey(0, "closed"), SpriteKey(0.5f, "half"), SpriteKey(1, "open")}},
      {"Missing/Node", ClipProperty::Position, {Vec(0, {9, 9, 9})}},  // skipped
  };
  // No length is set, so the duration comes from the latest key, at 2 s.
  EXPECT_FLOAT_EQ(clip.Duration(), 2.0f);

  struct Case {
    float time;
    glm::vec3 position;
    float rotation;
    float scale;
    float alpha;
    const char* sprite;
  };
  // At 0.25 s, for example, x is a quarter of 100, the rotation is 90 * 0.25 / 2 = 11.25, the
  // scale is 1.25 and alpha 0.75. At 1.5 s the lid's tracks have already ended and hold their last
  // values, while y is halfway to 50.
  const Case cases[] = {
      {-1.0f, {0, 0, 0}, 0, 1, 1, "closed"},  // before the first key: the first values
      {0.0f, {0, 0, 0}, 0, 1, 1, "closed"},
      {0.25f, {25, 0, 0}, 11.25f, 1.25f, 0.75f, "closed"},
      {0.5f, {50, 0, 0}, 22.5f, 1.5f, 0.5f, "half"},  // a sprite key holds from its time
      {0.99f, {99, 0, 0}, 44.55f, 1.99f, 0.01f, "half"},
      {1.0f, {100, 0, 0}, 45, 2, 0, "open"},
      {1.5f, {100, 25, 0}, 67.5f, 2, 0, "open"},
      {3.0f, {100, 50, 0}, 90, 2, 0, "open"},  // after the last key: the last values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    clip.Sample(*f.node, c.time);
    glm::vec3 position = f.node->transform().localPosition();
    EXPECT_NEAR(position.x, c.position.x, 1e-3f);
    EXPECT_NEAR(position.y, c.position.y, 1e-3f);
    EXPECT_NEAR(f.node->transform().localEulerAngles().z, c.rotation, 1e-3f);
    EXPECT_NEAR(f.lid->transform().localScale().x, c.scale, 1e-4f);
    EXPECT_NEAR(f.witness->alpha, c.alpha, 1e-4f);
    EXPECT_EQ(f.witness->sprite, c.sprite);
  }
}

// speed 18 at 60 frames a second: each frame advances the clip by 0.3 s.
constexpr float kThreeTenthsPerFrame = 18.0f;

// Events are listed in time order. A and D sit exactly on the start and the end of the clip, where
// an event could most easily be lost or fired twice.
void MakeMarkedClip(MotionClip& clip, ClipWrap wrap) {
  clip.wrap = wrap;
  clip.length = 1.0f;
  clip.tracks = {{"", ClipProperty::Position, {Vec(0, {0, 0, 0}), Vec(1, {10, 0, 0})}}};
  clip.events = {Mark(0.0f, "A"), Mark(0.1f, "B"), Mark(0.65f, "C"), Mark(1.0f, "D")};
}

// Steps frame by frame and compares the marks of each frame with perFrame, which needs one entry
// for each of the case's frames. At 60 frames a second, speed 150 advances the clip by 2.5 s in
// one frame; the half pass left over ends at 0.5 s, before C at 0.65 s.
TEST(ClipPlayer, EventsFireOncePerPassAtTheirTimes) {
  struct Case {
    const char* name;
    ClipWrap wrap;
    float speed;
    int frames;
    std::vector<std::vector<std::string>> perFrame;
  };
  const Case cases[] = {
      // [0, .3) [.3, .6) [.6, .9) then [.9, 1] and the next pass [0, .2).
      {"loop", ClipWrap::Loop, kThreeTenthsPerFrame, 4, {{"A", "B"}, {}, {"C"}, {"D", "A", "B"}}},
      // One frame of 2.5 s: two whole passes, then half of the third.
      {"loop, long frame",
       ClipWrap::Loop,
       150.0f,
       1,
       {{"A", "B", "C", "D", "A", "B", "C", "D", "A", "B"}}},
      // The end time is included once, then nothing more.
      {"once", ClipWrap::Once, kThreeTenthsPerFrame, 6, {{"A", "B"}, {}, {"C"}, {"D"}, {}, {}}},
      {"once, long frame", ClipWrap::Once, 150.0f, 2, {{"A", "B", "C", "D"}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    MotionClip clip;
    MakeMarkedClip(clip, c.wrap);
    ClipPlayer* player = f.PlayerOnLid(clip);
    player->speed = c.speed;
    int finished = 0;
    player->finished.Subscribe([&](ClipPlayer&, const std::string& name) {
      EXPECT_EQ(name, "main");
      ++finished;
    });
    ASSERT_TRUE(player->Play("main"));
    EXPECT_TRUE(f.witness->marks.empty());  // Play itself fires nothing
    for (int frame = 0; frame < c.frames; ++frame) {
      // Cleared before the step, so marks holds only what this frame fired.
      f.witness->marks.clear();
      f.game.Step();
      EXPECT_EQ(f.witness->marks, c.perFrame[frame]) << "frame " << frame;
    }
    if (c.wrap == ClipWrap::Once) {
      // Both Once cases run at least one frame past the end, so this also shows that finishing
      // isn't reported again.
      EXPECT_EQ(finished, 1);
      EXPECT_FALSE(player->isPlaying());
      EXPECT_EQ(f.lid->transform().localPosition(), glm::vec3(10, 0, 0));  // holds the end
    } else {
      EXPECT_EQ(finished, 0);
      EXPECT_TRUE(player->isPlaying());
    }
  }
}

TEST(ClipPlayer, AnEventThatStopsThePlayerEndsTheFrame) {
  Fixture f;
  MotionClip clip;
  MakeMarkedClip(clip, ClipWrap::Once);
  // Goes in at index 1, between A at 0 s and B at 0.1 s, which keeps the events in time order.
  clip.events.insert(clip.events.begin() + 1, Mark(0.05f, "stop"));
  ClipPlayer* player = f.PlayerOnLid(clip);
  // One frame covers 2.5 s, so B, C and D are due in the same frame as "stop" and must be dropped
  // once the player has stopped. The two further frames show that nothing fires later.
  player->speed = 150.0f;
  f.witness->stopOn = player;
  int finished = 0;
  player->finished.Subscribe([&](ClipPlayer&, const std::string&) { ++finished; });
  player->Play("main");
  f.game.Step(3);
  EXPECT_EQ(f.witness->marks, (std::vector<std::string>{"A", "stop"}));
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(finished, 0);  // stopped, not finished
}

TEST(ClipPlayer, PlaysByNamePausesAndStops) {
  Fixture f;
  MotionClip open;
  MakeMarkedClip(open, ClipWrap::Loop);
  open.SetName("Open");
  MotionClip shut;
  shut.SetName("Shut");
  shut.tracks = {{"", ClipProperty::Position, {Vec(0, {-5, 0, 0}), Vec(1, {-10, 0, 0})}}};
  auto* player = f.node->AddComponent<ClipPlayer>();
  player->autoPlay = false;
  // These clips are assigned directly, without AddClip, so Play finds them by the names given with
  // SetName.
  player->clips = {&open, &shut};

  f.game.log().Clear();
  EXPECT_FALSE(player->Play("Ajar"));
  EXPECT_TRUE(f.game.log().Contains("Clip 'Ajar' not found on Chest"));
  EXPECT_FALSE(player->isPlaying());

  ASSERT_TRUE(player->Play("Open"));
  f.game.Step(6);  // 0.1 s
  float partway = f.node->transform().localPosition().x;
  EXPECT_GT(partway, 0.0f);
  EXPECT_TRUE(player->IsPlaying("Open"));

  player->SetStatesEnabled(false);  // paused where it is
  EXPECT_FALSE(player->isPlaying());
  f.game.Step(6);
  EXPECT_FLOAT_EQ(f.node->transform().localPosition().x, partway);
  player->SetStatesEnabled(true);
  f.game.Step(1);
  // Shows that the clip resumes and doesn't restart: six frames had brought x to about 1, and a
  // single frame from time 0 would give only about 0.17. The clip is also far from its 1 s end, so
  // x can't have dropped by looping.
  EXPECT_GT(f.node->transform().localPosition().x, partway);

  ASSERT_TRUE(player->Play("Shut"));  // the other clip stops
  EXPECT_FALSE(player->IsPlaying("Open"));
  EXPECT_EQ(player->clipName(), "Shut");
  // No frame has run since Play, so Play itself must have applied the first key.
  EXPECT_EQ(f.node->transform().localPosition(), glm::vec3(-5, 0, 0));  // shown at time 0 at once
  player->Stop();
  EXPECT_FALSE(player->isPlaying());
  f.game.Step(3);
  // A player still running would have moved x on towards -10 in these three frames.
  EXPECT_EQ(f.node->transform().localPosition(), glm::vec3(-5, 0, 0));
}

TEST(ClipPlayer, AutoPlayStartsTheDefaultClipOnCreation) {
  for (bool autoPlay : {true, false}) {
    SCOPED_TRACE(autoPlay);
    Fixture f;
    MotionClip first;
    MakeMarkedClip(first, ClipWrap::Loop);
    first.SetName("First");
    MotionClip chosen;
    MakeMarkedClip(chosen, ClipWrap::Loop);
    chosen.SetName("Chosen");
    auto* player = f.node->AddComponent<ClipPlayer>();
    // These fields are set after AddComponent, so the test relies on the player not reading them
    // before the first Step.
    player->autoPlay = autoPlay;
    player->clips = {&first};
    player->defaultClip = &chosen;
    f.game.Step();
    EXPECT_EQ(player->isPlaying(), autoPlay);
    EXPECT_EQ(player->IsPlaying("Chosen"), autoPlay);
    // The default clip isn't in clips, yet it gets a state of its own beside "First". This and the
    // name below hold with autoPlay off as well.
    EXPECT_EQ(player->states().size(), 2u);
    EXPECT_EQ(player->clipName(), "Chosen");
  }
}

TEST(ClipPlayer, EventsWithoutAReceiverWarnOnce) {
  Fixture f;
  MotionClip clip;
  clip.wrap = ClipWrap::Loop;
  // 30 frames are 0.5 s, so the event at 0.05 s comes due in each of five passes, and the warning
  // must still be logged only once.
  clip.length = 0.1f;
  clip.events = {{0.05f, "NoSuchOperation", ""}};
  auto* player = f.node->AddComponent<ClipPlayer>();
  player->AddClip(clip, "beat");
  player->Play("beat");
  f.game.log().Clear();
  f.game.Step(30);  // five passes
  EXPECT_EQ(f.game.log().Count("Clip event 'NoSuchOperation' has no receiver on Chest"), 1u);
}

}  // namespace
}  // namespace keyhole::engine
