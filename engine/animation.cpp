/*
 * Samples keyframed clips onto a node tree and plays them over time, calling out to components
 * when the playhead passes a clip event. Each frame Update passes a scaled step to Advance, which
 * moves a state's time, poses the nodes through MotionClip::Sample and then hands the events it
 * crossed to FireEvents and DispatchClipEvent. Event handlers may play or stop clips on the same
 * player, so playSerial_ is raised by those calls and compared after handlers run, to abandon work
 * that has been overtaken. Keys and events must be in ascending time.
 */
#include "engine/animation.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"

namespace keyhole::engine {
namespace {

// --- Sampling ------------------------------------------------------------------------------

// The index of the last key at or before `time` (0 when time is before every key).
size_t KeyAtOrBefore(const std::vector<ClipKey>& keys, float time) {
  // Finds the first key strictly later than `time`, then steps back one. With keys at 0, 1, 1 and
  // 2, time 1 gives index 2, so the later of two keys at the same time wins. An empty list also
  // gives 0, so callers must rule that out.
  auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                [](float t, const ClipKey& key) { return t < key.time; });
  return after == keys.begin() ? 0 : static_cast<size_t>(after - keys.begin()) - 1;
}

// Fraction of the way from key i to key i + 1 at `time`, or none past the last key.
float Between(const std::vector<ClipKey>& keys, size_t i, float time) {
  // Returning 0 at the last key, or before the first, tells the samplers to hold key i and not
  // read key i + 1, which may not exist.
  if (i + 1 >= keys.size() || time <= keys[i].time) return 0.0f;
  float span = keys[i + 1].time - keys[i].time;
  // With keys at 1 and 3, time 1.5 gives 0.5 / 2 = 0.25.
  return span > 0.0f ? std::min(1.0f, (time - keys[i].time) / span) : 1.0f;
}

glm::vec3 SampleVector(const std::vector<ClipKey>& keys, float time) {
  size_t i = KeyAtOrBefore(keys, time);
  float f = Between(keys, i, time);
  return f > 0.0f ? glm::mix(keys[i].value, keys[i + 1].value, f) : keys[i].value;
}

float SampleAlpha(const std::vector<ClipKey>& keys, float time) {
  size_t i = KeyAtOrBefore(keys, time);
  float f = Between(keys, i, time);
  return f > 0.0f ? keys[i].alpha + (keys[i + 1].alpha - keys[i].alpha) * f : keys[i].alpha;
}

Animatable* FindAnimatable(const Node& node) {
  for (const auto& component : node.components()) {
    if (auto* animatable = dynamic_cast<Animatable*>(component.get())) return animatable;
  }
  return nullptr;
}

void ApplyTrack(const ClipTrack& track, Node& target, float time) {
  Transform& transform = target.transform();
  switch (track.property) {
    case ClipProperty::Position:
      transform.SetLocalPosition(SampleVector(track.keys, time));
      break;
    case ClipProperty::Rotation:
      // Angles are blended per component, not along the shortest turn: halfway from 350 to 10 is
      // 180.
      transform.SetLocalEulerAngles(SampleVector(track.keys, time));
      break;
    case ClipProperty::Scale:
      transform.SetLocalScale(SampleVector(track.keys, time));
      break;
    case ClipProperty::Alpha:
      if (Animatable* animatable = FindAnimatable(target))
        animatable->SetAnimatedAlpha(SampleAlpha(track.keys, time));
      break;
    case ClipProperty::Sprite:
      if (Animatable* animatable = FindAnimatable(target))
        animatable->SetAnimatedSprite(track.keys[KeyAtOrBefore(track.keys, time)].sprite);
      break;
  }
}

// --- Event receivers -----------------------------------------------------------------------

struct Binding {
  std::type_index type;
  ClipEventBinding binding;
};

// Registered from static initialisers: type metadata of the process, like the reflection
// registry, not state of a running game.
std::map<std::string, std::vector<Binding>, std::less<>>& Bindings() {
  // A local static is built on first call, so static initialisers in other source files can
  // register in whatever order they run.
  static std::map<std::string, std::vector<Binding>, std::less<>> bindings;
  return bindings;
}

std::vector<ClipEventFallback>& Fallbacks() {
  static std::vector<ClipEventFallback> fallbacks;
  return fallbacks;
}

}  // namespace

// --- MotionClip -----------------------------------------------------------------------------

float MotionClip::Duration() const {
  // A positive authored length wins even if keys or events lie beyond it. Otherwise the latest key
  // or event counts: a track ending at 1.5 and an event at 2 give 2. An empty clip lasts 0.
  if (length > 0.0f) return length;
  float last = 0.0f;
  for (const ClipTrack& track : tracks) {
    if (!track.keys.empty()) last = std::max(last, track.keys.back().time);
  }
  for (const ClipEvent& event : events)
    last = std::max(last, event.time);
  return last;
}

void MotionClip::Sample(Node& root, float time) const {
  for (const ClipTrack& track : tracks) {
    if (track.keys.empty()) continue;
    // Paths are resolved from the root on each sample, and a track whose node is not found is
    // skipped silently, so one clip can serve trees that lack some of its nodes.
    Node* target = track.path.empty() ? &root : root.Find(track.path);
    if (target) ApplyTrack(track, *target, time);
  }
}

// --- Event dispatch --------------------------------------------------------------------------

bool RegisterClipEventBinding(const std::string& operation, std::type_index type,
                              ClipEventBinding binding) {
  // There is one binding per operation and type: registering the pair again replaces the handler
  // but keeps its place in the order that dispatch tries.
  auto& entries = Bindings()[operation];
  auto same = [&](const Binding& b) { return b.type == type; };
  if (auto it = std::find_if(entries.begin(), entries.end(), same); it != entries.end()) {
    it->binding = std::move(binding);
  } else {
    entries.push_back({type, std::move(binding)});
  }
  return true;
}

bool AddClipEventFallback(ClipEventFallback fallback) {
  Fallbacks().push_back(fallback);
  return true;
}

// At most one receiver gets the event. Components are tried in node order, each against the
// operation's bindings, and fallbacks run only if none accepts. Returning straight after invoke
// also keeps the loop from walking a component list the handler may have changed.
bool DispatchClipEvent(Node& node, const ClipEvent& event) {
  if (auto it = Bindings().find(event.operation); it != Bindings().end()) {
    for (const auto& component : node.components()) {
      for (const Binding& b : it->second) {
        if (b.binding.accepts(*component)) {
          b.binding.invoke(*component, event);
          return true;
        }
      }
    }
  }
  for (ClipEventFallback fallback : Fallbacks()) {
    if (fallback(node, event)) return true;
  }
  return false;
}

// --- ClipPlayer -----------------------------------------------------------------------------

ClipPlayer::State& ClipPlayer::AddClip(MotionClip& clip, std::string name) {
  if (name.empty()) name = clip.GetName();
  auto same = [&](const State& s) { return s.name == name; };
  if (auto existing = std::find_if(states_.begin(), states_.end(), same);
      existing != states_.end()) {
    // Adding under a name in use swaps the clip and resets the wrap mode, but leaves the state's
    // time and playing flag alone.
    existing->clip = &clip;
    existing->wrap = clip.wrap;
    return *existing;
  }
  State state;
  state.name = std::move(name);
  state.clip = &clip;
  state.wrap = clip.wrap;
  states_.push_back(std::move(state));
  return states_.back();
}

ClipPlayer::State* ClipPlayer::FindState(std::string_view name) {
  EnsureStates();
  for (State& state : states_) {
    if (state.name == name) return &state;
  }
  return nullptr;
}

const std::string& ClipPlayer::clipName() const {
  // Keeps naming the last clip played even after it stops; the default clip's name stands in only
  // until something has played.
  if (!lastPlayed_.empty() || !defaultClip) return lastPlayed_;
  return defaultClip->GetName();
}

// States for the authored clips, made on first use (content sets `clips` after construction).
void ClipPlayer::EnsureStates() {
  // Matching by clip, not by name, keeps a clip that code added under another name from getting a
  // second state.
  auto known = [&](const MotionClip* clip) {
    return std::any_of(states_.begin(), states_.end(),
                       [&](const State& s) { return s.clip.get() == clip; });
  };
  for (const Ref<MotionClip>& ref : clips) {
    if (MotionClip* clip = ref.get(); clip && !known(clip)) AddClip(*clip);
  }
  if (MotionClip* clip = defaultClip.get(); clip && !known(clip)) AddClip(*clip);
}

bool ClipPlayer::Play() {
  EnsureStates();
  if (MotionClip* clip = defaultClip.get()) {
    for (const State& state : states_) {
      // The state is found by its clip because its name may differ from the clip's. The name is
      // copied so that the view passed on does not point into states_.
      if (state.clip.get() == clip) return Play(std::string(state.name));
    }
  }
  if (states_.empty()) return false;
  return Play(std::string(states_.front().name));
}

// Switches to the named clip from its start, even if it is already playing, and stops all others.
// An unknown name changes nothing and returns false.
bool ClipPlayer::Play(std::string_view name) {
  State* target = FindState(name);
  MotionClip* clip = target ? target->clip.get() : nullptr;
  if (!clip) {
    log::Warning("Clip '{}' not found on {}", name, node().name());
    return false;
  }
  ++playSerial_;
  playedOnce_ = true;
  for (State& state : states_)
    state.playing = false;
  target->time = 0.0f;
  target->playing = true;
  target->enabled = true;
  lastPlayed_ = target->name;
  // Shows the first pose at once instead of waiting for the next Update. Events at time 0 are not
  // fired here but by the first Advance.
  clip->Sample(node(), 0.0f);
  return true;
}

// Rewinds without sampling, so the nodes keep the pose they had.
void ClipPlayer::Stop() {
  ++playSerial_;
  for (State& state : states_) {
    state.playing = false;
    state.time = 0.0f;
  }
}

void ClipPlayer::Stop(std::string_view name) {
  if (State* state = FindState(name)) {
    ++playSerial_;
    state->playing = false;
    state->time = 0.0f;
  }
}

bool ClipPlayer::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(),
                     [](const State& s) { return s.playing && s.enabled; });
}

bool ClipPlayer::IsPlaying(std::string_view name) const {
  return std::any_of(states_.begin(), states_.end(),
                     [&](const State& s) { return s.name == name && s.playing && s.enabled; });
}

// Pauses rather than stops: playing flags and times are kept, so enabling again resumes where each
// state was.
void ClipPlayer::SetStatesEnabled(bool enabled) {
  EnsureStates();
  for (State& state : states_)
    state.enabled = enabled;
}

void ClipPlayer::Awake() {
  EnsureStates();
}

void ClipPlayer::Start() {
  EnsureStates();
  // Creation plays the default clip unless code played something first.
  if (autoPlay && !playedOnce_) Play();
}

void ClipPlayer::Update() {
  // Negative speeds count as 0, so clips never run backwards, and a paused clock fires no events.
  float step = time().deltaTime() * std::max(0.0f, speed);
  if (step <= 0.0f) return;
  uint64_t serial = playSerial_;
  for (State& state : states_) {
    if (state.playing && state.enabled) Advance(state, step * std::max(0.0f, state.speed));
    // An event that played or stopped a clip has taken over; what it started runs next frame.
    if (playSerial_ != serial) return;
  }
}

bool ClipPlayer::FireEvents(const MotionClip& clip, float from, float to, bool inclusive) {
  uint64_t serial = playSerial_;
  for (size_t i = 0; i < clip.events.size(); ++i) {
    const ClipEvent& event = clip.events[i];
    // The range includes `from` but not `to`, so an event on the border of two steps fires once:
    // for steps 0 to 0.5 and 0.5 to 1, an event at 0.5 belongs to the second. `inclusive` adds the
    // end, for when no later step will cover it.
    bool inside = event.time >= from && (event.time < to || (inclusive && event.time <= to));
    if (!inside) continue;
    if (!DispatchClipEvent(node(), event) &&
        std::find(warned_.begin(), warned_.end(), event.operation) == warned_.end()) {
      log::Warning("Clip event '{}' has no receiver on {}", event.operation, node().name());
      warned_.push_back(event.operation);
    }
    // False tells Advance that a handler played or stopped something, so it must not touch the
    // state again.
    if (playSerial_ != serial) return false;
  }
  return true;
}

void ClipPlayer::Advance(State& state, float step) {
  MotionClip* clip = state.clip.get();
  if (!clip) {
    state.playing = false;
    return;
  }
  const float duration = clip->Duration();
  float from = state.time;
  float to = from + step;
  // For a duration of 1, time 0.8 and step 2.5, `to` is 3.3: the passes fire 0.8 to 1, then 0 to 1
  // twice, and 0.3 is left for the ordinary step below. A looping clip of zero duration takes the
  // once-only branch instead, as it could never use up the step.
  if (state.wrap == ClipWrap::Loop && duration > 0.0f) {
    // Each pass completed in this step shows its end and fires its events up to the end.
    constexpr int kMaxPasses = 64;
    for (int pass = 0; to >= duration && pass < kMaxPasses; ++pass) {
      state.time = duration;
      clip->Sample(node(), duration);
      if (!FireEvents(*clip, from, duration, true)) return;
      from = 0.0f;
      to -= duration;
    }
    // After 64 passes the remaining whole loops are dropped without their events, which bounds the
    // work of a huge step.
    if (to >= duration) to = std::fmod(to, duration);
  } else if (to >= duration) {
    // A once-only clip ends on its last values; its last events fire, then `finished`.
    state.time = duration;
    clip->Sample(node(), duration);
    // If a handler took over, it may have restarted this very state, so it is neither marked
    // stopped nor reported as finished.
    if (!FireEvents(*clip, from, duration, true)) return;
    // Cleared before `finished` is raised, so that a handler calling Play is not undone
    // afterwards.
    state.playing = false;
    std::string name = state.name;  // a handler may add states
    finished.Raise(*this, name);
    return;
  }
  // Time is stored before events fire, so a rewind made by a handler's Play or Stop survives.
  state.time = to;
  clip->Sample(node(), to);
  FireEvents(*clip, from, to, false);
}

// --- Reflection ------------------------------------------------------------------------------

KEYHOLE_ENUM(ClipProperty)
    .Value("Position", ClipProperty::Position)
    .Value("Rotation", ClipProperty::Rotation)
    .Value("Scale", ClipProperty::Scale)
    .Value("Alpha", ClipProperty::Alpha)
    .Value("Sprite", ClipProperty::Sprite);

KEYHOLE_ENUM(ClipWrap).Value("Once", ClipWrap::Once).Value("Loop", ClipWrap::Loop);

KEYHOLE_RECORD(ClipKey)
    .Field("time", &ClipKey::time)
    .Field("value", &ClipKey::value)
    .Field("alpha", &ClipKey::alpha)
    .Field("sprite", &ClipKey::sprite)
    .Sprite();

KEYHOLE_RECORD(ClipTrack)
    .Field("path", &ClipTrack::path)
    .Field("property", &ClipTrack::property)
    .Field("keys", &ClipTrack::keys)
    .Validate([](const ClipTrack& track, std::vector<std::string>& problems) {
      for (size_t i = 1; i < track.keys.size(); ++i) {
        // Equal times are allowed and make a jump in value; a falling time would break the binary
        // search in KeyAtOrBefore. Only the first break is reported.
        if (track.keys[i].time < track.keys[i - 1].time) {
          problems.push_back("keys must be in ascending time");
          return;
        }
      }
    });

KEYHOLE_RECORD(ClipEvent)
    .Field("time", &ClipEvent::time)
    .Field("operation", &ClipEvent::operation)
    .Required()
    .Field("argument", &ClipEvent::argument);

KEYHOLE_ASSET(MotionClip)
    .Field("tracks", &MotionClip::tracks)
    .Field("events", &MotionClip::events)
    .Field("wrap", &MotionClip::wrap)
    .Field("length", &MotionClip::length)
    .Validate([](const MotionClip& clip, std::vector<std::string>& problems) {
      for (size_t i = 1; i < clip.events.size(); ++i) {
        // FireEvents walks the list in stored order, so this makes events crossed in one step fire
        // in order of time.
        if (clip.events[i].time < clip.events[i - 1].time) {
          problems.push_back("events must be in ascending time");
          return;
        }
      }
    });

// Only authored settings are listed; playback data such as states_ and lastPlayed_ builds up at
// run time.
KEYHOLE_COMPONENT(ClipPlayer)
    .Field("clips", &ClipPlayer::clips)
    .Field("defaultClip", &ClipPlayer::defaultClip)
    .Field("autoPlay", &ClipPlayer::autoPlay)
    .Field("speed", &ClipPlayer::speed);

}  // namespace keyhole::engine
