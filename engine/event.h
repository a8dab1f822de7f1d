// Event<Args...>: synchronous multicast callbacks.
//
// Subscribers are called in subscription order; subscribing the same handler twice gives two
// calls. Subscribe returns a token that removes exactly that subscription. Handlers may subscribe
// and unsubscribe while the event is being raised: a raise calls the handlers that were subscribed
// when it began and are still subscribed when their turn comes (one removed during the raise is
// not called later in it, one added is first called by the next raise).
//
// Raising does not allocate: each handler lives in its own allocation, so subscribing during a
// raise never moves the one that is running, and removal during a raise only marks the entry;
// marked entries are erased when the outermost raise ends. An event must outlive its raises.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/assert.h"

namespace keyhole::engine {

using EventToken = uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  // Moving takes the subscriptions along (not while either event is being raised).
  Event(Event&& other) noexcept { *this = std::move(other); }
  Event& operator=(Event&& other) noexcept {
    KEYHOLE_ASSERT(raising_ == 0 && other.raising_ == 0, "an event was moved while being raised");
    entries_ = std::move(other.entries_);
    live_ = std::exchange(other.live_, 0);
    lastToken_ = other.lastToken_;
    return *this;
  }
  ~Event() { KEYHOLE_ASSERT(raising_ == 0, "an event was destroyed while it was being raised"); }

  EventToken Subscribe(Handler handler) {
    EventToken token = ++lastToken_;
    entries_.push_back(std::make_unique<Entry>(Entry{token, std::move(handler), false}));
    ++live_;
    return token;
  }

  // Returns false when the token is not (or no longer) subscribed.
  bool Unsubscribe(EventToken token) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      Entry& entry = **it;
      if (entry.token != token || entry.removed) continue;
      Remove(it);
      return true;
    }
    return false;
  }

  void Raise(Args... args) const {
    if (live_ == 0) return;
    // Handlers subscribed during this raise are appended past `count`.
    const size_t count = entries_.size();
    RaiseScope scope(*this);
    for (size_t i = 0; i < count; ++i) {
      const Entry& entry = *entries_[i];
      if (!entry.removed) entry.handler(args...);
    }
  }

  void Clear() {
    if (raising_ > 0) {
      for (auto& entry : entries_)
        entry->removed = true;
    } else {
      entries_.clear();
    }
    live_ = 0;
  }
  size_t SubscriberCount() const { return live_; }
  bool Empty() const { return live_ == 0; }

 private:
  struct Entry {
    EventToken token;
    Handler handler;
    bool removed;
  };
  using Entries = std::vector<std::unique_ptr<Entry>>;

  void Remove(typename Entries::iterator it) {
    --live_;
    if (raising_ > 0) {
      (*it)->removed = true;  // the running raise may still hold it; erased when it ends
    } else {
      entries_.erase(it);
    }
  }
  // Counts nested raises; the outermost one erases the entries removed while it ran, also when a
  // handler throws.
  struct RaiseScope {
    const Event& event;
    explicit RaiseScope(const Event& e) : event(e) { ++event.raising_; }
    ~RaiseScope() {
      if (--event.raising_ == 0 && event.live_ != event.entries_.size()) {
        std::erase_if(event.entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
      }
    }
  };

  // Mutable so that a const event can be raised: the bookkeeping of removals during a raise is
  // not part of its observable state.
  mutable Entries entries_;
  mutable int raising_ = 0;
  size_t live_ = 0;
  EventToken lastToken_ = 0;
};

}  // namespace keyhole::engine
