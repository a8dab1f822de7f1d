// Setting nodes aside instead of destroying them (the level tools' way back to earlier states):
// while aside, a node, its components and its children read as destroyed through every Ref and
// leave the scene; put back, they are where they were, with their routines waiting for them.
#include <gtest/gtest.h>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/routine.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

class Counter final : public Component {
 public:
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
  void OnDestroy() override { ++*destroys; }
  int enables = 0;
  int disables = 0;
  int* destroys = nullptr;
};

Routine CountFrames(int* frames) {
  for (;;) {
    ++*frames;
    co_await NextFrame{};
  }
}

class SetAside : public ::testing::Test {
 protected:
  SetAside() : game_(testing::TestGameOptions{.installPlugins = false}) {
    room_ = game_.scene().CreateNode("Room");
    room_->CreateChild("Before");
    item_ = room_->CreateChild("Item");
    room_->CreateChild("After");
    child_ = item_->CreateChild("Child");
    counter_ = child_->AddComponent<Counter>();
    counter_->destroys = &destroys_;
    game_.engine().SetKeeper([this](const Object& object) { return &object == item_; });
    game_.engine().routines().Start(CountFrames(&frames_), counter_);
    game_.Step();
  }

  testing::TestGame game_;
  Node* room_ = nullptr;
  Node* item_ = nullptr;
  Node* child_ = nullptr;
  Counter* counter_ = nullptr;
  int destroys_ = 0;
  int frames_ = 0;
};

TEST_F(SetAside, AClaimedNodeLeavesLikeADestroyedOneAndComesBackInItsPlace) {
  Ref<Node> item(item_), child(child_);
  Ref<Counter> counter(counter_);
  Destroy(item_);
  game_.Step();
  EXPECT_FALSE(item) << "Refs read none while aside";
  EXPECT_FALSE(child);
  EXPECT_FALSE(counter);
  EXPECT_TRUE(game_.engine().IsSetAside(*item_));
  EXPECT_EQ(room_->childCount(), 2u);
  EXPECT_EQ(counter_->disables, 1);
  EXPECT_EQ(destroys_, 0) << "nothing is torn down";
  int framesAside = frames_;
  game_.Step(3);
  EXPECT_EQ(frames_, framesAside) << "its routine waits";

  ASSERT_TRUE(game_.engine().PutBack(*item_));
  EXPECT_EQ(item.get(), item_);
  EXPECT_EQ(counter.get(), counter_);
  EXPECT_EQ(room_->child(1), item_) << "back between its old siblings";
  EXPECT_TRUE(child_->activeInHierarchy());
  EXPECT_EQ(counter_->enables, 2);
  EXPECT_FALSE(item_->IsDestroyRequested());
  game_.Step();
  EXPECT_EQ(frames_, framesAside + 1) << "and runs again";

  // Aside again at once, and ended with the keeper: then it is destroyed for good.
  game_.engine().SetAsideNow(*item_);
  EXPECT_FALSE(item);
  game_.engine().SetKeeper(nullptr);
  EXPECT_EQ(destroys_, 1);
  EXPECT_FALSE(game_.engine().PutBack(*room_));
}

TEST_F(SetAside, NodesTheKeeperDoesNotClaimAreDestroyed) {
  Node* other = room_->CreateChild("Other");
  Ref<Node> ref(other);
  Destroy(other);
  game_.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(room_->childCount(), 3u);
}

}  // namespace
}  // namespace keyhole::engine
