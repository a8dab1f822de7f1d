/*
 * Simulates particles on the CPU and draws them as screen-space quads. Play, or Start for a source
 * nobody has told otherwise, begins emission; Update then steps Simulate, which ages and moves
 * what is out before calling Emit for what is due, and Draw only reads the particles. Random
 * numbers are drawn solely in Emit, so the seed and the sequence of steps and calls decide where
 * particles go.
 */
#include "engine/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/content/reflect.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/node.h"

namespace keyhole::engine {
namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

Color Mix(const Color& a, const Color& b, float f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

}  // namespace

template <class F>
void ParticleSource::ForEachSource(bool withChildren, F&& action) {
  if (!withChildren) {
    action(*this);
    return;
  }
  node().VisitDepthFirst(true, [&](const Node& n) {
    for (ParticleSource* source : n.GetComponents<ParticleSource>())
      action(*source);
    return true;
  });
}

// A source that is already playing keeps its clock and gives no second burst; after Stop, Play
// starts the clock at zero and bursts again, while particles still out and the random sequence
// carry on.
void ParticleSource::Play(bool withChildren) {
  ForEachSource(withChildren, [](ParticleSource& source) {
    source.told_ = true;
    if (source.playing_) return;
    source.playing_ = true;
    source.playTime_ = 0.0;
    source.emitCarry_ = 0.0;
    if (source.emitting) source.Emit(source.burst);
  });
}

void ParticleSource::Stop(bool withChildren) {
  ForEachSource(withChildren, [](ParticleSource& source) {
    source.told_ = true;
    source.playing_ = false;
  });
}

void ParticleSource::Clear(bool withChildren) {
  ForEachSource(withChildren, [](ParticleSource& source) { source.particles_.clear(); });
}

void ParticleSource::Reseed(uint32_t value) {
  // A zero state would stay zero; any other value walks the whole sequence.
  random_ = (static_cast<uint64_t>(value) << 1) | 1u;
  seeded_ = true;
}

float ParticleSource::Random() {
  // xorshift64*: small, fast and the same on every platform.
  random_ ^= random_ >> 12;
  random_ ^= random_ << 25;
  random_ ^= random_ >> 27;
  uint64_t bits = (random_ * 0x2545F4914F6CDD1Dull) >> 40;  // 24 bits
  // A float holds 24 significant bits exactly, so the largest result is 16777215/16777216 and
  // never rounds up to 1.
  return static_cast<float>(bits) / static_cast<float>(1u << 24);
}

void ParticleSource::Emit(int count) {
  if (!seeded_) Reseed(seed);
  // Particles beyond maxParticles are dropped, not owed: with 198 out and a cap of 200, Emit(5)
  // adds 2.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    // The spread is centred on direction: 90 with a spread of 30 gives angles from 75 up to 105
    // degrees.
    float angle = (direction + (Random() - 0.5f) * spread) * kDegreesToRadians;
    float pace = std::max(0.0f, speed + (Random() * 2.0f - 1.0f) * speedSpread);
    // The floor keeps lifetime above zero, since Draw divides age by it.
    float life = std::max(0.001f, lifetime + (Random() * 2.0f - 1.0f) * lifetimeSpread);
    particles_.push_back(
        {{0.0f, 0.0f}, {std::cos(angle) * pace, std::sin(angle) * pace}, 0.0f, life});
    ++emitted_;
  }
}

void ParticleSource::Simulate(float seconds) {
  if (seconds <= 0.0f) return;
  for (Particle& p : particles_) {
    p.age += seconds;
    p.velocity += gravity * seconds;
    p.position += p.velocity * seconds;
  }
  // Erased in place, so the survivors keep their order (older particles draw first).
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!playing_) return;
  double emitTime = seconds;
  // Only the part of the step inside duration emits: with duration 1, playTime_ 0.95 and a step of
  // 0.1, emitTime is 0.05.
  if (duration > 0.0f) {
    emitTime = std::max(0.0, std::min<double>(seconds, duration - playTime_));
  }
  playTime_ += seconds;
  if (emitting && rate > 0.0f) {
    emitCarry_ += emitTime * rate;
    // Whole particles leave now and the fraction waits: rate 10 with a step of 0.25 owes 2.5, so 2
    // go out and 0.5 stays. The small tolerance lets a sum that rounding left just under a whole
    // number count as that number.
    int whole = static_cast<int>(std::floor(emitCarry_ + 1e-6));
    emitCarry_ -= whole;
    Emit(whole);
  }
  if (duration > 0.0f && playTime_ >= duration) playing_ = false;
}

void ParticleSource::Draw(DrawList& list, const Camera& camera) const {
  if (particles_.empty() || (camera.cullingMask & (1u << node().layer())) == 0) return;
  if (sprite != loadedSprite_) {
    // Recorded before the lookup, so a missing sprite warns once per name change rather than on
    // every draw.
    loadedSprite_ = sprite;
    image_ = sprite.empty() ? nullptr : resources().Sprite(sprite);
    if (!image_ && !sprite.empty())
      log::Warning("Particle sprite '{}' not found (on {})", sprite, node().name());
  }
  const Transform& transform = node().transform();
  // Pixels per local unit, taken from the x scale alone, so particles stay square under uneven
  // scaling.
  float scale = std::abs(transform.worldScale().x) / camera.worldUnitsPerPixel();
  const glm::mat4 toScreen = camera.worldToScreenMatrix() * transform.localToWorldMatrix();
  for (const Particle& p : particles_) {
    float f = std::min(1.0f, p.age / p.lifetime);
    float side = (startSize + (endSize - startSize) * f) * scale;
    Color color = Mix(startColor, endColor, f);
    if (side <= 0.0f || color.a <= 0.001f) continue;
    const glm::vec2 screen(toScreen * glm::vec4(p.position.x, p.position.y, 0.0f, 1.0f));
    Quad quad = Quad::Rect(screen - glm::vec2(side * 0.5f), glm::vec2(side));
    if (image_) {
      list.DrawImage(*image_, quad, color);
    } else {
      list.FillQuad(quad, color);
    }
  }
}

void ParticleSource::Start() {
  // Creation plays the source unless code played or stopped it first. In Start rather than
  // Awake, so code that adds a source can still turn autoPlay off.
  if (autoPlay && !told_) Play(false);
}

void ParticleSource::Update() {
  Simulate(time().deltaTime());
}

// duration carries no NotNegative: Simulate reads zero or less as no time limit.
KEYHOLE_COMPONENT(ParticleSource)
    .Field("autoPlay", &ParticleSource::autoPlay)
    .Field("emitting", &ParticleSource::emitting)
    .Field("sprite", &ParticleSource::sprite)
    .Sprite()
    .Field("rate", &ParticleSource::rate)
    .NotNegative()
    .Field("burst", &ParticleSource::burst)
    .NotNegative()
    .Field("maxParticles", &ParticleSource::maxParticles)
    .NotNegative()
    .Field("lifetime", &ParticleSource::lifetime)
    .NotNegative()
    .Field("lifetimeSpread", &ParticleSource::lifetimeSpread)
    .NotNegative()
    .Field("speed", &ParticleSource::speed)
    .Field("speedSpread", &ParticleSource::speedSpread)
    .Field("direction", &ParticleSource::direction)
    .Field("spread", &ParticleSource::spread)
    .Field("gravity", &ParticleSource::gravity)
    .Field("startSize", &ParticleSource::startSize)
    .NotNegative()
    .Field("endSize", &ParticleSource::endSize)
    .NotNegative()
    .Field("startColor", &ParticleSource::startColor)
    .Field("endColor", &ParticleSource::endColor)
    .Field("duration", &ParticleSource::duration)
    .Field("sortingOrder", &ParticleSource::sortingOrder)
    .Field("seed", &ParticleSource::seed);

}  // namespace keyhole::engine
