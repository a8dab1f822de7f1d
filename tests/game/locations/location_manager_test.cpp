// The location manager: start of the level, the order of location runs on a switch, popups and
// the back stack, the nesting cap, and how a location keeps its selected object.
#include <gtest/gtest.h>

#include "game/logic/gameplay_action.h"
#include "game/scene/gameplay_object.h"
#include "tests/game/locations/level_fixture.h"

namespace keyhole::testing {
namespace {

using Lines = std::vector<std::string>;

// An action that pushes a location (what SwitchLocationAction does), for cycles built in code.
class PushAction final : public GameplayAction {
 public:
  // The result is true even when the manager refuses the push, so a caller cannot tell from it
  // whether the location changed.
  bool Invoke() override {
    LocationManager::Instance()->PushLocation(target.get(), add, remove);
    return true;
  }
  engine::Ref<Location> target;
  // Handed to PushLocation unchanged: `add` puts the target on the back stack, `remove` takes the
  // current top off it. The defaults make a plain step forward.
  bool add = true;
  bool remove = false;
};

class LocationManagerTest : public LevelTest {
 protected:
  // Rooms A (root) and B, the close-up C and the popup P, in that order.
  LocationManager* LoadFourRooms() {
    // The order of the rooms matters: the expected traces list the leave lines in this order. C
    // carries the flag that LastLocation looks for, and P is the one that opens over a room
    // instead of replacing it.
    return Load(LevelText({{"A", R"("_isRoot": true)", "", ""},
                           {"B", "", "", ""},
                           {"C", R"("_isLast": true)", "", ""},
                           {"P", R"("_isPopup": true)", "", ""}}));
  }
  // Adds an operation to a room that pushes `target` on `event`.
  void SwitchOn(const std::string& room, LocationEvent event, const std::string& target,
                bool onlyOnce) {
    // Call this after the level is loaded, because both rooms are looked up by name in the running
    // scene. The scene takes ownership of the action through AddAsset, and the operation keeps the
    // pointer that comes back.
    auto action = std::make_unique<PushAction>();
    action->target = Room(target);
    LocationOperation op;
    op.locationEvent = event;
    op.onlyOnce = onlyOnce;
    op.locationAction = static_cast<GameplayAction*>(game_.scene().AddAsset(std::move(action)));
    // The cast holds because the fixture builds its rooms from GameLocation components. The new
    // operation goes behind the room's trace operations.
    static_cast<GameLocation*>(Room(room))->mutableOperations().push_back(op);
  }
  // Names run from the bottom of the stack to the top, so the root comes first.
  std::vector<std::string> StackNames(const LocationManager& manager) {
    std::vector<std::string> names;
    for (const auto& entry : manager.LocationsStack()) {
      // An entry may refer to no location; it is shown as "none" rather than followed.
      names.push_back(entry.get() ? entry.get()->node().name() : "none");
    }
    return names;
  }
};

TEST_F(LocationManagerTest, StartShowsTheRootAndLeavesEveryOtherLocation) {
  LocationManager* manager = LoadFourRooms();
  // At the start the root is entered without being left first, unlike in a later switch, where it
  // gets a leave run too.
  EXPECT_EQ(Trace(), (Lines{"leave B", "leave C", "leave P", "enter A"}));
  EXPECT_EQ(manager->RootLocation(), Room("A"));
  EXPECT_EQ(manager->CurrentLocation(), Room("A"));
  EXPECT_EQ(manager->LastLocation(), Room("C"));
  // The root is on the stack from the beginning, which gives later steps a bottom entry to return
  // to.
  EXPECT_EQ(StackNames(*manager), (Lines{"A"}));
  EXPECT_TRUE(Room("A")->IsActive());
  EXPECT_FALSE(Room("B")->IsActive());
}

TEST_F(LocationManagerTest, ASwitchRunsEveryLeaveThenTheTargetsEnter) {
  LocationManager* manager = LoadFourRooms();
  // Reading the trace also clears the log, so the lines from the start of the level do not show up
  // in the next comparison.
  Trace();
  std::vector<Location*> announced;
  // Subscribed after the level has started, so the list holds only what the push below announces.
  manager->OnSwitchLocationEvent.Subscribe([&](Location* l) { announced.push_back(l); });
  manager->PushLocation(Room("B"), true, false);
  // The leave run covers all the rooms, even those that were hidden and the target B itself. Leave
  // operations must therefore bear being run on a room that is not shown.
  EXPECT_EQ(Trace(), (Lines{"leave A", "leave B", "leave C", "leave P", "enter B"}));
  EXPECT_EQ(announced, (std::vector<Location*>{Room("B")}));
  EXPECT_FALSE(Room("A")->IsActive());
  EXPECT_TRUE(Room("B")->IsActive());
}

TEST_F(LocationManagerTest, APopupOpensOverTheRoomAndGoingBackRestoresIt) {
  LocationManager* manager = LoadFourRooms();
  Trace();
  manager->PushLocation(Room("P"), true, false);
  // Opening a popup causes no leave run at all, so A is not told that something covers it.
  EXPECT_EQ(Trace(), (Lines{"enter P"}));
  EXPECT_TRUE(Room("A")->IsActive()) << "the room stays shown under the popup";
  EXPECT_TRUE(Room("P")->IsActive());

  manager->PopLocation();
  // "leave P" appears twice: first on its own as the popup closes, then in its place in the run
  // over all rooms that comes before A is entered.
  EXPECT_EQ(Trace(), (Lines{"leave P", "leave A", "leave B", "leave C", "leave P", "enter A"}));
  EXPECT_FALSE(Room("P")->IsActive());
  EXPECT_EQ(manager->CurrentLocation(), Room("A"));
  EXPECT_EQ(StackNames(*manager), (Lines{"A"}));
}

// The back stack, one step per row from the state the previous row left. Rows marked as fixes
// keep the bottom entry where an unguarded stack would lose it.
TEST_F(LocationManagerTest, TheBackStackFollowsPushesAndPops) {
  struct Step {
    const char* what;
    const char* target;  // nullptr: PopLocation
    bool add;
    bool removeCurrent;
    Lines stack;
    const char* current;
  };
  // The second row moves to C without adding it, so the stack stays [A, B] while C is current.
  // Going back then drops B and lands on A, not on B. The fifth row would empty the stack if it
  // removed the root, so [A] becomes [A, C]; the sixth has a top to spare, and [A, C] becomes [A,
  // B]. After the last row B is current although only A is stacked.
  const Step steps[] = {
      {"step forward", "B", true, false, {"A", "B"}, "B"},
      {"move the back step skips", "C", false, false, {"A", "B"}, "C"},
      {"back", nullptr, false, false, {"A"}, "A"},
      {"back on the root does nothing", nullptr, false, false, {"A"}, "A"},
      {"sideways on [root] keeps the root", "C", true, true, {"A", "C"}, "C"},
      {"sideways replaces the top", "B", true, true, {"A", "B"}, "B"},
      {"back again", nullptr, false, false, {"A"}, "A"},
      {"remove without add on [root] keeps it", "B", false, true, {"A"}, "B"},
  };
  LocationManager* manager = LoadFourRooms();
  for (const Step& step : steps) {
    if (step.target) {
      manager->PushLocation(Room(step.target), step.add, step.removeCurrent);
    } else {
      manager->PopLocation();
    }
    // The checks do not end the test, so later rows still run after a failure. Since they build on
    // each other, look at the first failing row.
    EXPECT_EQ(StackNames(*manager), step.stack) << step.what;
    EXPECT_EQ(manager->CurrentLocation()->node().name(), step.current) << step.what;
  }
}

TEST_F(LocationManagerTest, GoingBackRemovesTheTopBeforeTheSwitchSoAPushOnEnterStays) {
  LocationManager* manager = LoadFourRooms();
  // Entering B again from C pushes the popup over it.
  SwitchOn("B", LocationEvent::EnterLocation, "P", true);
  manager->PushLocation(Room("C"), true, false);
  manager->PopLocation();  // not B: the stack was [A, C]
  EXPECT_EQ(StackNames(*manager), (Lines{"A"}));

  Trace();
  manager->PushLocation(Room("C"), true, false);
  // This drops A's trace operations as well, leaving the switch added next as the only thing A
  // does on entry.
  static_cast<GameLocation*>(Room("A"))->mutableOperations().clear();
  SwitchOn("A", LocationEvent::EnterLocation, "P", true);
  manager->PopLocation();
  // Going back turns [A, C] into [A] first; entering A then pushes P, giving [A, P]. Were the top
  // removed after the switch, the stack would reach [A, C, P] and lose P instead of C.
  EXPECT_EQ(StackNames(*manager), (Lines{"A", "P"})) << "the popup's entry survives the pop";
  EXPECT_EQ(manager->CurrentLocation(), Room("P"));
  EXPECT_TRUE(Room("A")->IsActive());
}

TEST_F(LocationManagerTest, TheBackKeyGoesBackUnlessAMenuOwnsItAndDoesNothingOnTheRoot) {
  LocationManager* manager = LoadFourRooms();
  game_.Step();
  Trace();
  game_.Key(engine::KeyCode::Escape);
  // An empty trace shows that the root is not left and entered again, which would repeat its
  // operations.
  EXPECT_EQ(Trace(), Lines{});
  EXPECT_EQ(manager->CurrentLocation(), Room("A"));

  manager->PushLocation(Room("B"), true, false);
  // A menu opened over the level owns the press.
  int menuPresses = 0;
  // The handler counts the press and returns true to claim it, so the location manager does not
  // see it. The token is needed to take the handler off again.
  engine::BackToken menu = game_.engine().backKey().Push([&] { return ++menuPresses > 0; });
  game_.Key(engine::KeyCode::Escape);
  EXPECT_EQ(menuPresses, 1);
  EXPECT_EQ(manager->CurrentLocation(), Room("B"));
  // With the menu's handler gone, the next press reaches the location manager again.
  game_.engine().backKey().Pop(menu);

  Trace();
  game_.Key(engine::KeyCode::Escape);
  EXPECT_EQ(manager->CurrentLocation(), Room("A"));
  EXPECT_EQ(Trace(), (Lines{"leave A", "leave B", "leave C", "leave P", "enter A"}));
}

TEST_F(LocationManagerTest, OnceOnlySwitchCyclesEndAndRepeatableOnesStopAtTheCap) {
  LocationManager* manager = LoadFourRooms();
  SwitchOn("B", LocationEvent::EnterLocation, "C", true);
  SwitchOn("C", LocationEvent::EnterLocation, "B", true);
  manager->PushLocation(Room("B"), true, false);
  // B enters, pushes C; C enters, pushes B (its once-only switch is already retired).
  EXPECT_EQ(manager->CurrentLocation(), Room("B"));
  // The pushes nest: [A, B], then [A, B, C] from B's entry, then [A, B, C, B] from C's. The second
  // entry of B finds its switch used up, so the chain ends far below the cap.
  EXPECT_EQ(StackNames(*manager), (Lines{"A", "B", "C", "B"}));
  EXPECT_FALSE(game_.log().Contains("nested more than"));

  // A switch from every LeaveLocation run recurses on each switch: refused beyond the cap.
  SwitchOn("A", LocationEvent::LeaveLocation, "C", false);
  // This push adds nothing itself, but its leave run reaches A, whose operation starts a switch to
  // C. That switch runs the leaves again, A's included, and so on inwards until the manager
  // refuses one.
  manager->PushLocation(Room("A"), false, false);
  EXPECT_TRUE(
      game_.log().Contains("Switch to C refused: location switches nested more than 8 deep"));
  // Only the presence of a current location is checked, not which one the unwinding switches end
  // on.
  EXPECT_NE(manager->CurrentLocation(), nullptr);
}

TEST_F(LocationManagerTest, AStoredListIsUsedInItsOrderAndItsLocationsTrackTheirObjects) {
  std::string object = R"({ "id": "key", "name": "Key", "layer": "UI",
      "components": [ { "type": "Sprite", "fields": { "width": 40, "height": 40 } },
                      { "type": "BoxCollider", "fields": { "size": [40, 40, 1] } },
                      { "type": "GameplayObject", "fields": {} } ] })";
  std::string manager = R"({ "id": "manager", "name": "LocationManager",
      "components": [ { "type": "LocationManager", "fields": { "Locations": [ "B", "A" ] } } ] })";
  // The manager's node stands beside the rooms in the level text and lists both by id, B before A.
  // The key is a child of B, so B should track it even though A is the room shown.
  LocationManager* locations =
      Load(LevelText({{"A", R"("_isRoot": true)", "", ""}, {"B", "", "", object}}, manager));
  EXPECT_EQ(Trace(), (Lines{"leave B", "enter A"}));
  // Must stop the test on failure, because the next line reads the first element.
  ASSERT_EQ(Room("B")->TrackedObjects().size(), 1u);
  EXPECT_EQ(Room("B")->TrackedObjects()[0]->node().name(), "Key");
  EXPECT_EQ(locations->Locations.size(), 2u);
}

class LocationSelectionTest : public LocationManagerTest {
 protected:
  // Here B and C are objects inside the single room A, not rooms. They are 80 wide at x -200 and
  // 200, so they cover -240 to -160 and 160 to 240 and do not overlap. Each has an outline child
  // whose sprite starts disabled.
  void SetUp() override {
    auto selectable = [](const std::string& name, int x) {
      return R"({ "id": ")" + name + R"(", "name": ")" + name + R"(", "layer": "UI",
          "transform": { "position": [)" +
             std::to_string(x) + R"(, 0, 0] },
          "components": [ { "type": "Sprite", "fields": { "width": 80, "height": 80 } },
                          { "type": "BoxCollider", "fields": { "size": [80, 80, 1] } },
                          { "type": "GameplayObject", "fields": {} } ],
          "children": [ { "id": ")" +
             name + R"(-outline", "name": "Outline", "layer": "UI",
              "components": [ { "type": "Sprite", "fields": { "enabled": false } },
                              { "type": "OutlineBackground", "fields": {} } ] } ] })";
    };
    Load(LevelText(
        {{"A", R"("_isRoot": true)", "", selectable("B", -200) + ", " + selectable("C", 200)}}));
    room = Room("A");
    b = Node("B")->GetComponent<GameplayObject>();
    c = Node("C")->GetComponent<GameplayObject>();
  }
  // The scene owns what these three point to; they are looked up anew for each test.
  Location* room = nullptr;
  GameplayObject* b = nullptr;
  GameplayObject* c = nullptr;
};

TEST_F(LocationSelectionTest, SelectingCWhileBIsHeldDeselectsBFirst) {
  b->SetIsSelected(true);
  ASSERT_EQ(room->SelectedObject(), b);
  std::vector<std::string> journal;
  // The handler notes what the room holds at the moment of the event, which a check made after the
  // call could not show. Subscribing after B is selected keeps that selection out of the journal.
  b->SelectionChanged.Subscribe([&](GameplayObject*, bool on) {
    journal.push_back(std::string("B ") + (on ? "on" : "off") + ", location holds " +
                      (room->SelectedObject() ? room->SelectedObject()->node().name() : "none"));
  });
  c->SetIsSelected(true);
  // The room has already let go of B when B reports the change, and does not hold C yet. A
  // listener therefore never sees B deselected but still held.
  EXPECT_EQ(journal, (Lines{"B off, location holds none"}));
  EXPECT_EQ(room->SelectedObject(), c);
  EXPECT_FALSE(b->IsSelected());
}

TEST_F(LocationSelectionTest, ARemovedSelectedObjectIsReportedUntilTheEndOfTheFrame) {
  b->SetIsSelected(true);
  // The object can still be read after Remove until the frame ends, so everything that uses `b`
  // comes before the Step below.
  b->Remove();
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(room->SelectedObject(), b) << "the location no longer hears the object";
  EXPECT_EQ(room->TrackedObjects(), (std::vector<GameplayObject*>{c}));
  game_.Step();
  EXPECT_EQ(room->SelectedObject(), nullptr);
}

TEST_F(LocationSelectionTest, RemovingAnObjectTheLocationDoesNotTrackLogsAndChangesNothing) {
  // The first call really takes C out. The log is cleared after it so that the messages checked
  // below can come only from the second call, which finds nothing to remove.
  room->RemoveObject(*c);
  game_.log().Clear();
  room->RemoveObject(*c);
  // The text is checked in two pieces because the object's ID stands between them.
  EXPECT_TRUE(game_.log().Contains("GameplayObject [Gameplay] C, ID: "));
  EXPECT_TRUE(game_.log().Contains("not found"));
  EXPECT_EQ(room->TrackedObjects(), (std::vector<GameplayObject*>{b}));
}

}  // namespace
}  // namespace keyhole::testing
