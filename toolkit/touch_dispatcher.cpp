#include "toolkit/touch_dispatcher.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "engine/engine.h"
#include "engine/log.h"
#include "toolkit/event_camera.h"
#include "toolkit/panel.h"
#include "toolkit/widget.h"

namespace keyhole::toolkit {

TouchDispatcher& TouchDispatcher::Get() {
  return engine::engine().State<TouchDispatcher>();
}

void TouchDispatcher::JudgeClickByDistance() {
  // None is final for a touch: once it has moved too far, a later call from OnDrag cannot make it
  // a tap again.
  if (current_ && current_->tapRule != TapRule::None) {
    current_->tapRule = TapRule::WithinDistance;
  }
}

void TouchDispatcher::SortEventCameras(std::vector<EventCamera*>& out) const {
  // Highest depth first, equal depths in enabling order; sorted by insertion, which (unlike
  // stable_sort) needs no scratch memory.
  out.clear();
  auto higher = [](EventCamera* a, EventCamera* b) {
    return a->sceneCamera()->depth > b->sceneCamera()->depth;
  };
  for (EventCamera* c : cameras_) {
    engine::Camera* camera = c->sceneCamera();
    // Cameras without a scene camera are left out here, which is why the comparison above can
    // dereference sceneCamera() unchecked. upper_bound places a camera after those of equal depth:
    // depths 1, 3, 1 for A, B, C come out as B, A, C.
    if (camera && camera->activeAndEnabled())
      out.insert(std::upper_bound(out.begin(), out.end(), c, higher), c);
  }
}

std::vector<EventCamera*> TouchDispatcher::EventCameras() const {
  std::vector<EventCamera*> out;
  SortEventCameras(out);
  return out;
}

EventCamera* TouchDispatcher::FindCameraForLayer(int layer) const {
  for (EventCamera* c : EventCameras()) {
    // The mask holds one bit per layer, so layer 5 is tested with the value 32.
    if (c->sceneCamera()->cullingMask & (1u << layer)) return c;
  }
  return nullptr;
}

std::optional<glm::vec2> TouchDispatcher::ScreenPointOf(const engine::Node& node) const {
  EventCamera* camera = FindCameraForLayer(node.layer());
  if (!camera) return std::nullopt;
  // The collider first: it is what a tap must land in, and it need not sit on the widget.
  glm::vec3 world = node.transform().position();
  if (auto* box = node.GetComponent<engine::BoxCollider>()) {
    world = node.transform().TransformPoint(box->center());
  } else if (auto* widget = node.GetComponent<Widget>()) {
    auto corners = widget->worldCorners();
    world = (corners[0] + corners[2]) * 0.5f;
  }
  return glm::vec2(camera->sceneCamera()->WorldToScreenPoint(world));
}

std::optional<TouchHit> TouchDispatcher::RaycastCamera(const EventCamera& eventCamera,
                                                       glm::vec2 screen, uint32_t layerMask) {
  engine::Camera* camera = eventCamera.sceneCamera();
  // An empty mask never hits; Raycast relies on this when the tunnel layer does not exist.
  if (!camera || layerMask == 0) return std::nullopt;
  engine::Ray ray = camera->ScreenPointToRay(screen);
  float reach = camera->farClipPlane - camera->nearClipPlane;

  // The widget drawn on top wins: higher sorting order, then higher depth, then the nearest.
  std::optional<TouchHit> best;
  std::tuple<int, int, float> bestKey{};
  engine::engine().physics().ForEachHit(ray, reach, layerMask, [&](const engine::RaycastHit& hit) {
    if (Panel::ClipsOut(*hit.node, hit.point)) return;  // outside a clipping panel's rectangle
    int order = 0;
    int depth = 0;
    if (auto* widget = hit.node->GetComponent<Widget>()) {
      if (!widget->enabled()) return;
      order = widget->sortingOrder();
      depth = widget->depth;
    } else if (auto* panel = hit.node->GetComponentInParent<Panel>(true)) {
      order = panel->sortingOrder;
    }
    // Tuples compare from left to right, so order 2 with depth 0 beats order 1 with depth 9. The
    // distance is negated to make nearer hits larger: at equal order and depth, a hit at 3 (-3)
    // beats one at 5 (-5). On a full tie the hit reported first stays.
    std::tuple<int, int, float> key{order, depth, -hit.distance};
    if (!best || key > bestKey) {
      bestKey = key;
      best = TouchHit{hit.node, camera, hit};
    }
  });
  return best;
}

std::optional<TouchHit> TouchDispatcher::Raycast(glm::vec2 screen) {
  uint32_t tunnelMask = 0;
  if (IsInverseTouchActive) {
    int layer = engine::engine().physics().layers().NameToLayer(InverseTouchLayerName);
    // An unknown layer name leaves the mask at 0, so with the switch on every camera is skipped
    // and nothing is hit. Layer 9 would give 512.
    if (layer >= 0) tunnelMask = 1u << layer;
  }
  SortEventCameras(sorted_);
  for (EventCamera* camera : sorted_) {
    // With the switch on, a camera counts only where a touch tunnel lies under the point.
    if (IsInverseTouchActive && !RaycastCamera(*camera, screen, tunnelMask)) continue;
    if (auto hit = RaycastCamera(*camera, screen, camera->usualMask())) return hit;
  }
  return std::nullopt;
}

void NotifyHandlers(engine::Node* node, const std::function<void(TouchHandler&)>& notify) {
  if (!node) return;
  // A snapshot: handlers may add or remove components while they run. Nodes have a few
  // components, so the snapshot lives on the stack unless there are many handlers.
  struct Entry {
    engine::Ref<engine::Component> component;
    TouchHandler* handler;
  };
  // The first eight handlers go into the array and the rest into the vector, in component order.
  // The ninth has index 8 and is read back as more[0].
  constexpr size_t kOnStack = 8;
  std::array<Entry, kOnStack> onStack;
  std::vector<Entry> more;
  size_t count = 0;
  for (const auto& component : node->components()) {
    // TouchHandler is a separate interface, not a base of Component, so only a dynamic cast can
    // find it. The raw handler pointer is usable only while the component lives, hence the Ref
    // stored beside it.
    auto* handler = dynamic_cast<TouchHandler*>(component.get());
    if (!handler) continue;
    Entry entry{component.get(), handler};
    if (count < kOnStack)
      onStack[count] = entry;
    else
      more.push_back(entry);
    ++count;
  }
  for (size_t i = 0; i < count; ++i) {
    const Entry& entry = i < kOnStack ? onStack[i] : more[i - kOnStack];
    if (!entry.component.get()) continue;  // removed by an earlier handler
    // Caught per handler, so the remaining ones still run. Only exceptions derived from
    // std::exception are caught; others leave this function.
    try {
      notify(*entry.handler);
    } catch (const std::exception& error) {
      engine::log::Exception(error);
    }
  }
}

void TouchDispatcher::Begin(TouchState& touch) {
  // Must run before any notification, because handlers reach the touch through current_. The
  // pointer stays valid while other fingers come and go, since std::map does not move its
  // elements.
  current_ = &touch;
  lastPosition_ = touch.position;
}

// Hit-tests a touch's position and records what is under it in the touch's own record.
void TouchDispatcher::Locate(TouchState& touch) {
  auto hit = Raycast(touch.position);
  touch.current = hit ? hit->node : nullptr;
  touch.hit = hit ? hit->hit : engine::RaycastHit{};
  if (hit) {
    touch.camera = hit->camera;
  } else {
    // Over empty space the touch still gets a camera, the first enabled one in depth order, or
    // null when there is none.
    SortEventCameras(sorted_);
    touch.camera = sorted_.empty() ? nullptr : sorted_.front()->sceneCamera();
  }
  lastWorldPosition_ = touch.hit.point;
}

void TouchDispatcher::Press(TouchState& touch) {
  Begin(touch);
  Locate(touch);
  // Copied after Locate, which fills current and camera. Both stay fixed until the touch ends.
  touch.pressed = touch.current;
  touch.pressedCamera = touch.camera;
  touch.pressPosition = touch.position;
  touch.totalDelta = touch.delta = glm::vec2(0.0f);
  touch.dragStarted = false;
  // Reset before OnPress(true) is sent, so a handler may already call JudgeClickByDistance() there
  // and have it last.
  touch.tapRule = TapRule::Always;
  NotifyHandlers(touch.pressed.get(), [](TouchHandler& h) { h.OnPress(true); });
}

void TouchDispatcher::Move(TouchState& touch, glm::vec2 position) {
  touch.delta = position - touch.position;
  // A finger at rest is not hit-tested again, so current may be out of date until the next move or
  // the release.
  if (touch.delta == glm::vec2(0.0f)) return;
  touch.position = position;
  // This is the net displacement, not the path length: 15 pixels right and 15 back add up to zero.
  touch.totalDelta += touch.delta;
  Begin(touch);
  Locate(touch);
  engine::Node* pressed = touch.pressed.get();
  if (!pressed) return;
  // Locate has just stored the camera under the finger. Handlers get the pressed camera back, so a
  // drag that crosses into another camera's area is still measured through one camera.
  touch.camera = touch.pressedCamera;
  float moved = glm::length(touch.totalDelta);
  // With the default of 10, two steps of 6 pixels start the drag on the second (12 > 10). That
  // step sends OnDragStart and then OnDrag with 6, its own delta, not the whole 12.
  if (!touch.dragStarted && moved > dragStartDistance) {
    touch.dragStarted = true;
    NotifyHandlers(pressed, [](TouchHandler& h) { h.OnDragStart(); });
  }
  if (touch.dragStarted) {
    glm::vec2 delta = touch.delta;
    NotifyHandlers(pressed, [delta](TouchHandler& h) { h.OnDrag(delta); });
    // Checked after OnDrag, so a handler that asks for distance judging in this very step is
    // covered. Passing the limit once rules the tap out, even if the finger returns to its start.
    if (touch.tapRule == TapRule::WithinDistance && glm::length(touch.totalDelta) > tapDistance) {
      touch.tapRule = TapRule::None;
    }
  }
}

void TouchDispatcher::Release(TouchState& touch) {
  Begin(touch);
  // A fresh hit test is needed because the scene may have changed under a finger that did not
  // move.
  Locate(touch);
  engine::Node* pressed = touch.pressed.get();
  if (!pressed) return;
  touch.camera = touch.pressedCamera;
  if (touch.dragStarted) NotifyHandlers(pressed, [](TouchHandler& h) { h.OnDragEnd(); });
  NotifyHandlers(pressed, [](TouchHandler& h) { h.OnPress(false); });

  bool tap = false;
  // Read after OnDragEnd and OnPress(false), whose handlers may still change the rule. A 15 pixel
  // drag with the default distances is no tap under Always, as the drag has started, but is one
  // under WithinDistance, as 15 <= 20.
  switch (touch.tapRule) {
    case TapRule::None:
      break;
    case TapRule::Always:
      tap = !touch.dragStarted;
      break;
    case TapRule::WithinDistance:
      tap = glm::length(touch.totalDelta) <= tapDistance;
      break;
  }
  if (tap && touch.current.get() == pressed) {
    NotifyHandlers(pressed, [](TouchHandler& h) { h.OnClick(); });
  }
}

void TouchDispatcher::Scroll(float delta) {
  TouchState pointer;
  // Works on a copy, so scrolling does not alter the record of finger 0. If that finger is down,
  // handlers still see its press and drag state.
  if (const TouchState* down = GetTouch(0)) pointer = *down;
  pointer.touchId = 0;
  pointer.position = engine::input().mousePosition();
  Begin(pointer);
  Locate(pointer);
  NotifyHandlers(pointer.current.get(), [delta](TouchHandler& h) { h.OnScroll(delta); });
  // The record is a local variable, so current_ would dangle after the return.
  current_ = nullptr;
}

const TouchState* TouchDispatcher::GetTouch(int touchId) const {
  auto it = touches_.find(touchId);
  return it == touches_.end() ? nullptr : &it->second;
}

void TouchDispatcher::ResetTouches() {
  // Handlers get no OnPress(false) or OnDragEnd, so any pressed state they keep is left as it is.
  touches_.clear();
  current_ = nullptr;
  lastWorldPosition_ = {};
}

void TouchDispatcher::ProcessInput() {
  const engine::Input& input = engine::input();
  const auto& touches = input.touches();
  // Most frames have no finger down, none held over from the last frame and no wheel: nothing
  // to dispatch (nothing here follows a pointer that is not pressed).
  if (touches.empty() && touches_.empty() && input.scrollDelta() == 0.0f) {
    current_ = nullptr;
    return;
  }
  // Touches the engine no longer reports (lost without an end) end here.
  for (auto it = touches_.begin(); it != touches_.end();) {
    bool present = std::any_of(touches.begin(), touches.end(),
                               [&](const engine::Touch& t) { return t.fingerId == it->first; });
    if (present) {
      ++it;
      continue;
    }
    Release(it->second);
    current_ = nullptr;
    it = touches_.erase(it);
  }

  for (const engine::Touch& t : touches) {
    auto found = touches_.find(t.fingerId);
    if (t.phase == engine::TouchPhase::Began && found != touches_.end()) {
      Release(found->second);  // a touch that went down again without ending first
      touches_.erase(found);
      found = touches_.end();
    }
    if (found == touches_.end()) {
      // A touch that began (or began and ended within one frame) starts where it went down.
      TouchState fresh;
      fresh.touchId = t.fingerId;
      fresh.position = t.position - t.deltaPosition;
      found = touches_.emplace(t.fingerId, fresh).first;
      Press(found->second);
    }
    TouchState& touch = found->second;
    Move(touch, t.position);
    if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) {
      Release(touch);
      current_ = nullptr;
      touches_.erase(t.fingerId);
    }
  }

  float scroll = input.scrollDelta();
  if (scroll != 0.0f) Scroll(scroll);
  // The hits' objects may end before the next dispatch; their points stay readable.
  current_ = nullptr;
  for (auto& [id, touch] : touches_) {
    touch.hit.node = nullptr;
    touch.hit.collider = nullptr;
  }
}

}  // namespace keyhole::toolkit
