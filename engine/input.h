// Input: pointer and touches, keys that went down or up this frame.
//
// Backends queue InputEvents; the engine applies them at the start of a frame. Screen points are
// in pixels with the origin at the bottom left and y up (the same space cameras use). The mouse
// arrives as touch 0.
#pragma once

#include <glm/glm.hpp>

#include <vector>

namespace keyhole::engine {

enum class KeyCode { Escape, Space, Return, Backspace };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  glm::vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

struct InputEvent {
  enum class Type { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Scroll };
  Type type;
  int touchId = 0;
  glm::vec2 position{0.0f};
  KeyCode key = KeyCode::Escape;
  float scroll = 0.0f;
};

class Input {
 public:
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_[index]; }
  const std::vector<Touch>& touches() const { return touches_; }

  glm::vec2 mousePosition() const { return pointer_; }
  bool GetMouseButton(int button) const { return button == 0 && pointerHeld_; }
  bool GetMouseButtonDown(int button) const { return button == 0 && pointerDown_; }
  bool GetMouseButtonUp(int button) const { return button == 0 && pointerUp_; }
  float scrollDelta() const { return scroll_; }

  bool GetKey(KeyCode key) const { return held_[Index(key)]; }
  bool GetKeyDown(KeyCode key) const { return down_[Index(key)]; }
  bool GetKeyUp(KeyCode key) const { return up_[Index(key)]; }

  // Applies the events queued since the last frame. Does not allocate in a steady state.
  void BeginFrame(const std::vector<InputEvent>& events);

 private:
  static constexpr int kKeyCount = 4;
  static int Index(KeyCode key) { return static_cast<int>(key); }
  Touch* FindTouch(int id);

  std::vector<Touch> touches_;
  glm::vec2 pointer_{0.0f};
  bool pointerHeld_ = false;
  bool pointerDown_ = false;
  bool pointerUp_ = false;
  float scroll_ = 0.0f;
  bool held_[kKeyCount] = {};
  bool down_[kKeyCount] = {};
  bool up_[kKeyCount] = {};
};

}  // namespace keyhole::engine
