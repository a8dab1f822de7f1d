// Programmer mistakes stop the program with a message in debug and sanitizer builds. Each case
// breaks one contract on a small live scene and expects the process to die saying which.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

// Runs `call` from its Update, that is inside a frame.
class CallInUpdate final : public Component {
 public:
  void Update() override {
    if (call) call(*this);
  }
  std::function<void(Component&)> call;
};

void InUpdate(testing::TestGame& game, Node& holder, std::function<void(Component&)> call) {
  holder.AddComponent<CallInUpdate>()->call = std::move(call);
  game.Step(2);
}

Ref<Node> DestroyedNode(Node& holder) {
  Node* doomed = holder.CreateChild("Doomed");
  Ref<Node> ref(doomed);
  DestroyImmediate(doomed);
  return ref;
}

struct Contract {
  const char* name;
  std::function<void(testing::TestGame&, Node& holder)> breakIt;
  const char* message;
};

const Contract kContracts[] = {
    {"arrow on a Ref that reads none",
     [](testing::TestGame&, Node& holder) { (void)DestroyedNode(holder)->name(); },
     "dereferenced a Ref that reads none"},
    {"star on an empty Ref", [](testing::TestGame&, Node&) { (void)(*Ref<Node>()).name(); },
     "dereferenced a Ref that reads none"},
    {"LoadSceneNow inside a frame",
     [](testing::TestGame& game, Node& holder) {
       game.engine().scenes().RegisterBuilder("Other", [](Scene&) {});
       InUpdate(game, holder, [&](Component&) { game.engine().scenes().LoadSceneNow("Other"); });
     },
     "LoadSceneNow inside a frame"},
    {"DestroyImmediate inside a frame",
     [](testing::TestGame& game, Node& holder) {
       InUpdate(game, holder, [](Component& self) { DestroyImmediate(&self.node()); });
     },
     "DestroyImmediate inside a frame"},
    {"SetAsideNow inside a frame",
     [](testing::TestGame& game, Node& holder) {
       InUpdate(game, holder, [&](Component& self) { game.engine().SetAsideNow(self.node()); });
     },
     "SetAsideNow inside a frame"},
    {"Node::child past the last child",
     [](testing::TestGame&, Node& holder) { (void)holder.child(holder.childCount()); },
     "child index out of range"},
    {"an object created on another thread",
     [](testing::TestGame&, Node&) {
       std::thread worker([] { (void)Node::CreateDetached("FromWorker"); });
       worker.join();
     },
     "created off the main thread"},
};

TEST(Contracts, BrokenContractStopsWithItsMessage) {
#ifdef NDEBUG
  GTEST_SKIP() << "contracts are checked in debug and sanitizer builds";
#endif
  // The child process starts afresh rather than forking this one: the thread case needs it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Contract& contract : kContracts) {
    SCOPED_TRACE(contract.name);
    testing::TestGame game(testing::TestGameOptions{.installPlugins = false});
    Node* holder = game.scene().CreateNode("Holder");
    holder->CreateChild("OnlyChild");
    EXPECT_DEATH(contract.breakIt(game, *holder), contract.message);
  }
}

// The same scene is fine when the rules are kept: the checks are not over-eager.
TEST(Contracts, KeptContractsPass) {
  testing::TestGame game(testing::TestGameOptions{.installPlugins = false});
  Node* holder = game.scene().CreateNode("Holder");
  holder->CreateChild("OnlyChild");
  EXPECT_EQ(holder->child(0)->name(), "OnlyChild");
  Ref<Node> ref(holder);
  EXPECT_EQ(ref->name(), "Holder");
  EXPECT_FALSE(DestroyedNode(*holder));
  game.engine().scenes().RegisterBuilder("Other", [](Scene&) {});
  bool destroyed = false;
  InUpdate(game, *holder, [&](Component& self) {
    Destroy(&self.node());
    game.engine().scenes().LoadScene("Other");
    destroyed = true;
  });
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(game.engine().scenes().activeSceneName(), "Other");
}

}  // namespace
}  // namespace keyhole::engine
