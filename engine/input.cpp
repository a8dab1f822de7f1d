/*
 * Turns a frame's queued events into state that stays fixed until the next BeginFrame, and passes
 * back presses down a stack of handlers. BeginFrame first clears what belongs to one frame, then
 * applies events in order, so later events build on earlier ones. Held keys and the held pointer
 * carry over between frames.
 */
#include "engine/input.h"

#include <algorithm>

namespace keyhole::engine {

Touch* Input::FindTouch(int id) {
  for (Touch& touch : touches_) {
    if (touch.fingerId == id) return &touch;
  }
  return nullptr;
}

void Input::BeginFrame(const std::vector<InputEvent>& events) {
  // Touches that ended last frame are gone; the rest start the frame stationary.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& touch : touches_) {
    touch.phase = TouchPhase::Stationary;
    touch.deltaPosition = glm::vec2(0.0f);
  }
  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(up_), std::end(up_), false);
  pointerDown_ = pointerUp_ = false;
  scroll_ = 0.0f;

  for (const InputEvent& event : events) {
    switch (event.type) {
      case InputEvent::Type::PointerDown: {
        Touch* touch = FindTouch(event.touchId);
        // A second down for a tracked id restarts its entry, so an id never appears twice.
        if (!touch) {
          touches_.push_back({});
          touch = &touches_.back();
        }
        *touch = {event.touchId, event.position, glm::vec2(0.0f), TouchPhase::Began};
        if (event.touchId == 0) {
          pointerHeld_ = pointerDown_ = true;
          pointer_ = event.position;
        }
        break;
      }
      case InputEvent::Type::PointerMove: {
        if (Touch* touch = FindTouch(event.touchId)) {
          // Steps add up over the frame: moves from x 10 to 13 to 18 give 3 + 5 = 8.
          touch->deltaPosition += event.position - touch->position;
          touch->position = event.position;
          // A touch that began this frame stays Began even if it also moved.
          if (touch->phase == TouchPhase::Stationary) touch->phase = TouchPhase::Moved;
        }
        if (event.touchId == 0) pointer_ = event.position;
        break;
      }
      case InputEvent::Type::PointerUp: {
        if (Touch* touch = FindTouch(event.touchId)) {
          touch->deltaPosition += event.position - touch->position;
          touch->position = event.position;
          // The ended touch stays listed for this frame; the next BeginFrame erases it.
          touch->phase = TouchPhase::Ended;
        }
        if (event.touchId == 0) {
          pointerHeld_ = false;
          pointerUp_ = true;
          pointer_ = event.position;
        }
        break;
      }
      case InputEvent::Type::KeyDown:
        held_[Index(event.key)] = true;
        // A press and release within one frame leaves both down_ and up_ set, with held_ false.
        down_[Index(event.key)] = true;
        break;
      case InputEvent::Type::KeyUp:
        held_[Index(event.key)] = false;
        up_[Index(event.key)] = true;
        break;
      case InputEvent::Type::Scroll:
        scroll_ += event.scroll;
        break;
    }
  }
  // up_ was cleared above, so without events there is nothing to raise.
  if (events.empty()) return;
  for (int key = 0; key < kKeyCount; ++key) {
    if (up_[key]) keyReleased.Raise(static_cast<KeyCode>(key));
  }
}

BackToken BackKeyStack::Push(Handler handler) {
  // Tokens start at 1 and grow, which keeps entries_ sorted for Offer.
  entries_.push_back({++lastToken_, std::move(handler)});
  return lastToken_;
}

bool BackKeyStack::Pop(BackToken token) {
  return std::erase_if(entries_, [&](const Entry& e) { return e.token == token; }) > 0;
}

bool BackKeyStack::Offer() {
  // Walks by token, not by position: handlers may push and pop while the press goes down the
  // stack. Tokens grow from the bottom up, so one pushed during this offer is above `below`.
  BackToken below = lastToken_ + 1;
  // With tokens 1, 2 and 3, `below` starts at 4 and falls to 3, then 2, as handlers decline, so
  // the walk ends.
  for (;;) {
    auto next = std::find_if(entries_.rbegin(), entries_.rend(),
                             [&](const Entry& e) { return e.token < below; });
    if (next == entries_.rend()) return false;
    below = next->token;
    Handler handler = next->handler;  // a copy: the handler may pop itself
    if (handler()) return true;
  }
}

}  // namespace keyhole::engine
