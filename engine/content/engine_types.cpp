// The engine's own component types as content sees them.
#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/physics.h"

namespace keyhole::engine {

// Every component has the enabled flag; it is the first field of each component type.
KEYHOLE_COMPONENT(Component)
    .Abstract()
    .Property<bool>(
        "enabled", [](const Component& c) { return c.enabled(); },
        [](Component& c, const bool& on) { c.SetEnabled(on); })
    .State("enabled", &Component::enabled_, [](Component& c, const bool& on) { c.SetEnabled(on); });

// Both values go through accessors, not member pointers, so a value read from content takes the
// same path as a call to SetCenter or SetSize.
KEYHOLE_COMPONENT(BoxCollider)
    .Property<glm::vec3>(
        "center", [](const BoxCollider& c) { return c.center(); },
        [](BoxCollider& c, const glm::vec3& v) { c.SetCenter(v); })
    .Property<glm::vec3>(
        "size", [](const BoxCollider& c) { return c.size(); },
        [](BoxCollider& c, const glm::vec3& v) { c.SetSize(v); })
    .NotNegative();

// These are bound by member pointer, with no Camera setter in between; code that must react to a
// change in one of them needs a Property with a setter instead.
KEYHOLE_COMPONENT(Camera)
    .Field("orthographicSize", &Camera::orthographicSize)
    .NotNegative()
    .Field("nearClipPlane", &Camera::nearClipPlane)
    .Field("farClipPlane", &Camera::farClipPlane)
    .Field("depth", &Camera::depth)
    .Field("cullingMask", &Camera::cullingMask);

// Content names a clip by string, while the component holds a pointer. The getter turns a null
// clip into an empty name, which the setter turns back into null, so "no clip" survives a round
// trip.
KEYHOLE_COMPONENT(AudioPlayer)
    .Property<std::string>(
        "clip", [](const AudioPlayer& s) { return s.clip ? s.clip->name() : std::string(); },
        [](AudioPlayer& s, const std::string& name) {
          Engine* engine = Engine::TryGet();
          // The engine pointer is tested first: without an engine, or with an empty name, the clip
          // is cleared and no lookup is made.
          s.clip = engine && !name.empty() ? engine->resources().Sound(name) : nullptr;
        })
    .Sound()
    .Field("loop", &AudioPlayer::loop)
    .Field("autoPlay", &AudioPlayer::autoPlay)
    .Property<float>(
        "volume", [](const AudioPlayer& s) { return s.volume(); },
        [](AudioPlayer& s, const float& v) { s.SetVolume(v); })
    .Property<bool>(
        "mute", [](const AudioPlayer& s) { return s.mute(); },
        [](AudioPlayer& s, const bool& m) { s.SetMute(m); });

}  // namespace keyhole::engine
