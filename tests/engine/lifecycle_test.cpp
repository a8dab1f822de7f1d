/*
 * Checks the order in which the engine drives components, scenes and object references by
 * comparing recorded calls with expected lists. Recorder components append their calls through the
 * global gCalls to the fixture's list, and TakeCalls empties that list between steps, so an
 * expectation covers only what happened since the last take. Calls arise either directly inside
 * actions such as AddComponent and SetActive, or inside Step, which runs one frame. Destroy and
 * LoadScene take effect at the end of a Step, so a test must step before it checks their results.
 * The tests after the fixture's own build their own TestGame and check return values instead of
 * recorded calls.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using testing::TestGame;
using testing::TestGameOptions;

// Points at the running fixture's list and is null outside a LifecycleTest. Recorders can't be
// handed the list by the engine's callbacks, so they share it through this global.
std::vector<std::string>* gCalls = nullptr;

// Records every lifecycle call as "<name>.<call>".
class Recorder : public Component {
 public:
  explicit Recorder(std::string label) : label_(std::move(label)) {}
  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void Update() override {
    Record("Update");
    // Runs after the call is recorded, so whatever the hook triggers lands behind this component's
    // "Update" in the list.
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Record("LateUpdate"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Record(paused ? "Pause" : "Resume"); }

  // Optional hook that lets a test act from inside a frame. Empty by default, in which case Update
  // only records.
  std::function<void(Recorder&)> onUpdate;

 private:
  void Record(const char* call) {
    // With no list set the call is dropped, which lets recorders outlive the fixture's interest in
    // them, as during teardown.
    if (gCalls) gCalls->push_back(label_ + "." + call);
  }
  std::string label_;
};

class LifecycleTest : public ::testing::Test {
 protected:
  // The game is built before the body sets gCalls, so nothing from its construction can reach the
  // list.
  LifecycleTest() : game_(TestGameOptions{.renderFrames = false, .installPlugins = false}) {
    gCalls = &calls_;
  }
  // The body runs before the members are destroyed, so calls made while game_ tears down its
  // remaining nodes are not recorded, and no later test sees a pointer to a dead list.
  ~LifecycleTest() override { gCalls = nullptr; }

  // Hands over the calls so far and leaves an empty list behind. Tests also call it just to
  // discard the setup's calls.
  std::vector<std::string> TakeCalls() { return std::exchange(calls_, {}); }
  Scene& scene() { return game_.scene(); }

  std::vector<std::string> calls_;
  // Declared after calls_ and therefore destroyed before it.
  TestGame game_;
};

using Calls = std::vector<std::string>;

// Awake and OnEnable run inside AddComponent, before any frame. Start waits for the next Step and
// runs once, ahead of the first Update, so the second Step shows only the two updates.
TEST_F(LifecycleTest, ActiveNodeRunsAwakeEnableThenStartBeforeFirstUpdate) {
  Node* node = scene().CreateNode("A");
  node->AddComponent<Recorder>("a");
  EXPECT_EQ(TakeCalls(), (Calls{"a.Awake", "a.OnEnable"}));
  game_.Step();
  EXPECT_EQ(TakeCalls(), (Calls{"a.Start", "a.Update", "a.LateUpdate"}));
  game_.Step();
  EXPECT_EQ(TakeCalls(), (Calls{"a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveNodeDefersAwakeUntilActivated) {
  Node* parent = scene().CreateNode("Parent");
  parent->SetActive(false);
  // The child's own flag is never cleared; its parent alone makes it inactive, and that is enough
  // to hold back Awake.
  Node* child = parent->CreateChild("Child");
  child->AddComponent<Recorder>("c");
  game_.Step();
  EXPECT_TRUE(TakeCalls().empty());

  parent->SetActive(true);
  EXPECT_EQ(TakeCalls(), (Calls{"c.Awake", "c.OnEnable"}));
  parent->SetActive(false);
  EXPECT_EQ(TakeCalls(), (Calls{"c.OnDisable"}));
  parent->SetActive(true);
  EXPECT_EQ(TakeCalls(), (Calls{"c.OnEnable"}));  // Awake only once
  game_.Step();
  EXPECT_EQ(TakeCalls(), (Calls{"c.Start", "c.Update", "c.LateUpdate"}));
}

TEST_F(LifecycleTest, DisabledComponentIsAwakenedButNotEnabledOrUpdated) {
  Node* node = scene().CreateNode("A");
  // The node is switched off first because AddComponent on an active node would run Awake and
  // OnEnable at once, before SetEnabled(false) could have its say.
  node->SetActive(false);
  auto* recorder = node->AddComponent<Recorder>("a");
  recorder->SetEnabled(false);
  node->SetActive(true);
  EXPECT_EQ(TakeCalls(), (Calls{"a.Awake"}));
  game_.Step();
  EXPECT_TRUE(TakeCalls().empty());
  recorder->SetEnabled(true);
  EXPECT_EQ(TakeCalls(), (Calls{"a.OnEnable"}));
  game_.Step();
  // Start was held back along with OnEnable: the earlier Step, taken while disabled, did not use
  // it up.
  EXPECT_EQ(TakeCalls(), (Calls{"a.Start", "a.Update", "a.LateUpdate"}));
  recorder->SetEnabled(false);
  game_.Step();
  EXPECT_EQ(TakeCalls(), (Calls{"a.OnDisable"}));
}

TEST_F(LifecycleTest, DestroyDuringUpdateTakesEffectAtEndOfFrame) {
  Node* a = scene().CreateNode("A");
  Node* b = scene().CreateNode("B");
  auto* ra = a->AddComponent<Recorder>("a");
  auto* rb = b->AddComponent<Recorder>("b");
  b->CreateChild("BChild")->AddComponent<Recorder>("bc");
  game_.Step();
  TakeCalls();

  Ref<Node> refB(b);
  Ref<Recorder> refRb(rb);
  bool sawBAliveDuringFrame = false;
  // The recorder on A updates before those on B, so B is destroyed before its own Update of this
  // frame has run.
  ra->onUpdate = [&](Recorder&) {
    Destroy(b);
    // Destruction is deferred: the node and its Refs stay valid for the rest of the frame.
    sawBAliveDuringFrame = refB.get() == b && refRb.get() == rb;
  };
  game_.Step();
  EXPECT_TRUE(sawBAliveDuringFrame);
  // B and its child still get Update and LateUpdate in this frame. The teardown then goes
  // component by component, the parent's OnDisable and OnDestroy before the child's, not all
  // OnDisable calls first.
  EXPECT_EQ(TakeCalls(),
            (Calls{"a.Update", "b.Update", "bc.Update", "a.LateUpdate", "b.LateUpdate",
                   "bc.LateUpdate", "b.OnDisable", "b.OnDestroy", "bc.OnDisable", "bc.OnDestroy"}));
  EXPECT_EQ(refB.get(), nullptr);
  EXPECT_EQ(refRb.get(), nullptr);
  EXPECT_EQ(scene().roots().size(), 1u);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsNode) {
  Node* a = scene().CreateNode("A");
  auto* r = a->AddComponent<Recorder>("a");
  game_.Step();
  TakeCalls();
  Destroy(r);
  Destroy(r);  // twice is harmless
  game_.Step();
  // Two Destroy requests yield one OnDisable and one OnDestroy, both after the frame's LateUpdate.
  EXPECT_EQ(TakeCalls(), (Calls{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(a->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(scene().roots().size(), 1u);
}

// OnDestroy pairs with Awake: a component whose node was never active got no Awake, so it has
// nothing to undo and is removed silently.
TEST_F(LifecycleTest, NeverAwakenedComponentGetsNoOnDestroy) {
  Node* a = scene().CreateNode("A");
  a->SetActive(false);
  a->AddComponent<Recorder>("a");
  Destroy(a);
  game_.Step();
  EXPECT_TRUE(TakeCalls().empty());
}

// Finish ends the world as the destructor would (the game program's release build exits after
// it without freeing): every OnDisable and OnDestroy, every state's end; once only, so the
// destructor that follows adds nothing.
TEST_F(LifecycleTest, FinishEndsScenesAndStatesOnceBeforeTheDestructor) {
  // Reports its own destruction, so the list shows when the engine drops its states relative to
  // the components' teardown.
  struct Ending {
    ~Ending() {
      if (gCalls) gCalls->push_back("state ended");
    }
  };
  {
    // A second game beside the fixture's, in a scope of its own so that its destructor runs before
    // the last check. Its recorders write to the same list.
    TestGame game(TestGameOptions{.renderFrames = false, .installPlugins = false});
    game.scene().CreateNode("A")->AddComponent<Recorder>("a");
    // Asking for the state creates it; without this there would be no "state ended" to expect.
    game.engine().State<Ending>();
    game.Step();
    TakeCalls();
    game.engine().Finish();
    EXPECT_EQ(TakeCalls(), (Calls{"a.OnDisable", "a.OnDestroy", "state ended"}));
    game.engine().Finish();
  }
  EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  Node* a = scene().CreateNode("A");
  auto* r = a->AddComponent<Recorder>("a");
  game_.Step();
  TakeCalls();
  r->onUpdate = [&](Recorder& self) {
    // Clearing the hook makes it run once; otherwise the second Step would add another "late"
    // component.
    self.onUpdate = nullptr;
    self.node().AddComponent<Recorder>("late");
  };
  game_.Step();
  EXPECT_EQ(TakeCalls(), (Calls{"a.Update", "late.Awake", "late.OnEnable", "a.LateUpdate"}));
  game_.Step();
  // The pending Start comes before all updates of the frame, even that of "a", which is older.
  EXPECT_EQ(TakeCalls(),
            (Calls{"late.Start", "a.Update", "late.Update", "a.LateUpdate", "late.LateUpdate"}));
}

// An idle component skips Update and LateUpdate, through disabling and Start, until it is set
// busy again; going idle in its own Update keeps the components after it running.
TEST_F(LifecycleTest, IdleComponentLeavesTheFrameAndComesBack) {
  Node* a = scene().CreateNode("A");
  auto* r = a->AddComponent<Recorder>("a");
  auto* fresh = a->AddComponent<Recorder>("fresh");
  fresh->SetIdle(true);  // before its Start
  scene().CreateNode("B")->AddComponent<Recorder>("b");
  TakeCalls();
  game_.Step();
  // Being idle does not hold back Start: "fresh" is started with the others and only its updates
  // are missing.
  EXPECT_EQ(TakeCalls(), (Calls{"a.Start", "fresh.Start", "b.Start", "a.Update", "b.Update",
                                "a.LateUpdate", "b.LateUpdate"}));

  r->onUpdate = [](Recorder& self) { self.SetIdle(true); };
  game_.Step();
  // Going idle takes hold at once, so "a" already misses the LateUpdate of the same frame.
  EXPECT_EQ(TakeCalls(), (Calls{"a.Update", "b.Update", "b.LateUpdate"}));
  a->SetActive(false);
  a->SetActive(true);
  game_.Step();
  // Switching the node off and on still calls OnDisable and OnEnable on idle components, but does
  // not wake them: neither gets an Update.
  EXPECT_EQ(TakeCalls(), (Calls{"a.OnDisable", "fresh.OnDisable", "a.OnEnable", "fresh.OnEnable",
                                "b.Update", "b.LateUpdate"}));

  r->onUpdate = nullptr;
  r->SetIdle(false);
  fresh->SetIdle(false);
  game_.Step();
  // Components that return from idle queue behind those that stayed: "b" now runs first, though
  // its node was created after A. Code must not rely on creation order once idling is involved.
  EXPECT_EQ(TakeCalls(), (Calls{"b.Update", "a.Update", "fresh.Update", "b.LateUpdate",
                                "a.LateUpdate", "fresh.LateUpdate"}));
}
// Only changes of state are passed on, so the repeated SetPaused(true) adds no second "Pause". The
// component on the inactive node was never awakened and hears nothing.
TEST_F(LifecycleTest, PauseReachesAwakenedComponents) {
  scene().CreateNode("A")->AddComponent<Recorder>("a");
  Node* inactive = scene().CreateNode("B");
  inactive->SetActive(false);
  inactive->AddComponent<Recorder>("b");
  TakeCalls();
  game_.engine().app().SetPaused(true);
  game_.engine().app().SetPaused(true);
  game_.engine().app().SetPaused(false);
  EXPECT_EQ(TakeCalls(), (Calls{"a.Pause", "a.Resume"}));
}

TEST_F(LifecycleTest, SceneLoadDestroysExactlyTheNodesNotMarkedToSurvive) {
  auto& scenes = game_.engine().scenes();
  scenes.RegisterBuilder("First", [](Scene& s) {
    s.CreateNode("Keep")->AddComponent<Recorder>("keep");
    s.CreateNode("Drop")->AddComponent<Recorder>("drop");
  });
  scenes.RegisterBuilder("Second",
                         [](Scene& s) { s.CreateNode("New")->AddComponent<Recorder>("new"); });
  // Any number of listeners hear of each load, after the new scene went live.
  Calls loaded;
  scenes.sceneLoaded.Subscribe([&](const std::string& name) { loaded.push_back("a:" + name); });
  scenes.sceneLoaded.Subscribe([&](const std::string& name) {
    // Looks for the new scene's node from inside the event, so "+New" in the list proves the scene
    // could already be searched when the listener ran.
    loaded.push_back("b:" + name + (scenes.FindNode("New") ? "+New" : ""));
  });
  ASSERT_TRUE(scenes.LoadSceneNow("First"));
  EXPECT_EQ(TakeCalls(), (Calls{"keep.Awake", "keep.OnEnable", "drop.Awake", "drop.OnEnable"}));
  Node* keep = scenes.FindNode("Keep");
  ASSERT_NE(keep, nullptr);
  // The mark is set on the live node after its scene was built, and holds for the load that
  // follows.
  keep->KeepAcrossLoads();
  Ref<Node> keepRef(keep);
  Ref<Node> dropRef(scenes.FindNode("Drop"));
  game_.Step();
  TakeCalls();

  scenes.LoadScene("Second");  // deferred to the end of the next frame
  EXPECT_EQ(scenes.activeSceneName(), "First");
  game_.Step();
  // The old scene gets its full last frame, then "drop" is torn down before "new" awakes. "keep"
  // has neither OnDisable nor a second Awake, so it is carried over untouched.
  EXPECT_EQ(TakeCalls(), (Calls{"keep.Update", "drop.Update", "keep.LateUpdate", "drop.LateUpdate",
                                "drop.OnDisable", "drop.OnDestroy", "new.Awake", "new.OnEnable"}));
  EXPECT_EQ(scenes.activeSceneName(), "Second");
  EXPECT_EQ(keepRef.get(), keep);
  EXPECT_EQ(dropRef.get(), nullptr);
  EXPECT_NE(scenes.FindNode("New"), nullptr);
  EXPECT_EQ(loaded, (Calls{"a:First", "b:First", "a:Second", "b:Second+New"}));
}

TEST_F(LifecycleTest, FailedSceneLoadKeepsTheOldScene) {
  auto& scenes = game_.engine().scenes();
  testing::TempDir unused;
  scenes.RegisterBuilder("Broken", [](Scene& s) {
    s.CreateNode("Half")->AddComponent<Recorder>("half");
    // Thrown after a node and its component were already made, so the load fails with the scene
    // half built.
    throw std::runtime_error("bad content");
  });
  scene().CreateNode("Old");
  Calls failed;
  scenes.sceneLoadFailed.Subscribe([&](const std::string& name, const std::string& reason) {
    failed.push_back(name + ": " + reason);
  });
  int loaded = 0;
  scenes.sceneLoaded.Subscribe([&](const std::string&) { ++loaded; });
  EXPECT_FALSE(scenes.LoadSceneNow("Broken"));
  scenes.LoadScene("Missing");  // a deferred load reports its failure the same way
  game_.Step();
  // The exception's text becomes the reason: "Broken" with "bad content" gives "Broken: bad
  // content". A name that nobody knows fails through the same event.
  EXPECT_EQ(failed, (Calls{"Broken: bad content", "Missing: no scene named 'Missing'"}));
  EXPECT_EQ(loaded, 0);
  EXPECT_NE(scenes.FindNode("Old"), nullptr);
  EXPECT_TRUE(TakeCalls().empty());  // the half-built scene never went live
  EXPECT_TRUE(game_.log().Contains("Scene Broken could not be loaded: bad content"));
  EXPECT_TRUE(game_.log().Contains("Scene Missing could not be loaded: no scene named 'Missing'"));
}

// CanLoad asks code builders and every provider without building anything.
TEST(SceneManager, CanLoadAsksBuildersAndEveryProvider) {
  TestGame game;  // with the content loader, whose provider serves the demo's scene files
  auto& scenes = game.engine().scenes();
  int built = 0;
  scenes.RegisterBuilder("InCode", [&](Scene&) { ++built; });
  // The first function builds the scene and the second only says whether the name is known; both
  // must agree on the names. Only the building one counts in `built`, so a count of 0 shows that
  // CanLoad kept to the second.
  scenes.AddProvider(
      [&](const std::string& name, Scene&) -> std::optional<std::string> {
        if (name != "Generated") return std::nullopt;
        ++built;
        return std::string();
      },
      [](const std::string& name) { return name == "Generated"; });
  // The last case spells a loadable scene as a path: "StartMenu" is accepted, yet the same name
  // behind "../Scenes/" is not.
  const std::pair<const char*, bool> cases[] = {
      {"InCode", true},
      {"Generated", true},
      {"StartMenu", true},
      {"Missing", false},
      {"../Scenes/StartMenu", false},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(scenes.CanLoad(name), expected) << name;
  EXPECT_EQ(built, 0);
  // Loading the name for real shows that the provider's yes was true.
  EXPECT_TRUE(scenes.LoadSceneNow("Generated"));
}

// Refs read none once their object is destroyed, and the registry counts the destruction (caches
// of looked-up pointers look them up again when the count moves).
TEST(Refs, ReadAsNoneAfterDestructionAndSlotReuse) {
  TestGame game(TestGameOptions{.renderFrames = false, .installPlugins = false});
  Node* a = game.scene().CreateNode("A");
  Ref<Node> ref(a);
  // A Ref to the base type, made from the first Ref, must go none together with it.
  Ref<Object> base(ref);
  EXPECT_TRUE(ref);
  // Taken before Destroy, so the count can be seen to stay put until the end of the frame and to
  // rise after it.
  uint64_t unregistered = ObjectRegistry::LookupChangeCount();
  Destroy(a);
  EXPECT_TRUE(ref);
  EXPECT_EQ(ObjectRegistry::LookupChangeCount(), unregistered) << "nothing is gone before the end";
  game.Step();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(base);
  EXPECT_GT(ObjectRegistry::LookupChangeCount(), unregistered);
  // A new object may reuse the slot; the old Ref must not see it.
  Node* b = game.scene().CreateNode("B");
  EXPECT_FALSE(ref);
  EXPECT_EQ(Ref<Node>(b).get(), b);
  EXPECT_FALSE(Ref<Node>());
}

TEST(Lookups, ComponentsByTypeOnNodesDescendantsAncestorsAndScenes) {
  TestGame game(TestGameOptions{.renderFrames = false, .installPlugins = false});
  // Two empty component types, so that only the type can tell lookups apart. No node ever gets an
  // Other.
  struct Marker : Component {};
  struct Other : Component {};
  Scene& scene = game.scene();
  Node* root = scene.CreateNode("Root");
  Node* mid = root->CreateChild("Mid");
  Node* leaf = mid->CreateChild("Leaf");
  leaf->SetTag("Target");
  auto* onRoot = root->AddComponent<Marker>();
  auto* onLeaf = leaf->AddComponent<Marker>();
  mid->SetActive(false);

  EXPECT_EQ(root->GetComponentInChildren<Marker>(), onRoot);
  // Inactive descendants are skipped unless true is passed: with Mid off only Root's own Marker
  // counts, giving 1, and with true the leaf's is added, giving 2.
  EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
  EXPECT_EQ(leaf->GetComponentInParent<Marker>(), onRoot);  // the inactive leaf is passed over
  EXPECT_EQ(leaf->GetComponentInParent<Marker>(true), onLeaf);
  EXPECT_EQ(root->GetComponent<Other>(), nullptr);
  // Find takes a path of child names below the node and, unlike FindWithTag, also reaches inactive
  // nodes: Mid is still off here.
  EXPECT_EQ(root->Find("Mid/Leaf"), leaf);
  EXPECT_EQ(root->Find("Mid/None"), nullptr);
  EXPECT_EQ(game.engine().scenes().FindWithTag("Target"), nullptr);  // inactive
  mid->SetActive(true);
  EXPECT_EQ(game.engine().scenes().FindWithTag("Target"), leaf);
  EXPECT_EQ(game.engine().scenes().FindNode("Leaf"), leaf);
  EXPECT_EQ(game.engine().scenes().FindObjectsOfType<Marker>().size(), 2u);
  // The search starts at the node itself, so the active leaf now finds its own Marker before
  // Root's.
  EXPECT_EQ(leaf->GetComponentInParent<Marker>(), onLeaf);
}

}  // namespace
}  // namespace keyhole::engine
