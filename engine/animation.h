// Keyframe animation: clips (data assets of a scene or template file) and the per-node player.
//
// A MotionClip is a list of tracks and events. A track animates one property of the player's
// node or of a node below it (found by a child path such as "Lid/Knob"): position, rotation
// (local Euler degrees) and scale interpolate linearly between keys; alpha interpolates
// linearly too; sprite keys are steps (a key's sprite holds until the next key). Before the
// first key a track holds the first key's value, after the last key the last one.
//
// Alpha and sprite reach drawn things through the Animatable interface, which the toolkit's
// widgets implement; the engine knows nothing of widgets.
//
// An event calls a named operation at a time of the clip. Its receiver is the first component
// of the player's node whose type registered that operation (RegisterClipEvent), else the
// handlers that upper layers add (the toolkit adds its bindable operations). Each frame the
// player fires the events in [previous time, new time): each event once per pass of the clip,
// also when a long frame steps over it; at the end of a once-only clip the end time itself is
// included, and a looping clip fires the events of every pass it completed within the frame.
//
// ClipPlayer holds named clip states; Play(name) restarts one from time 0 and stops the others.
// A state's enabled flag pauses it without stopping it. A clip that plays once ends holding its
// last values and raises `finished`; Stop ends every state without it.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"

namespace keyhole::engine {

class Node;

// What a component that shows the alpha and sprite channels of clips implements.
class Animatable {
 public:
  virtual ~Animatable() = default;
  virtual void SetAnimatedAlpha(float alpha) = 0;
  // Components without a sprite ignore it.
  virtual void SetAnimatedSprite(const std::string& /*spriteName*/) {}
};

enum class ClipProperty { Position, Rotation, Scale, Alpha, Sprite };
enum class ClipWrap { Once, Loop };

struct ClipKey {
  float time = 0.0f;
  glm::vec3 value{0.0f};  // position, rotation (degrees) and scale tracks
  float alpha = 1.0f;     // alpha tracks
  std::string sprite;     // sprite tracks
  KEYHOLE_REFLECTED(ClipKey);
};

struct ClipTrack {
  std::string path;  // below the player's node; empty: the node itself
  ClipProperty property = ClipProperty::Position;
  std::vector<ClipKey> keys;  // ascending time
  KEYHOLE_REFLECTED(ClipTrack);
};

struct ClipEvent {
  float time = 0.0f;
  std::string operation;
  std::string argument;  // handed to handlers that take one
  KEYHOLE_REFLECTED(ClipEvent);
};

class MotionClip final : public Object {
 public:
  std::vector<ClipTrack> tracks;
  std::vector<ClipEvent> events;  // ascending time
  ClipWrap wrap = ClipWrap::Once;
  // Seconds; 0 means up to the last key or event.
  float length = 0.0f;

  float Duration() const;
  // Applies every track at `time` to `root` and the nodes below it.
  void Sample(Node& root, float time) const;

  KEYHOLE_REFLECTED(MotionClip);
};

// Clip-event receivers. A typed registration makes `operation` callable on components of T
// (and of types derived from it); registered once per process from a static initialiser.
struct ClipEventBinding {
  std::function<bool(const Component&)> accepts;
  std::function<void(Component&, const ClipEvent&)> invoke;
};
bool RegisterClipEventBinding(const std::string& operation, std::type_index type,
                              ClipEventBinding binding);
template <class T>
bool RegisterClipEvent(const std::string& operation, void (*invoke)(T&, const ClipEvent&)) {
  return RegisterClipEventBinding(
      operation, typeid(T),
      {[](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
       [invoke](Component& c, const ClipEvent& e) { invoke(static_cast<T&>(c), e); }});
}
// A handler asked when no typed registration takes an event; returns whether it ran it.
using ClipEventFallback = bool (*)(Node& node, const ClipEvent& event);
bool AddClipEventFallback(ClipEventFallback fallback);
// Runs an event on a node; false when nothing there takes it.
bool DispatchClipEvent(Node& node, const ClipEvent& event);

class ClipPlayer final : public Component {
 public:
  struct State {
    std::string name;
    Ref<MotionClip> clip;
    float time = 0.0f;
    float speed = 1.0f;
    ClipWrap wrap = ClipWrap::Once;
    bool playing = false;  // started and neither finished nor stopped
    bool enabled = true;   // false: paused where it is
  };

  // Authored: the clips under their own names, the one Play() and autoPlay start.
  std::vector<Ref<MotionClip>> clips;
  Ref<MotionClip> defaultClip;
  bool autoPlay = true;
  // Multiplies the step of every state.
  float speed = 1.0f;

  // Raised when a once-only clip reaches its end (not on Stop), with the state's name.
  Event<ClipPlayer&, const std::string&> finished;

  // Adds (or replaces) a state for `clip` under `name` (the clip's name when empty).
  State& AddClip(MotionClip& clip, std::string name = {});
  State* FindState(std::string_view name);
  // States keep their addresses while the player lives (events may add states).
  const std::deque<State>& states() const { return states_; }
  std::deque<State>& states() {
    EnsureStates();
    return states_;
  }
  // The name of the state played last (or of the default clip).
  const std::string& clipName() const;

  // Plays the default clip (the first clip when none is set); false when there is none.
  bool Play();
  // Restarts the named state from time 0 and stops the others; false (and a warning) when the
  // player has no clip of that name.
  bool Play(std::string_view name);
  void Stop();
  void Stop(std::string_view name);
  // Some state plays and is enabled.
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;
  // Sets every state's enabled flag (a paused clip resumes with true).
  void SetStatesEnabled(bool enabled);

  void Awake() override;
  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "ClipPlayer"; }

 private:
  KEYHOLE_REFLECTED(ClipPlayer);
  void Advance(State& state, float step);
  // Fires the events with times in [from, to) (or [from, to] when `inclusive`); false when an
  // event restarted or stopped the player.
  bool FireEvents(const MotionClip& clip, float from, float to, bool inclusive);
  void EnsureStates();

  std::deque<State> states_;
  std::string lastPlayed_;
  uint64_t playSerial_ = 0;  // bumped by Play and Stop, so events see that they interrupted
  bool playedOnce_ = false;
  std::vector<std::string> warned_;
};

}  // namespace keyhole::engine
