// Input: pointer and touches, keys that went down or up this frame.
//
// Backends queue InputEvents; the engine applies them at the start of a frame. Screen points are
// in pixels with the origin at the bottom left and y up (the same space cameras use). The mouse
// arrives as touch 0.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/event.h"

namespace keyhole::engine {

enum class KeyCode { Escape, Space, Return, Backspace, Tab };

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

  // Raised by BeginFrame, once all of the frame's events are applied, for each key that went up
  // (in KeyCode order): a component that waits for a key can stay idle until then.
  Event<KeyCode> keyReleased;

 private:
  static constexpr int kKeyCount = 5;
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

// Who answers the back key: Escape, which is also what the Android back key arrives as.
//
// Menus and locations push a handler when they open and pop it with its token when they close.
// The engine offers each press (at most one a frame, right after input) to the handlers from the
// top down: the first that returns true has handled it and no one below hears of it; one that
// returns false declines (it has nothing to close right now) and the press goes one further down.
// So a press is handled by at most one handler. Handlers pushed while a press is offered are
// first asked about the next press; handlers popped meanwhile are not asked.
using BackToken = uint64_t;

class BackKeyStack {
 public:
  using Handler = std::function<bool()>;

  BackToken Push(Handler handler);
  // Removes exactly the handler the token names, wherever it is; false when it is gone already.
  bool Pop(BackToken token);
  // Offers one press; returns whether a handler took it.
  bool Offer();
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    BackToken token;
    Handler handler;
  };
  std::vector<Entry> entries_;
  BackToken lastToken_ = 0;
};

}  // namespace keyhole::engine
