// Event<Args...>: synchronous multicast callbacks.
//
// Subscribers are called in subscription order; subscribing the same handler twice gives two
// calls. Subscribe returns a token that removes exactly that subscription. Raise iterates over a
// snapshot, so handlers may subscribe or unsubscribe while the event is being raised (a handler
// removed during a raise is still called in that raise, one added is not).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace keyhole::engine {

using EventToken = uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Subscribe(Handler handler) {
    EventToken token = ++lastToken_;
    entries_.push_back({token, std::make_shared<Handler>(std::move(handler))});
    return token;
  }

  // Returns false when the token is not (or no longer) subscribed.
  bool Unsubscribe(EventToken token) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->token == token) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  void Raise(Args... args) const {
    if (entries_.empty()) return;
    auto snapshot = entries_;
    for (const auto& entry : snapshot)
      (*entry.handler)(args...);
  }

  void Clear() { entries_.clear(); }
  size_t SubscriberCount() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

 private:
  struct Entry {
    EventToken token;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Entry> entries_;
  EventToken lastToken_ = 0;
};

}  // namespace keyhole::engine
