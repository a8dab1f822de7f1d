// TouchDispatcher: turns the engine's touches into notifications for the touched nodes.
//
// One dispatcher belongs to each Engine (engine state, see Engine::State); the toolkit
// plugin runs it once a frame, after input and before the Starts. Event cameras
// (toolkit/event_camera.h) register with it. For the components of the touched node it calls
// (toolkit/touch_events.h):
//
//   touch down       OnPress(true) to the node under the finger (the "pressed" node)
//   moves            OnDragStart once the touch has moved farther than dragStartDistance, then
//                    OnDrag(delta) for every move, to the pressed node
//   touch up         OnDragEnd (when a drag started), OnPress(false), then OnClick when the
//                    touch ends over the pressed node without a drag beyond the threshold;
//                    a handler that calls JudgeClickByDistance() during the touch has the tap
//                    judged by the distance moved instead (at most tapDistance)
//   mouse wheel      OnScroll(delta) to the node under the pointer
//
// Every finger has its own record (TouchState): pressed node, camera and last hit. While a
// notification runs, currentTouch() is the record of the finger being dispatched, so two
// fingers (one dragging, one tapping) never see each other's state.
//
// Hit test (Raycast): event cameras are tried from the highest camera depth down; the first one
// that hits decides. Among one camera's hits, colliders whose node's widget is disabled are
// passed over, and the widget drawn on top wins: the higher panel sorting order, then the higher
// widget depth, then the nearest hit. While IsInverseTouchActive is on, a camera takes part only
// where a collider on the layer named InverseTouchLayerName (a touch tunnel) lies under the
// point: it first casts against that layer alone and, only when that hits, makes its usual cast.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "toolkit/touch_events.h"

namespace keyhole::engine {
class Engine;
}

namespace keyhole::toolkit {

class EventCamera;

// How the release of a touch is judged as a tap.
enum class TapRule {
  None,            // no tap for this touch any more
  Always,          // a tap unless the touch dragged beyond dragStartDistance
  WithinDistance,  // a tap unless the touch moved farther than tapDistance in total
};

// The dispatcher's record of one finger, from touch down to touch up.
struct TouchState {
  int touchId = -1;
  glm::vec2 position{0.0f};           // screen pixels, origin bottom left
  glm::vec2 pressPosition{0.0f};      // where the touch went down
  glm::vec2 delta{0.0f};              // movement of the last step
  glm::vec2 totalDelta{0.0f};         // movement since the touch went down
  engine::Ref<engine::Node> pressed;  // node the touch went down on (receives drags and taps)
  engine::Ref<engine::Node> current;  // node under the touch now
  engine::Ref<engine::Camera> pressedCamera;
  // The camera of this touch's notifications: for drags and taps the one it went down through,
  // otherwise the one that hit (or the first event camera).
  engine::Ref<engine::Camera> camera;
  // The last hit of this touch: its point is where the touch met the interface; its node and
  // collider are only meant to be read while the touch's notifications run.
  engine::RaycastHit hit;
  bool dragStarted = false;
  TapRule tapRule = TapRule::Always;
};

// One hit-test result.
struct TouchHit {
  engine::Node* node = nullptr;
  engine::Camera* camera = nullptr;
  engine::RaycastHit hit;  // world point, distance, collider
};

class TouchDispatcher {
 public:
  // The dispatcher of the running engine.
  static TouchDispatcher& Get();

  // The inverse-touch switch: while on, touches reach the scene only through touch tunnels.
  bool IsInverseTouchActive = false;
  // The layer that touch tunnels are on.
  std::string InverseTouchLayerName = "InverseTouch";
  // Screen pixels a touch must move before it counts as a drag.
  float dragStartDistance = 10.0f;
  // Screen pixels a touch may move and still be a tap once judged by distance.
  float tapDistance = 20.0f;

  // The finger being dispatched while its notifications run; nullptr otherwise.
  const TouchState* currentTouch() const { return current_; }
  int currentTouchId() const { return current_ ? current_->touchId : -1; }
  // The camera of the finger being dispatched; nullptr outside notifications.
  engine::Camera* currentCamera() const { return current_ ? current_->camera.get() : nullptr; }
  // Where the last dispatched touch was, and where it met the interface (kept after dispatch).
  glm::vec2 lastTouchPosition() const { return lastPosition_; }
  glm::vec3 lastWorldPosition() const { return lastWorldPosition_; }
  // Asks for the current touch's tap to be judged by the distance moved (call from OnDrag).
  void JudgeClickByDistance();

  // Enabled event cameras in hit-test order (highest camera depth first).
  std::vector<EventCamera*> EventCameras() const;
  // The event camera whose culling mask includes the layer (highest depth first); nullptr if none.
  EventCamera* FindCameraForLayer(int layer) const;
  // Where a tap on the node lands: the centre of its collider (else of its widget, else its
  // position) through the event camera that sees the node's layer; none when no camera does.
  std::optional<glm::vec2> ScreenPointOf(const engine::Node& node) const;

  // The hit test described above, with the inverse-touch switch applied.
  std::optional<TouchHit> Raycast(glm::vec2 screen);
  // One camera's cast against the given layers (no switch involved).
  static std::optional<TouchHit> RaycastCamera(const EventCamera& camera, glm::vec2 screen,
                                               uint32_t layerMask);

  // Turns this frame's input into notifications (the toolkit runs it every frame).
  void ProcessInput();
  // The record of a touch that is down; nullptr otherwise.
  const TouchState* GetTouch(int touchId) const;
  // Forgets every touch without notifying.
  void ResetTouches();

  // Event cameras join while enabled.
  void AddCamera(EventCamera* camera) { cameras_.push_back(camera); }
  void RemoveCamera(EventCamera* camera) { std::erase(cameras_, camera); }

 private:
  void Press(TouchState& touch);
  void Move(TouchState& touch, glm::vec2 position);
  void Release(TouchState& touch);
  void Scroll(float delta);
  void Locate(TouchState& touch);
  void Begin(TouchState& touch);
  void SortEventCameras(std::vector<EventCamera*>& out) const;

  std::vector<EventCamera*> cameras_;
  // Kept between casts: dispatching a touch allocates nothing in a steady state.
  std::vector<EventCamera*> sorted_;
  std::map<int, TouchState> touches_;
  TouchState* current_ = nullptr;
  glm::vec2 lastPosition_{0.0f};
  glm::vec3 lastWorldPosition_{0.0f};
};

// The running engine's dispatcher's ScreenPointOf: the one rule for where a tap on a node lands
// (scripted taps and tests use it).
inline std::optional<glm::vec2> ScreenPointOf(const engine::Node& node) {
  return TouchDispatcher::Get().ScreenPointOf(node);
}

// Calls `notify` on every component of `node` that implements TouchHandler, in component
// order. Exceptions from handlers are logged and do not stop the others.
void NotifyHandlers(engine::Node* node, const std::function<void(TouchHandler&)>& notify);

}  // namespace keyhole::toolkit
