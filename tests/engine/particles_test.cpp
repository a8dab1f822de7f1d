// Particle sources emit at their rate while playing, end emission on Stop or after their
// duration, act on the sources below them, and repeat exactly for the same seed.
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/particles.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using testing::TestGame;
using testing::TestGameOptions;

// The scene builder captures `this` and fills `effect` and `sparks`, so a Fixture has to stay
// where it was constructed. Both pointers are null until the builder has run.
struct Fixture {
  TestGame game{TestGameOptions{.renderFrames = false, .installPlugins = false}};
  Node* effect = nullptr;
  Node* sparks = nullptr;

  Fixture() {
    game.engine().scenes().RegisterBuilder("Particles", [this](Scene& scene) {
      effect = scene.CreateNode("Effect");
      sparks = effect->CreateChild("Sparks");
    });
    // The load runs the builder before it returns; the tests use `effect` straight after
    // construction.
    EXPECT_TRUE(game.engine().scenes().LoadSceneNow("Particles"));
  }
  // A long-lived source, so the count shows every emitted particle.
  static ParticleSource* AddSource(Node& node, bool autoPlay = true) {
    auto* source = node.AddComponent<ParticleSource>();
    source->autoPlay = autoPlay;
    return source;
  }
};

// The longest run here is 2.05 seconds, far short of this lifetime, so no particle expires and
// particleCount() matches emittedCount() until a Clear.
ParticleSource* LongLived(ParticleSource* source, float rate) {
  source->rate = rate;
  source->lifetime = 100.0f;
  return source;
}

TEST(Particles, EmitAtTheirRateWhilePlayingAndEmitting) {
  struct Case {
    const char* name;
    float rate;
    int burst;
    float duration;
    int maxParticles;
    bool emitting;
    double seconds;
    int64_t expected;
  };
  // Times fall between two emissions, so frame rounding cannot change the count: 10 per second for
  // 0.55 s is 5.5, which gives 5, and a burst of 4 makes it 9. With a duration of 0.5 the count
  // stays at 5 although 2 seconds pass. With `emitting` off even the burst is held back.
  const Case cases[] = {
      {"rate", 10.0f, 0, 0.0f, 200, true, 0.55, 5},
      {"rate over longer", 10.0f, 0, 0.0f, 200, true, 2.05, 20},
      {"burst then rate", 10.0f, 4, 0.0f, 200, true, 0.55, 9},
      {"duration ends emission", 10.0f, 0, 0.5f, 200, true, 2.0, 5},
      {"capped", 100.0f, 0, 0.0f, 12, true, 1.0, 12},
      {"emission off", 10.0f, 4, 0.0f, 200, false, 1.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    auto* source = f.effect->AddComponent<ParticleSource>();
    // Auto-play is off so that the burst, cap and duration are all in place before Play() starts
    // the source.
    source->autoPlay = false;
    LongLived(source, c.rate);
    source->burst = c.burst;
    source->duration = c.duration;
    source->maxParticles = c.maxParticles;
    source->emitting = c.emitting;
    source->Play();
    f.game.StepSeconds(c.seconds);
    EXPECT_EQ(source->emittedCount(), c.expected);
    EXPECT_EQ(static_cast<int64_t>(source->particleCount()), c.expected);
    // A duration of 0 means no end, so the capped and non-emitting sources still count as playing;
    // only the 0.5 s case has stopped.
    EXPECT_EQ(source->isPlaying(), c.duration == 0.0f);
  }
}

TEST(Particles, PlayOnCreationStopAndClearReachTheSourcesBelow) {
  Fixture f;
  ParticleSource* outer = LongLived(Fixture::AddSource(*f.effect, true), 10.0f);
  ParticleSource* inner = LongLived(Fixture::AddSource(*f.sparks, false), 10.0f);
  f.game.Step();
  EXPECT_TRUE(outer->isPlaying());  // played on its first frame
  EXPECT_FALSE(inner->isPlaying());
  outer->Play();  // already playing: only the child starts
  EXPECT_TRUE(inner->isPlaying());
  // At 10 per second this gives 5 for both. The outer source has played one frame longer, but
  // about 0.567 s still gives only 5.
  f.game.StepSeconds(0.55);
  EXPECT_EQ(outer->particleCount(), 5u);
  EXPECT_EQ(inner->particleCount(), 5u);
  EXPECT_EQ(outer->emittedCount(), 5);

  // Passing false limits the call to this source. The plain Stop() below still reaches the child,
  // although the outer source has already stopped.
  outer->Stop(false);
  EXPECT_FALSE(outer->isPlaying());
  EXPECT_TRUE(inner->isPlaying());
  outer->Stop();
  EXPECT_FALSE(inner->isPlaying());
  f.game.StepSeconds(0.5);
  EXPECT_EQ(outer->particleCount(), 5u);  // stopped sources keep what is out
  EXPECT_TRUE(outer->isAlive());

  outer->Clear(false);
  EXPECT_EQ(outer->particleCount(), 0u);
  EXPECT_EQ(inner->particleCount(), 5u);
  outer->Clear();
  EXPECT_EQ(inner->particleCount(), 0u);
  // A stopped source stays alive while it holds particles, as the outer one did above; this one is
  // both stopped and empty.
  EXPECT_FALSE(inner->isAlive());
}

TEST(Particles, MoveByTheirSpeedDirectionAndGravityAndDieAtTheirLifetime) {
  Fixture f;
  ParticleSource* source = Fixture::AddSource(*f.effect, false);
  // No rate and a burst of one leave a single particle to follow.
  source->rate = 0.0f;
  source->burst = 1;
  source->speed = 60.0f;
  source->spread = 0.0f;
  source->direction = 0.0f;  // to the right
  source->gravity = {0.0f, -120.0f};
  source->lifetime = 1.5f;
  source->Play();
  f.game.StepSeconds(1.0);
  ASSERT_EQ(source->particleCount(), 1u);
  const ParticleSource::Particle& p = source->particles()[0];
  EXPECT_NEAR(p.position.x, 60.0f, 0.01f);
  // The exact fall after 1 s is 120 / 2 = 60. Sixty steps of 1/60 s land about 1 unit off it, at
  // 59 or 61 depending on whether speed or position is updated first, hence the wide tolerance.
  EXPECT_NEAR(p.position.y, -60.0f, 1.5f);  // half g t^2, stepped per frame
  // 1.6 seconds in total, past the lifetime of 1.5.
  f.game.StepSeconds(0.6);
  EXPECT_EQ(source->particleCount(), 0u);
}

TEST(Particles, TheSameSeedGivesTheSameParticles) {
  auto run = [](uint32_t seed) {
    Fixture f;
    ParticleSource* source = Fixture::AddSource(*f.effect, false);
    LongLived(source, 30.0f);
    // Both spreads make the particles depend on random draws; without them two seeds would give
    // equal positions.
    source->spread = 360.0f;
    source->speedSpread = 40.0f;
    // Seeded before Play() so that the first particle already draws from this seed.
    source->Reseed(seed);
    source->Play();
    f.game.StepSeconds(0.5);
    std::vector<glm::vec2> positions;
    for (const auto& p : source->particles())
      positions.push_back(p.position);
    return positions;
  };
  std::vector<glm::vec2> first = run(7);
  // 30 per second for 0.5 s. The size check also keeps two empty lists from passing as equal.
  ASSERT_EQ(first.size(), 15u);
  EXPECT_EQ(run(7), first);
  EXPECT_NE(run(8), first);
}

}  // namespace
}  // namespace keyhole::engine
