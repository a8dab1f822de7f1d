// Tweens: a property of a node or widget moves from its current value to a target over a
// duration, shaped by an easing curve, after an optional delay.
//
//   TweenOptions options;
//   options.ease = Ease::BackOut;
//   options.onFinished = [] { ... };
//   TweenHandle handle = MoveTo(node, {120, 0, 0}, 0.3f, options);
//   CancelTween(handle);  // stops where it is; onFinished is not called
//
// Transform tweens (MoveTo, RotateTo, RotateBy, ScaleTo) need no widget; FadeTo and TintTo work
// on a widget's colour. The start value is read when the tween starts moving (after its delay),
// so chained tweens pick up where the previous one ended. A new tween of the same property on
// the same node (or widget) replaces the running one, whose onFinished is then not called.
//
// The tweens of a node live in a Tweens component on it, so they end with the node: a tween on
// a destroyed node (or a fade of a destroyed widget) just stops, without calling back.
// onFinished runs once, after the final value is set and the tween is gone, so it may start
// the next tween of the same property.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"

namespace keyhole::engine {
class Node;
}

namespace keyhole::toolkit {

class Widget;

enum class Ease {
  Linear,
  QuadIn,
  QuadOut,
  QuadInOut,
  CubicIn,
  CubicOut,
  CubicInOut,
  BackIn,   // pulls back a little before leaving
  BackOut,  // overshoots a little before settling
  BackInOut,
  ElasticOut,
  BounceOut,
};

// The eased fraction for a linear fraction t in [0, 1]: 0 at 0 and exactly 1 at 1.
float ApplyEase(Ease ease, float t);

struct TweenOptions {
  Ease ease = Ease::QuadOut;
  float delay = 0.0f;
  // Transform tweens: world position instead of local.
  bool worldSpace = false;
  // Run on unscaled time (menus that move while the game is paused).
  bool ignoreTimeScale = false;
  std::function<void()> onFinished{};
};

class Tweens;

// Names one tween; reads as finished once the tween ended, was cancelled or its node is gone.
struct TweenHandle {
  engine::Ref<Tweens> owner;
  uint32_t serial = 0;
};

TweenHandle MoveTo(engine::Node& node, glm::vec3 position, float duration,
                   TweenOptions options = {});
// To local Euler angles, each axis the short way round.
TweenHandle RotateTo(engine::Node& node, glm::vec3 degrees, float duration,
                     TweenOptions options = {});
// Turns by exactly `degrees` (a whole turn is 360).
TweenHandle RotateBy(engine::Node& node, glm::vec3 degrees, float duration,
                     TweenOptions options = {});
TweenHandle ScaleTo(engine::Node& node, glm::vec3 scale, float duration, TweenOptions options = {});
TweenHandle FadeTo(Widget& widget, float alpha, float duration, TweenOptions options = {});
// The colour's alpha is tweened too.
TweenHandle TintTo(Widget& widget, engine::Color color, float duration, TweenOptions options = {});

// Stops a tween where it is, without onFinished; false when it had already ended.
bool CancelTween(const TweenHandle& handle);
bool IsTweening(const TweenHandle& handle);
// Stops every tween of a node.
void CancelTweens(engine::Node& node);

// The running tweens of one node. Added by the functions above; idle (disabled) when empty.
class Tweens final : public engine::Component {
 public:
  enum class Property { Position, Rotation, Scale, Alpha, Color };

  struct Tween {
    uint32_t serial = 0;
    Property property = Property::Position;
    engine::Ref<Widget> widget;  // Alpha and Color
    glm::vec4 from{0.0f};
    glm::vec4 to{0.0f};  // for RotateBy: the turn
    bool relative = false;
    bool started = false;
    float duration = 0.0f;
    float elapsed = 0.0f;
    TweenOptions options;
  };

  size_t count() const { return tweens_.size(); }

  void Update() override;
  const char* TypeName() const override { return "Tweens"; }

 private:
  friend TweenHandle StartTween(engine::Node& node, Tween tween);
  friend bool CancelTween(const TweenHandle& handle);
  friend bool IsTweening(const TweenHandle& handle);
  friend void CancelTweens(engine::Node& node);

  void Begin(Tween& tween);
  // Writes the value at eased fraction f; false when its widget is gone.
  bool Apply(const Tween& tween, float f);

  std::vector<Tween> tweens_;
  uint32_t lastSerial_ = 0;
};

}  // namespace keyhole::toolkit
