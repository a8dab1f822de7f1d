#include <gtest/gtest.h>

#include <functional>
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

// Changes made by a handler during a raise: one removed later in the list is not called, one
// added waits for the next raise, and clearing stops the rest of the raise.
TEST(Event, ChangesDuringARaise) {
  struct Case {
    const char* name;
    // What the first handler does on the first raise.
    std::function<void(Event<>&, EventToken later)> firstHandlerDoes;
    std::vector<std::string> firstRaise;
    std::vector<std::string> secondRaise;
  };
  std::vector<std::string> calls;
  const Case cases[] = {
      {"unsubscribe a later handler",
       [](Event<>& e, EventToken later) { e.Unsubscribe(later); },
       {"first"},
       {"first"}},
      {"subscribe a new handler",
       [&](Event<>& e, EventToken) { e.Subscribe([&] { calls.push_back("added"); }); },
       {"first", "later"},
       {"first", "later", "added"}},
      {"clear", [](Event<>& e, EventToken) { e.Clear(); }, {"first"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Event<> event;
    EventToken later = 0;
    int raises = 0;
    event.Subscribe([&] {
      calls.push_back("first");
      if (raises == 1) c.firstHandlerDoes(event, later);
    });
    later = event.Subscribe([&] { calls.push_back("later"); });
    for (const auto* expected : {&c.firstRaise, &c.secondRaise}) {
      calls.clear();
      ++raises;
      event.Raise();
      EXPECT_EQ(calls, *expected);
    }
  }
}

// A handler that raises the same event again: the inner raise sees the removal made before it,
// and the outer raise does not call the removed handler afterwards either.
TEST(Event, NestedRaiseSeesRemovals) {
  Event<int> event;
  std::vector<std::string> calls;
  EventToken later = 0;
  event.Subscribe([&](int depth) {
    calls.push_back("first" + std::to_string(depth));
    if (depth == 0) {
      event.Unsubscribe(later);
      event.Raise(1);
    }
  });
  later = event.Subscribe([&](int depth) { calls.push_back("later" + std::to_string(depth)); });
  event.Raise(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"first0", "first1"}));
  EXPECT_EQ(event.SubscriberCount(), 1u);
  EXPECT_FALSE(event.Unsubscribe(later));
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
