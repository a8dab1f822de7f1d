// The object, touch, sound and location actions: each one's trace line and effect, run one
// after another on one small level, and the group form with a removed member.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "game/logic/actions/object_actions.h"
#include "game/scene/touch_tonnel.h"
#include "tests/game/locations/level_fixture.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::testing {
namespace {

using Lines = std::vector<std::string>;

// The id and the name are the same string, so assets can refer to the object by id while the
// fixture finds it by name. The result is a bare JSON object with no trailing comma; SetUp joins
// several with ", ".
std::string ObjectNode(const std::string& name, int x) {
  return R"({ "id": ")" + name + R"(", "name": ")" + name + R"(", "layer": "UI",
      "transform": { "position": [)" +
         std::to_string(x) + R"(, 0, 0] },
      "components": [ { "type": "Sprite", "fields": { "width": 60, "height": 60 } },
                      { "type": "BoxCollider", "fields": { "size": [60, 60, 1] } },
                      { "type": "GameplayObject", "fields": {} } ] })";
}

// A comma-joined run of asset objects without outer brackets, ready to be placed in the level
// text. The rows pick an action by its id. "exchange-data" names no objects, so it can work only
// from the data passed to Invoke. "trio-hide" sets ActionObject to Lamp as well as naming a group;
// the group test shows that the group decides.
const char* kAssets = R"(
  { "id": "deactivate", "type": "DeactivateInteractiveObjectAction", "fields": { "ActionObject": "Key" } },
  { "id": "activate", "type": "ActivateInteractiveObjectAction", "fields": { "ActionObject": "Key" } },
  { "id": "hide", "type": "HideAction", "fields": { "ActionObject": "Key" } },
  { "id": "show", "type": "ShowAction", "fields": { "ActionObject": "Key" } },
  { "id": "hide-deactivate", "type": "HideAndDeactivateAction", "fields": { "ActionObject": "Key" } },
  { "id": "show-activate", "type": "ShowAndActivateAction", "fields": { "ActionObject": "Key" } },
  { "id": "move-by", "type": "ChangeGameplayObjectPositionByAction",
    "fields": { "ActionObject": "Key", "Position": [10, -5] } },
  { "id": "move-to", "type": "ChangeGameplayObjectPositionToAction",
    "fields": { "ActionObject": "Key", "Position": [7, 8] } },
  { "id": "turn-to", "type": "ChangeGameplayObjectRotationToAction",
    "fields": { "ActionObject": "Key", "RotationDegrees": 120 } },
  { "id": "turn-by", "type": "ChangeGameplayObjectRotationByAction",
    "fields": { "ActionObject": "Key", "RotationDegrees": 90 } },
  { "id": "colour", "type": "ChangeGameplayObjectColorAction",
    "fields": { "ActionObject": "Key", "Colour": [1, 0, 0, 1] } },
  { "id": "exchange", "type": "ExchangePosition", "fields": { "ActionObject1": "Key", "ActionObject2": "Box" } },
  { "id": "exchange-data", "type": "ExchangePosition", "fields": {} },
  { "id": "tunnel-on", "type": "ActivateTouchTonnel", "fields": { "ActionObject": "Tunnel" } },
  { "id": "tunnel-off", "type": "DeactivateTouchTonnel", "fields": { "ActionObject": "Tunnel" } },
  { "id": "inverse-on", "type": "ActivateInverseCameraTouches", "fields": {} },
  { "id": "inverse-off", "type": "DeactivateInverseCameraTouches", "fields": {} },
  { "id": "sound", "type": "PlaySoundAction", "fields": { "audioName": "Tap the screen" } },
  { "id": "switch", "type": "SwitchLocationAction", "fields": { "LocationToSwitch": "B" } },
  { "id": "remove", "type": "RemoveAction", "fields": { "ActionObject": "Lamp" } },
  { "id": "trio-hide", "type": "HideAction",
    "fields": { "IsGroupAction": true, "GroupName": "trio", "LevelGroupManager": "groups", "ActionObject": "Lamp" } },
  { "id": "trio-turn", "type": "ChangeGameplayObjectRotationByAction",
    "fields": { "IsGroupAction": true, "GroupName": "trio", "LevelGroupManager": "groups", "RotationDegrees": 45 } },
  { "id": "message", "type": "ShowMessageAction", "fields": { "MessageKey": "loading" } },
  { "id": "mentor", "type": "ShowMentor", "fields": {} },
  { "id": "right-mentor", "type": "ShowRightMentor", "fields": {} },
  { "id": "left-mentor", "type": "ShowLeftMentor", "fields": {} },
  { "id": "hide-mentor", "type": "HideMentor", "fields": {} })";

// Holds one level for all the tests here: root location A with Key at x -300, Box at 0, Lamp at
// 300 and the tunnel, and an empty location B to switch to.
class ActionCatalogueTest : public LevelTest {
 protected:
  void SetUp() override {
    std::string tunnel = R"({ "id": "Tunnel", "name": "Tunnel", "layer": "UI",
        "components": [ { "type": "Sprite", "fields": { "width": 50, "height": 50 } },
                        { "type": "BoxCollider", "fields": { "size": [50, 50, 1] } },
                        { "type": "TouchTonnelObject", "fields": {} } ] })";
    // Lamp stands between Key and Box in the member list, so a group run over the removed Lamp
    // must go on past it to reach Box, not merely stop early.
    std::string groups = R"({ "id": "groups", "name": "Groups",
        "components": [ { "type": "GroupManager", "fields": { "groupsList": [
          { "groupName": "trio", "members": [ "Key", "Lamp", "Box" ] } ] } } ] })";
    Load(LevelText({{"A", R"("_isRoot": true)", "",
                     ObjectNode("Key", -300) + ", " + ObjectNode("Box", 0) + ", " +
                         ObjectNode("Lamp", 300) + ", " + tunnel},
                    {"B", "", "", ""}},
                   groups, kAssets));
    key = Object("Key");
    box = Object("Box");
    lamp = Object("Lamp");
    // Reading the trace also empties it. The lines written while the level loads are dropped here,
    // so the first action of a test is compared with its own lines only.
    Trace();
  }

  GameplayObject* Object(const std::string& name) {
    return Node(name)->GetComponent<GameplayObject>();
  }
  // Finds an action among the scene's assets, skipping assets of other kinds through the cast. An
  // unknown id throws, so a mistyped row ends the test with its name in the message and no null
  // action is ever invoked.
  GameplayAction& Action(const std::string& id) {
    for (const auto& asset : game_.scene().assets()) {
      auto* action = dynamic_cast<GameplayAction*>(asset.get());
      if (action && action->GetName() == id) return *action;
    }
    throw std::runtime_error("no action " + id);
  }

  // Looked up once in SetUp and kept as plain pointers. Lamp gets removed by some tests, so its
  // pointer may be used only until the next step of the game.
  GameplayObject* key = nullptr;
  GameplayObject* box = nullptr;
  GameplayObject* lamp = nullptr;
};

// Each row runs on the state the rows before it left.
TEST_F(ActionCatalogueTest, EveryActionWritesItsTraceLineAndDoesItsWork) {
  // A row gives the action to run, the exact trace expected, a check of the effect, and, where
  // they differ from the defaults, the return value and the data handed to Invoke.
  struct Row {
    const char* id;
    Lines trace;
    std::function<void()> check;
    bool result = true;
    ActionData data = {};
  };
  // Written by the check of "move-to" and read by the check of "exchange", so those rows must keep
  // their order. The lambdas hold it by reference, which is why it is declared before the table.
  Vector2i boxPlace;
  // Positions and angles carry over from row to row. Key starts at (-300, 0), so "move-by" with
  // (10, -5) gives (-290, -5), and "move-to" then sets (7, 8) whatever came before. "turn-to" sets
  // 120 and "turn-by" adds 90; the sum of 210 is reduced to -150. "exchange-data" gets a null
  // first object, so it must return false, write no trace and leave Box where the previous swap
  // put it.
  const Row rows[] = {
      {"deactivate", {"Deactivate object: [Gameplay] Key"}, [&] { EXPECT_FALSE(key->IsActive()); }},
      {"activate", {"Activate object: [Gameplay] Key"}, [&] { EXPECT_TRUE(key->IsActive()); }},
      {"hide", {"Hide: [Gameplay] Key"}, [&] { EXPECT_FALSE(key->IsVisible()); }},
      {"show", {"Show: [Gameplay] Key"}, [&] { EXPECT_TRUE(key->IsVisible()); }},
      {"hide-deactivate",
       {"Hide & Deactivate: [Gameplay] Key"},
       [&] { EXPECT_FALSE(key->IsVisible() || key->IsActive()); }},
      {"show-activate",
       {"Show & Activate: [Gameplay] Key"},
       [&] { EXPECT_TRUE(key->IsVisible() && key->IsActive()); }},
      {"move-by",
       {"Change position by: [Gameplay] Key"},
       [&] { EXPECT_EQ(key->Position(), Vector2i(-290, -5)); }},
      {"move-to",
       {"Change position to: [Gameplay] Key"},
       [&] {
         EXPECT_EQ(key->Position(), Vector2i(7, 8));
         // Box has not been moved yet, so this is the place Key must take over when the two are
         // exchanged.
         boxPlace = box->Position();
       }},
      {"turn-to", {"Change rotation to: [Gameplay] Key"}, [&] { EXPECT_EQ(key->Rotation(), 120); }},
      {"turn-by",
       {"Change rotation by: [Gameplay] Key"},
       [&] { EXPECT_EQ(key->Rotation(), -150); }},
      {"colour", {"Change color: [Gameplay] Key"}, [] {}},
      {"exchange",
       {"ExchangePosition: Key <-> Box"},
       [&] {
         // Both sides are checked, since an exchange that overwrote one position before saving it
         // would leave the two objects at the same place.
         EXPECT_EQ(key->Position(), boxPlace);
         EXPECT_EQ(box->Position(), Vector2i(7, 8));
       }},
      {"exchange-data",
       {},
       [&] { EXPECT_EQ(box->Position(), Vector2i(7, 8)); },
       false,
       ActionData{nullptr, box}},
      {"tunnel-off",
       {"Deactivate object: [TouchTonnel] Tunnel"},
       [&] { EXPECT_FALSE(Find<TouchTonnelObject>("Tunnel")->IsActive()); }},
      {"tunnel-on",
       {"Activate object: [TouchTonnel] Tunnel"},
       [&] { EXPECT_TRUE(Find<TouchTonnelObject>("Tunnel")->IsActive()); }},
      {"inverse-on",
       {"Activate inverse touches on camera"},
       [] { EXPECT_TRUE(toolkit::TouchDispatcher::Get().IsInverseTouchActive); }},
      {"inverse-off",
       {},
       [] { EXPECT_FALSE(toolkit::TouchDispatcher::Get().IsInverseTouchActive); }},
      {"sound", {"PlaySoundAction: Tap the screen"}, [] {}},
      {"remove", {"Remove: [Gameplay] Lamp"}, [&] { EXPECT_TRUE(lamp->IsGone()); }},
      {"switch",
       {"Switch location: [Location] B", "leave A", "leave B", "enter B"},
       [&] { EXPECT_EQ(LocationManager::Instance()->CurrentLocation(), Room("B")); }},
      // This level has no mentor: the mentor actions trace, log and do nothing else.
      {"message", {"Show message: key: loading, txt: Loading... "}, [] {}},
      {"mentor", {"Show mentor"}, [] {}},
      {"right-mentor", {"Show right mentor"}, [] {}},
      {"left-mentor", {"Show left mentor"}, [] {}},
      {"hide-mentor",
       {"Hide mentor"},
       [&] { EXPECT_TRUE(game_.log().Contains("HideGameMentor: the level has no mentor")); }},
  };
  for (const Row& row : rows) {
    GameplayAction& action = Action(row.id);
    // Rows without data use the plain Invoke. ExchangePosition goes through the form with data
    // even when its data is empty: the "exchange" row passes nothing there, and the two objects
    // from its fields are swapped.
    bool result = row.data.empty() && action.ClassName() != "ExchangePosition"
                      ? action.Invoke()
                      : action.Invoke(row.data);
    EXPECT_EQ(result, row.result) << row.id;
    // The check runs before the trace is read, so a check must not call Trace itself or the
    // comparison below would find nothing.
    row.check();
    // This read also clears the trace for the next row. The checks do not abort the loop, so later
    // rows still run after a mismatch, on whatever state it left.
    EXPECT_EQ(Trace(), row.trace) << row.id;
  }
}

TEST_F(ActionCatalogueTest, AGroupOfThreeWithOneRemovedActsOnTheOtherTwo) {
  // The removal writes a line of its own, which the next call throws away so that only the group's
  // lines are compared.
  Action("remove").Invoke();
  Trace();
  // Still in the frame of the removal, and after the node is gone.
  EXPECT_TRUE(Action("trio-hide").Invoke());
  // One line for each remaining member, in the order of the member list. Lamp gets none, though it
  // is both a member and the action's own ActionObject.
  EXPECT_EQ(Trace(), (Lines{"Hide: [Gameplay] Key", "Hide: [Gameplay] Box"}));
  EXPECT_TRUE(key->IsVisible() == false && box->IsVisible() == false);
  // Ends the frame of the removal, so the second group action meets a member whose node no longer
  // exists, where the first met one only marked as gone.
  game_.Step();
  EXPECT_TRUE(Action("trio-turn").Invoke());
  EXPECT_EQ(Trace(),
            (Lines{"Change rotation by: [Gameplay] Key", "Change rotation by: [Gameplay] Box"}));
  // Key started at 0, so 45 also shows that the turn was applied once and not once for each member
  // of the group.
  EXPECT_EQ(key->Rotation(), 45);
}

// The checker rejects both in content; made in code, they log and do nothing.
TEST_F(ActionCatalogueTest, AGroupActionWithoutItsGroupOrManagerLogsAndSucceeds) {
  auto* groups = Find<GroupManager>("Groups");
  // Two cases: a real manager asked for the unknown group "nobody", and a known group name with no
  // manager. The cast is needed because the list's element type cannot be deduced from a pointer
  // and a bare nullptr.
  for (GroupManager* manager : {groups, static_cast<GroupManager*>(nullptr)}) {
    auto action = std::make_unique<ShowAction>();
    action->IsGroupAction = true;
    action->GroupName = manager ? "nobody" : "trio";
    action->LevelGroupManager = manager;
    // Cleared on each pass, so the count of one warning belongs to this case alone.
    game_.log().Clear();
    EXPECT_TRUE(action->Invoke());
    EXPECT_EQ(game_.log().CountLevel(engine::LogLevel::Warning), 1u);
    EXPECT_EQ(Trace(), Lines{});
  }
}

// The sums are 64-bit because two int angles can add up to more than an int holds. Results lie
// above -180 and up to 180 inclusive, so -180 itself becomes 180.
TEST(RotationSums, AreReducedToWholeDegreesWithoutOverflow) {
  // INT_MAX leaves 127 after whole turns; adding 120 gives 247, which reduces to -113. Twice
  // INT_MIN leaves -256, and one turn added gives 104.
  const std::pair<int64_t, int> cases[] = {
      {210, -150},
      {-180, 180},
      {540, 180},
      {-179, -179},
      {0, 0},
      {int64_t{INT_MAX} + 120, -113},
      {int64_t{INT_MIN} + int64_t{INT_MIN}, 104},
  };
  for (auto [sum, expected] : cases)
    EXPECT_EQ(ReduceDegrees(sum), expected) << sum;
}

}  // namespace
}  // namespace keyhole::testing
