// EventCamera: the touch dispatcher and its event cameras.
//
// A EventCamera component sits next to an engine Camera and makes that camera an event camera:
// touches are hit-tested through it against the colliders on the layers both of its culling
// mask and of its touchLayers. The static side of the class is the dispatcher itself: once
// a frame, after input and before the Starts, it turns the engine's touches into notifications
// (toolkit/touch_events.h) for the components of the touched node:
//
//   touch down       OnPress(true) to the node under the finger (the "pressed" node)
//   moves            OnDragStart once the touch has moved farther than dragThreshold, then
//                    OnDrag(delta) for every move, to the pressed node
//   touch up         OnDragEnd (when a drag started), OnPress(false), then OnClick when the
//                    touch ends over the pressed node without a drag beyond the threshold;
//                    a handler that calls JudgeClickByDistance() during the touch has the tap
//                    judged by the distance moved instead (at most clickThreshold)
//   mouse wheel      OnScroll(delta) to the node under the pointer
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
#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/physics.h"
#include "toolkit/touch_events.h"

namespace keyhole::toolkit {

class Widget;

// How the release of a touch is judged as a tap.
enum class TapRule {
  None,            // no tap for this touch any more
  Always,          // a tap unless the touch dragged beyond dragThreshold
  WithinDistance,  // a tap unless the touch moved farther than clickThreshold in total
};

// The dispatcher's record of one touch, from touch down to touch up.
struct TouchState {
  int touchId = -1;
  glm::vec2 position{0.0f};           // screen pixels, origin bottom left
  glm::vec2 pressPosition{0.0f};      // where the touch went down
  glm::vec2 delta{0.0f};              // movement of the last step
  glm::vec2 totalDelta{0.0f};         // movement since the touch went down
  engine::Ref<engine::Node> pressed;  // node the touch went down on (receives drags and taps)
  engine::Ref<engine::Node> current;  // node under the touch now
  engine::Ref<engine::Camera> pressedCamera;
  bool dragStarted = false;
  TapRule clickNotification = TapRule::Always;
};

// One hit-test result.
struct TouchHit {
  engine::Node* node = nullptr;
  engine::Camera* camera = nullptr;
  engine::RaycastHit hit;  // world point, distance, collider
};

class EventCamera final : public engine::Component {
 public:
  // Layers whose colliders this camera's touches can reach (together with its culling mask).
  uint32_t touchLayers = engine::kAllLayers;

  // The engine camera on the same node (nullptr when there is none).
  engine::Camera* sceneCamera() const;
  // The mask of this camera's usual ray cast: culling mask and event mask together.
  uint32_t usualMask() const;

  void OnEnable() override;
  void OnDisable() override;
  KEYHOLE_REFLECTED(EventCamera);
  const char* TypeName() const override { return "EventCamera"; }

  // --- Dispatcher state (process-wide) -------------------------------------------------------

  // The inverse-touch switch: while on, touches reach the scene only through touch tunnels.
  static inline bool IsInverseTouchActive = false;
  // The layer that touch tunnels are on.
  static inline std::string InverseTouchLayerName = "InverseTouch";

  // Screen pixels a touch must move before it counts as a drag.
  static inline float dragThreshold = 10.0f;
  // Screen pixels a touch may move and still be a tap once judged by distance.
  static inline float clickThreshold = 20.0f;

  // The touch being dispatched: valid while a notification runs (and until the next one).
  static inline int currentTouchId = -1;
  static inline TouchState* currentTouch = nullptr;
  // The camera of the touch being dispatched (for drags and taps: the camera it went down through).
  static inline engine::Camera* currentCamera = nullptr;
  static inline glm::vec2 lastTouchPosition{0.0f};
  // The last hit of the hit test: its point is where the touch met the interface (its node and
  // collider are set while notifications run, and cleared after the dispatch).
  static inline engine::RaycastHit lastHit{};
  static glm::vec3 lastWorldPosition() { return lastHit.point; }

  // Asks for the current touch's tap to be judged by the distance moved (call from OnDrag).
  static void JudgeClickByDistance();

  // Enabled event cameras in hit-test order (highest camera depth first).
  static std::vector<EventCamera*> EventCameras();
  // The event camera whose culling mask includes the layer (highest depth first); nullptr if none.
  static EventCamera* FindCameraForLayer(int layer);
  // The screen point of a node's widget centre (or collider centre, or position) through the
  // event camera that sees the node's layer; none when no camera does.
  static std::optional<glm::vec2> ScreenPointOf(const engine::Node& node);

  // The hit test described above, with the inverse-touch switch applied.
  static std::optional<TouchHit> Raycast(glm::vec2 screen);
  // One camera's cast against the given layers (no switch involved).
  static std::optional<TouchHit> RaycastCamera(const EventCamera& camera, glm::vec2 screen,
                                               uint32_t layerMask);

  // Turns this frame's input into notifications (the toolkit runs it every frame).
  static void ProcessInput();
  // The record of a touch that is down; nullptr otherwise.
  static const TouchState* GetTouch(int touchId);
  // Forgets every touch without notifying (engine start and end).
  static void ResetTouches();

 private:
  static void Press(TouchState& touch);
  static void Move(TouchState& touch, glm::vec2 position);
  static void Release(TouchState& touch);
  static void Scroll(float delta);
  static void BeginNotification(TouchState* touch, engine::Camera* camera);
  static void SortEventCameras(std::vector<EventCamera*>& out);

  static inline std::vector<EventCamera*> cameras_;
  static inline std::map<int, TouchState> touches_;
};

// Calls `notify` on every component of `node` that implements TouchHandler, in component
// order. Exceptions from handlers are logged and do not stop the others.
void NotifyHandlers(engine::Node* node, const std::function<void(TouchHandler&)>& notify);

}  // namespace keyhole::toolkit
