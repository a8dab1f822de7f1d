#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using testing::TestGame;
using testing::TestGameOptions;
using Calls = std::vector<std::string>;

class BackKey : public ::testing::Test {
 protected:
  BackKey() : game_(TestGameOptions{.renderFrames = false, .installPlugins = false}) {}

  BackKeyStack& stack() { return game_.engine().backKey(); }
  // A handler that records its name and takes the press when `takes` is true.
  BackToken Push(std::string name, const bool* takes = nullptr) {
    return stack().Push([this, name, takes] {
      calls_.push_back(name);
      return takes ? *takes : true;
    });
  }
  Calls Press() {
    calls_.clear();
    game_.Key(KeyCode::Escape);
    return calls_;
  }

  TestGame game_;
  Calls calls_;
};

TEST_F(BackKey, OnePressReachesOnlyTheTopHandler) {
  Push("location");
  BackToken menu = Push("menu");
  EXPECT_EQ(Press(), (Calls{"menu"}));
  EXPECT_TRUE(stack().Pop(menu));
  EXPECT_FALSE(stack().Pop(menu));
  EXPECT_EQ(Press(), (Calls{"location"}));
}

TEST_F(BackKey, PopRemovesExactlyItsHandlerWhereverItIs) {
  BackToken bottom = Push("bottom");
  Push("top");
  EXPECT_TRUE(stack().Pop(bottom));
  EXPECT_EQ(stack().size(), 1u);
  EXPECT_EQ(Press(), (Calls{"top"}));
}

TEST_F(BackKey, ADecliningHandlerPassesThePressDown) {
  bool takes = false;
  Push("location");
  Push("idle menu", &takes);
  EXPECT_EQ(Press(), (Calls{"idle menu", "location"}));
  takes = true;
  EXPECT_EQ(Press(), (Calls{"idle menu"}));
  stack().Push([] { return false; });
  Push("nobody", &takes);
  takes = false;
  EXPECT_EQ(Press(), (Calls{"nobody", "idle menu", "location"}));
}

// A handler that closes its menu pops itself and may open another: the new one waits for the next
// press, and the press still goes to no one else.
TEST_F(BackKey, HandlersMayPushAndPopWhileAPressIsOffered) {
  Push("location");
  BackToken menu = 0;
  menu = stack().Push([&] {
    calls_.push_back("menu");
    stack().Pop(menu);
    Push("confirm");
    return true;
  });
  EXPECT_EQ(Press(), (Calls{"menu"}));
  EXPECT_EQ(Press(), (Calls{"confirm"}));
}

TEST_F(BackKey, OtherKeysAndNoPressReachNoHandler) {
  Push("menu");
  game_.Step(3);
  game_.Key(KeyCode::Space);
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
}  // namespace keyhole::engine
