// Component: behaviour attached to a node.
//
// Lifecycle (driven by the engine):
//   Awake        once, when the component exists and its node is first active in the hierarchy
//   OnEnable     each time it becomes active and enabled
//   Start        once, before its first Update (on the frame after it was first enabled)
//   Update       every frame while active and enabled
//   LateUpdate   after all Updates of the frame
//   OnDisable    when it stops being active or enabled (also before destruction)
//   OnDestroy    when destroyed, only if Awake ran
//   OnApplicationPause(paused)
//
// Only components whose type overrides Update / LateUpdate enter the per-frame lists, so idle
// components cost nothing per frame. A component whose Update has nothing to do for a while (a
// finished tween, a player that is not counting) can leave those lists with SetIdle(true) and
// come back with SetIdle(false); its other callbacks are unchanged.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/content/reflected.h"
#include "engine/object.h"

namespace keyhole::engine {

class Node;
class Transform;

class Component : public Object {
 public:
  ~Component() override = default;

  Node& node() const { return *node_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and on a node that is active in the hierarchy.
  bool activeAndEnabled() const { return on_; }
  bool awakeCalled() const { return awakeCalled_; }
  bool startCalled() const { return startCalled_; }
  // While idle, Update and LateUpdate are not called. Setting it during the frame's Updates
  // takes effect from the next component on: one that leaves is not called again this frame,
  // one that comes back is called from the next frame.
  bool idle() const { return idle_; }
  void SetIdle(bool idle);

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}

  // The registered type name of the component (the content type name when it has one).
  virtual const char* TypeName() const { return "Component"; }

 private:
  friend class Node;
  friend class Engine;
  KEYHOLE_REFLECTED(Component);

  // Brings the lifecycle in line with the node's activity and the enabled flag.
  void Refresh();
  void TearDown();

  Node* node_ = nullptr;
  bool enabled_ = true;
  bool on_ = false;
  bool awakeCalled_ = false;
  bool startCalled_ = false;
  bool destroyCalled_ = false;
  bool hasUpdate_ = false;
  bool hasLateUpdate_ = false;
  bool inPendingStarts_ = false;
  bool idle_ = false;
  int updateSlot_ = -1;
  int lateUpdateSlot_ = -1;
  // What the engine's component watch made of this component, and the watch's slot for it.
  static constexpr uint8_t kKindUnknown = 0xFF;
  uint8_t watchKind_ = kKindUnknown;
  int watchSlot_ = -1;
};

template <class T>
inline constexpr bool kOverridesUpdate =
    !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
template <class T>
inline constexpr bool kOverridesLateUpdate =
    !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;

}  // namespace keyhole::engine
