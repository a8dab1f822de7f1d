// Particle sources: sprite quads emitted from a node, simulated on the CPU and drawn into the
// canvas among the toolkit's widgets by sorting order.
//
// A source emits `rate` particles a second (plus `burst` at once when it starts playing) while
// it plays and emission is on; each lives `lifetime` seconds, leaves the node's origin at
// `speed` (give or take `speedSpread`) in `direction` degrees (0 = right, 90 = up; give or take
// half of `spread`), falls by `gravity`, and grows from `startSize` to `endSize` while its colour
// goes from `startColor` to `endColor` (alpha included). Particles live in the node's local
// space, so they follow the node as it moves. `duration` > 0 ends emission after that many
// seconds of playing; the particles already out live on.
//
// A source with autoPlay starts playing on its first frame unless code played or stopped it
// before. Randomness comes from the source's own generator seeded with `seed`, so the same calls
// give the same particles on every run and backend (headless screenshots compare pixels).
//
// Play, Stop and Clear act on the sources below the node too unless told otherwise, so an
// effect made of several sources starts and stops as one.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/content/reflected.h"

namespace keyhole::engine {

class Camera;
class DrawList;
class Image;

class ParticleSource final : public Component {
 public:
  struct Particle {
    glm::vec2 position{0.0f};  // in the node's local space
    glm::vec2 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
  };

  bool autoPlay = true;
  bool emitting = true;
  std::string sprite;  // empty: plain squares
  float rate = 10.0f;
  int burst = 0;
  int maxParticles = 200;
  float lifetime = 1.0f;
  float lifetimeSpread = 0.0f;
  float speed = 100.0f;
  float speedSpread = 0.0f;
  float direction = 90.0f;
  float spread = 30.0f;
  glm::vec2 gravity{0.0f};
  float startSize = 16.0f;
  float endSize = 16.0f;
  Color startColor = Color::White();
  Color endColor = Color::White();
  float duration = 0.0f;
  int sortingOrder = 0;
  uint32_t seed = 1;

  void Play(bool withChildren = true);
  // Ends emission; the particles already out live on.
  void Stop(bool withChildren = true);
  // Removes the particles already out.
  void Clear(bool withChildren = true);
  bool isPlaying() const { return playing_; }
  // Playing, or particles still out.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  size_t particleCount() const { return particles_.size(); }
  // Particles emitted since the source was created.
  int64_t emittedCount() const { return emitted_; }

  // Advances the simulation by `seconds` (Update does it with the frame step).
  void Simulate(float seconds);
  // Draws the particles for `camera` (when the camera sees the node's layer).
  void Draw(DrawList& list, const Camera& camera) const;
  // Restarts the random sequence.
  void Reseed(uint32_t value);

  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "ParticleSource"; }

 private:
  KEYHOLE_REFLECTED(ParticleSource);
  template <class F>
  void ForEachSource(bool withChildren, F&& action);
  void Emit(int count);
  float Random();  // [0, 1)

  std::vector<Particle> particles_;
  bool playing_ = false;
  double playTime_ = 0.0;   // seconds of emission since Play
  double emitCarry_ = 0.0;  // fraction of a particle owed to the next step
  int64_t emitted_ = 0;
  uint64_t random_ = 0;
  bool seeded_ = false;  // seeded from `seed` at the first emission unless Reseed came first
  bool told_ = false;    // Play or Stop was called, so creation does not play
  mutable std::string loadedSprite_;
  mutable std::shared_ptr<const Image> image_;
};

}  // namespace keyhole::engine
