// Touch notifications: the interface that components implement to hear about touches on their
// node.
//
// The touch dispatcher (toolkit/touch_dispatcher.h) hit-tests every touch and calls these on each
// component of the touched node that implements TouchHandler, in component order, whether or
// not the component is enabled (like messages sent to a node; handlers check their own state).
// While a handler runs, TouchDispatcher::currentTouch() is the record of the finger being
// dispatched (its id, position, camera and hit).
//
//   class Dial : public engine::Component, public toolkit::TouchHandler {
//     void OnPress(bool pressed) override { ... }
//     void OnDrag(glm::vec2 delta) override {
//       toolkit::TouchDispatcher::Get().JudgeClickByDistance();  // a long turn is not a tap
//       ...
//     }
//   };
#pragma once

#include <glm/glm.hpp>

namespace keyhole::toolkit {

class TouchHandler {
 public:
  virtual ~TouchHandler() = default;

  // A touch went down on the node (true), or the touch that went down on it ended (false).
  virtual void OnPress(bool /*pressed*/) {}
  // The touch that went down on the node ended on it without dragging beyond the threshold
  // (or, once a handler asked for it, without moving farther than the click threshold).
  virtual void OnClick() {}
  // The touch that went down on the node moved farther than the drag threshold.
  virtual void OnDragStart() {}
  // Every move of a started drag; delta in screen pixels (y up).
  virtual void OnDrag(glm::vec2 /*delta*/) {}
  // The touch of a started drag ended (before OnPress(false)).
  virtual void OnDragEnd() {}
  // The mouse wheel turned over the node (positive: away from the user).
  virtual void OnScroll(float /*delta*/) {}
};

}  // namespace keyhole::toolkit
