#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/event.h"

namespace keyhole::engine {
namespace {

TEST(Event, CallsSubscribersInOrderAndTwiceWhenSubscribedTwice) {
  Event<int> event;
  std::vector<std::string> calls;
  auto handler = [&](int v) { calls.push_back("h" + std::to_string(v)); };
  EventToken first = event.Subscribe(handler);
  event.Subscribe([&](int v) { calls.push_back("other" + std::to_string(v)); });
  event.Subscribe(handler);
  event.Raise(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"h1", "other1", "h1"}));

  calls.clear();
  EXPECT_TRUE(event.Unsubscribe(first));  // removes exactly that subscription
  EXPECT_FALSE(event.Unsubscribe(first));
  event.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"other2", "h2"}));
}

TEST(Event, SubscribingAndUnsubscribingWhileRaisedUsesASnapshot) {
  Event<> event;
  std::vector<std::string> calls;
  EventToken second = 0;
  event.Subscribe([&] {
    calls.push_back("first");
    event.Unsubscribe(second);
    event.Subscribe([&] { calls.push_back("added"); });
  });
  second = event.Subscribe([&] { calls.push_back("second"); });
  event.Raise();
  // The snapshot still holds "second"; "added" joins from the next raise on.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  event.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(Event, HandlerMayUnsubscribeItself) {
  Event<> event;
  int calls = 0;
  EventToken token = 0;
  token = event.Subscribe([&] {
    ++calls;
    event.Unsubscribe(token);
  });
  event.Raise();
  event.Raise();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(event.Empty());
}

}  // namespace
}  // namespace keyhole::engine
