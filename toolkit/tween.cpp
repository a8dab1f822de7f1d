/*
 * Runs tweens of a node's transform or a widget's colour. The start functions pack their target
 * into a record and pass it to StartTween, which files it in a Tweens component on the node, in
 * place of an earlier tween of the same target. Update then ages each record, has Begin read the
 * start value once the delay has passed, and has Apply write the eased value. Ended records leave
 * the list before their callbacks run. A handle finds its record by component and serial.
 */
#include "toolkit/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/node.h"
#include "toolkit/widget.h"

namespace keyhole::toolkit {

// --- Easing ---------------------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // the usual overshoot of about 10 %

// Four parabolas that meet at 1. Since n equals d squared, the first reaches 1 at t = 1/d. Each
// later arc has its low point at centre/d and rises back to 1 at both ends: the second spans 1/d
// to 2/d, so its ends add n * (0.5/d)^2 = 0.25 to its floor of 0.75.
float BounceOut(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  auto arc = [&](float centre, float floor) {
    float u = t - centre / d;
    return n * u * u + floor;
  };
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) return arc(1.5f, 0.75f);
  if (t < 2.5f / d) return arc(2.25f, 0.9375f);
  return arc(2.625f, 0.984375f);
}

// Expects t within [0, 1]. A curve may leave that range: BackIn falls to about -0.1 near t = 0.42.
// BackInOut joins two half-size curves at 0.5, where BackOut(0) is 0.
float EaseInside(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::QuadIn:
      return t * t;
    case Ease::QuadOut:
      return t * (2.0f - t);
    case Ease::QuadInOut:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::CubicIn:
      return t * t * t;
    case Ease::CubicOut:
      return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    case Ease::CubicInOut:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * (1.0f - t) * (1.0f - t) * (1.0f - t);
    case Ease::BackIn:
      return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::BackOut: {
      float u = t - 1.0f;
      return 1.0f + u * u * ((kBack + 1.0f) * u + kBack);
    }
    case Ease::BackInOut:
      return t < 0.5f ? 0.5f * EaseInside(Ease::BackIn, 2.0f * t)
                      : 0.5f + 0.5f * EaseInside(Ease::BackOut, 2.0f * t - 1.0f);
    case Ease::ElasticOut:
      return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) +
             1.0f;
    case Ease::BounceOut:
      return BounceOut(t);
  }
  return t;
}

// The other way round the circle when that is shorter.
float ShortTurn(float from, float to) {
  // The remainder keeps its sign and stays within a turn, so one correction is enough: 350 to 10
  // gives -340, then 20. Exactly half a turn keeps its direction.
  float delta = std::fmod(to - from, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  if (delta < -180.0f) delta += 360.0f;
  return delta;
}

glm::vec4 ColorVector(const engine::Color& c) {
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

// The ends are answered here because a formula can miss them: ElasticOut gives about 1.0005 at t =
// 1.
float ApplyEase(Ease ease, float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  return EaseInside(ease, t);
}

// --- Starting and stopping -------------------------------------------------------------------

TweenHandle StartTween(engine::Node& node, Tweens::Tween tween);

namespace {

// Alpha and Color both write the widget's whole colour, so they count as one target, but
// separately for each widget on the node. Transform tweens match by property alone: a world move
// replaces a local one.
bool SameTarget(const Tweens::Tween& a, const Tweens::Tween& b) {
  using P = Tweens::Property;
  auto colour = [](P p) { return p == P::Alpha || p == P::Color; };
  if (colour(a.property) && colour(b.property)) return a.widget == b.widget;
  return a.property == b.property;
}

Tweens::Tween Make(Tweens::Property property, glm::vec4 to, float duration, TweenOptions options) {
  Tweens::Tween tween;
  tween.property = property;
  tween.to = to;
  // A negative duration becomes 0, which Update treats as a jump to the target.
  tween.duration = std::max(0.0f, duration);
  tween.options = std::move(options);
  return tween;
}

}  // namespace

TweenHandle StartTween(engine::Node& node, Tweens::Tween tween) {
  auto* tweens = node.GetComponent<Tweens>();
  if (!tweens) tweens = node.AddComponent<Tweens>();
  // The old tween goes at once, even if the new one still has a delay to wait out; the property
  // then rests where it was until that delay ends.
  std::erase_if(tweens->tweens_, [&](const Tweens::Tween& t) { return SameTarget(t, tween); });
  tween.serial = ++tweens->lastSerial_;
  tweens->tweens_.push_back(std::move(tween));
  // Update disables the component when its list runs empty, so a new tween has to wake it.
  tweens->SetEnabled(true);
  return {tweens, tweens->lastSerial_};
}

TweenHandle MoveTo(engine::Node& node, glm::vec3 position, float duration, TweenOptions options) {
  return StartTween(node, Make(Tweens::Property::Position, glm::vec4(position, 0.0f), duration,
                               std::move(options)));
}

TweenHandle RotateTo(engine::Node& node, glm::vec3 degrees, float duration, TweenOptions options) {
  return StartTween(node, Make(Tweens::Property::Rotation, glm::vec4(degrees, 0.0f), duration,
                               std::move(options)));
}

TweenHandle RotateBy(engine::Node& node, glm::vec3 degrees, float duration, TweenOptions options) {
  Tweens::Tween tween =
      Make(Tweens::Property::Rotation, glm::vec4(degrees, 0.0f), duration, std::move(options));
  // Keeps Begin from shortening the turn: as a target angle, 360 from 0 would come out as no turn
  // at all.
  tween.relative = true;
  return StartTween(node, std::move(tween));
}

TweenHandle ScaleTo(engine::Node& node, glm::vec3 scale, float duration, TweenOptions options) {
  return StartTween(
      node, Make(Tweens::Property::Scale, glm::vec4(scale, 0.0f), duration, std::move(options)));
}

TweenHandle FadeTo(Widget& widget, float alpha, float duration, TweenOptions options) {
  // Only the alpha component of this vector is used; Begin fills in the widget's own red, green
  // and blue.
  Tweens::Tween tween =
      Make(Tweens::Property::Alpha, glm::vec4(alpha), duration, std::move(options));
  tween.widget = &widget;
  return StartTween(widget.node(), std::move(tween));
}

TweenHandle TintTo(Widget& widget, engine::Color color, float duration, TweenOptions options) {
  Tweens::Tween tween =
      Make(Tweens::Property::Color, ColorVector(color), duration, std::move(options));
  tween.widget = &widget;
  return StartTween(widget.node(), std::move(tween));
}

// May leave the list empty with the component still enabled; its next Update disables it. A tween
// that ended in the current Update has already left the list, so cancelling it from another
// tween's callback returns false and its own callback still runs.
bool CancelTween(const TweenHandle& handle) {
  Tweens* tweens = handle.owner.get();
  if (!tweens) return false;
  return std::erase_if(tweens->tweens_,
                       [&](const Tweens::Tween& t) { return t.serial == handle.serial; }) > 0;
}

// Also true while the tween waits out its delay.
bool IsTweening(const TweenHandle& handle) {
  Tweens* tweens = handle.owner.get();
  return tweens && std::any_of(tweens->tweens_.begin(), tweens->tweens_.end(),
                               [&](const Tweens::Tween& t) { return t.serial == handle.serial; });
}

void CancelTweens(engine::Node& node) {
  if (auto* tweens = node.GetComponent<Tweens>()) tweens->tweens_.clear();
}

// --- Running ---------------------------------------------------------------------------------

void Tweens::Begin(Tween& tween) {
  engine::Transform& transform = node().transform();
  bool world = tween.options.worldSpace;
  switch (tween.property) {
    case Property::Position:
      tween.from = glm::vec4(world ? transform.position() : transform.localPosition(), 0.0f);
      break;
    case Property::Rotation: {
      glm::vec3 from = world ? transform.eulerAngles() : transform.localEulerAngles();
      glm::vec3 turn(tween.to);
      // The end angle is stored as start plus turn and may pass 360: from 350 to 10 it becomes
      // 370, so the mix runs forward through 360 instead of back through 180.
      if (!tween.relative) {
        for (int axis = 0; axis < 3; ++axis)
          turn[axis] = ShortTurn(from[axis], tween.to[axis]);
      }
      tween.from = glm::vec4(from, 0.0f);
      tween.to = glm::vec4(from + turn, 0.0f);
      break;
    }
    // Scale is read and written locally whatever worldSpace says.
    case Property::Scale:
      tween.from = glm::vec4(transform.localScale(), 0.0f);
      break;
    case Property::Alpha:
    case Property::Color:
      if (Widget* widget = tween.widget.get()) tween.from = ColorVector(widget->color());
      // A fade takes its red, green and blue from the colour at its start. Apply writes all four
      // channels, so a colour set by other code during the fade is overwritten at the next step.
      if (tween.property == Property::Alpha)
        tween.to = tween.from * glm::vec4(1, 1, 1, 0) + glm::vec4(0, 0, 0, tween.to.a);
      break;
  }
  tween.started = true;
}

bool Tweens::Apply(const Tween& tween, float f) {
  glm::vec4 value = f >= 1.0f ? tween.to : glm::mix(tween.from, tween.to, f);
  engine::Transform& transform = node().transform();
  bool world = tween.options.worldSpace;
  switch (tween.property) {
    case Property::Position:
      world ? transform.SetPosition(glm::vec3(value))
            : transform.SetLocalPosition(glm::vec3(value));
      return true;
    case Property::Rotation:
      world ? transform.SetEulerAngles(glm::vec3(value))
            : transform.SetLocalEulerAngles(glm::vec3(value));
      return true;
    case Property::Scale:
      transform.SetLocalScale(glm::vec3(value));
      return true;
    case Property::Alpha:
    case Property::Color: {
      Widget* widget = tween.widget.get();
      if (!widget) return false;
      widget->SetColor({value.r, value.g, value.b, value.a});
      return true;
    }
  }
  return true;
}

void Tweens::Update() {
  const engine::Time& clock = engine::time();
  // Callbacks and removals wait until the loop is over: a callback may call StartTween, whose
  // erase and push_back would invalidate the iteration over tweens_.
  std::vector<std::function<void()>> finished;
  std::vector<uint32_t> ended;
  for (Tween& tween : tweens_) {
    tween.elapsed += tween.options.ignoreTimeScale ? clock.unscaledDeltaTime() : clock.deltaTime();
    if (tween.elapsed < tween.options.delay) continue;
    if (!tween.started) Begin(tween);
    // With a delay of 0.2 and a duration of 0.3, an elapsed time of 0.35 gives t = 0.5, which
    // QuadOut turns into 0.75. Time past the delay counts towards the motion, and a zero duration
    // finishes on its first step without dividing.
    float t = tween.duration > 0.0f
                  ? std::min(1.0f, (tween.elapsed - tween.options.delay) / tween.duration)
                  : 1.0f;
    if (!Apply(tween, ApplyEase(tween.options.ease, t))) {
      ended.push_back(tween.serial);  // its widget is gone: it just stops
    } else if (t >= 1.0f) {
      ended.push_back(tween.serial);
      if (tween.options.onFinished) finished.push_back(std::move(tween.options.onFinished));
    }
  }
  std::erase_if(tweens_, [&](const Tween& t) {
    return std::find(ended.begin(), ended.end(), t.serial) != ended.end();
  });
  if (tweens_.empty()) SetEnabled(false);
  // After the removal, so a callback may start the next tween of the same property.
  for (auto& callback : finished)
    callback();
}

}  // namespace keyhole::toolkit
