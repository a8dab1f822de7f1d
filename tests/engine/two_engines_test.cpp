// Two engines in one process: which one is current, per-engine state and its lifetime, log
// captures that follow one engine, and Refs that never cross from one engine to the other.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using testing::TestGame;
using testing::TestGameOptions;

TestGameOptions EngineOnly() {
  TestGameOptions options;
  options.installPlugins = false;
  options.renderFrames = false;
  return options;
}

struct Tally {
  int value = 0;
  std::vector<std::string>* ended = nullptr;
  std::string name;
  ~Tally() {
    if (ended) ended->push_back(name);
  }
};
struct Other {
  int value = 0;
};

// Reads its engine's tally when it is destroyed, after the engine has begun to end.
class ReadsTallyOnDestroy final : public Component {
 public:
  void OnDestroy() override { seen = Engine::Get().FindState<Tally>() != nullptr; }
  static inline bool seen = false;
};

TEST(TwoEngines, TheCurrentEngineFollowsConstructionFramesAndDestruction) {
  auto a = std::make_unique<TestGame>(EngineOnly());
  EXPECT_EQ(Engine::TryGet(), &a->engine());
  auto b = std::make_unique<TestGame>(EngineOnly());
  EXPECT_EQ(Engine::TryGet(), &b->engine());  // the newest one

  a->Step();  // a frame makes its engine current, and it stays so
  EXPECT_EQ(Engine::TryGet(), &a->engine());
  b->engine().MakeCurrent();
  EXPECT_EQ(&engine(), &b->engine());

  a.reset();  // ending the other one leaves the current one alone
  EXPECT_EQ(Engine::TryGet(), &b->engine());
  auto c = std::make_unique<TestGame>(EngineOnly());
  b->engine().MakeCurrent();
  b.reset();  // ending the current one hands over to the newest left
  EXPECT_EQ(Engine::TryGet(), &c->engine());
  c.reset();
  EXPECT_EQ(Engine::TryGet(), nullptr);
}

TEST(TwoEngines, StateIsPerEngineMadeOnceAndOutlivesTheScenes) {
  std::vector<std::string> ended;
  {
    TestGame a(EngineOnly());
    TestGame b(EngineOnly());
    EXPECT_EQ(a.engine().FindState<Tally>(), nullptr);  // nothing is made by a lookup
    Tally& tallyA = a.engine().State<Tally>();
    tallyA.value = 7;
    EXPECT_EQ(&a.engine().State<Tally>(), &tallyA);
    EXPECT_EQ(b.engine().State<Tally>().value, 0);
    EXPECT_NE(&b.engine().State<Tally>(), &tallyA);
    EXPECT_EQ(b.engine().FindState<Other>(), nullptr);

    tallyA.ended = &ended;
    tallyA.name = "a.Tally";
    a.engine().State<Other>();
    Tally& tallyB = b.engine().State<Tally>();
    tallyB.ended = &ended;
    tallyB.name = "b.Tally";

    a.engine().MakeCurrent();
    a.scene().CreateNode("Reader")->AddComponent<ReadsTallyOnDestroy>();
    ReadsTallyOnDestroy::seen = false;
  }
  EXPECT_TRUE(ReadsTallyOnDestroy::seen);  // the scene ended while the state still existed
  EXPECT_EQ(ended, (std::vector<std::string>{"b.Tally", "a.Tally"}));
}

TEST(TwoEngines, EachCaptureTakesOnlyItsEnginesLinesAndAProcessCaptureTakesAll) {
  LogCapture everything;
  TestGame a(EngineOnly());
  TestGame b(EngineOnly());
  LogCapture laterOnA(a.engine());

  a.engine().MakeCurrent();
  log::Info("line of a");
  b.engine().MakeCurrent();
  log::Warning("line of b");

  EXPECT_TRUE(a.log().Contains("line of a"));
  EXPECT_FALSE(a.log().Contains("line of b"));
  EXPECT_TRUE(b.log().Contains("line of b"));
  EXPECT_FALSE(b.log().Contains("line of a"));
  EXPECT_EQ(laterOnA.Messages(), (std::vector<std::string>{"line of a"}));
  EXPECT_TRUE(everything.Contains("line of a"));
  EXPECT_TRUE(everything.Contains("line of b"));
}

TEST(TwoEngines, ARefNeverResolvesToAnotherEnginesObject) {
  TestGame a(EngineOnly());
  TestGame b(EngineOnly());
  a.engine().MakeCurrent();
  Node* node = a.scene().CreateNode("InA");
  Ref<Node> inA = node;
  b.engine().MakeCurrent();
  EXPECT_EQ(inA.get(), node);  // an id names one object, whichever engine is current

  a.engine().MakeCurrent();
  DestroyImmediate(node);
  b.engine().MakeCurrent();
  // B's new nodes may reuse the freed slot; the stale Ref still reads none.
  std::vector<Ref<Node>> inB;
  for (int i = 0; i < 8; ++i)
    inB.emplace_back(b.scene().CreateNode("InB"));
  EXPECT_EQ(inA.get(), nullptr);
  for (const Ref<Node>& ref : inB)
    EXPECT_NE(ref.get(), nullptr);
}

#ifndef NDEBUG
TEST(TwoEnginesDeathTest, WakingAnotherEnginesSceneWhileThisOneIsCurrentAsserts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TestGame a(EngineOnly());
        TestGame b(EngineOnly());
        Node* node = a.scene().CreateNode("Sleeper");
        node->SetActive(false);
        node->AddComponent<ReadsTallyOnDestroy>();
        b.engine().MakeCurrent();
        node->SetActive(true);
      },
      "another engine's scene");
}
#endif

}  // namespace
}  // namespace keyhole::engine
