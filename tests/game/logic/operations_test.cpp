// The three object runs (plain tap, held item, held object) and the location and minigame runs:
// matching, the stop at a false result, and the backward retirement of once-only operations.
#include "game/logic/operations.h"

#include <gtest/gtest.h>

#include "tests/game/scene/scene_fixture.h"

namespace keyhole::testing {
namespace {

using E = GameplayEvent;

// One authored operation of a case: its event, whether it is once-only, whether its action
// fails, and (for combination events) whether it names the held thing ('h'), another thing
// ('o') or nothing ('-').
struct OpRow {
  // The defaults describe a repeatable operation whose action succeeds and names nothing, so a row
  // spells out only what matters to its case.
  E event;
  bool onlyOnce = false;
  bool fails = false;
  char names = '-';
};

// Chooses which of the three run functions a case calls. The tap run gives no result to compare;
// the two held runs report whether the held thing was handled.
enum class Run { Tap, HeldItem, HeldObject };

struct RunCase {
  const char* name;
  Run run;
  // The held cases fill this in only because the field has to have a value; their runs are not
  // given it.
  E tapEvent;  // for Run::Tap
  std::vector<OpRow> ops;
  std::vector<std::string> fired;      // action labels in firing order
  // Labels keep their original numbers, so a gap shows which operation was retired: "op0", "op4"
  // means the three in between are gone.
  std::vector<std::string> remaining;  // labels left in the list afterwards
  bool result = false;                 // for the held runs
};

class OperationRunTest : public SceneTest, public ::testing::WithParamInterface<RunCase> {};

// Builds the authored list, runs it once, then compares what fired, what is left and, for held
// runs, the result.
TEST_P(OperationRunTest, FiresMatchesInOrderStopsAndRetires) {
  const RunCase& c = GetParam();
  GameplayObject* tapped = AddObject("Tapped");
  GameplayObject* held = AddObject("Held", {200, 0, 0});
  GameplayObject* other = AddObject("Other", {-200, 0, 0});
  // Items are interactive objects too; a gameplay object stands in for the named one here,
  // since the held-item run compares identities only.
  std::vector<GameplayOperation> ops;
  // Each action is labelled by its index, so both firing order and the remaining list can be
  // checked by name.
  for (size_t i = 0; i < c.ops.size(); ++i) {
    const OpRow& row = c.ops[i];
    GameplayOperation op =
        Op(row.event, Action("op" + std::to_string(i), !row.fails), row.onlyOnce);
    // The name is stored in the field that belongs to the operation's event. With '-' both fields
    // stay unset, which the item run treats as no match and the object run as a match for anything
    // held.
    if (row.names != '-') {
      GameplayObject* named = row.names == 'h' ? held : other;
      if (row.event == E::ClickWithInventoryObject) op.holdingInventoryObject = named;
      if (row.event == E::ClickWithGameplayObject) op.holdingGameplayObject = named;
    }
    ops.push_back(op);
  }

  // Actions go through the tapped object, whichever run calls them, and the returned value is what
  // tells the run to go on or stop.
  InvokeAction invoke = [&](GameplayAction& action) {
    return tapped->InvokeGameplayAction(action);
  };
  bool result = false;
  switch (c.run) {
    case Run::Tap:
      RunTapOperations(ops, c.tapEvent, invoke);
      break;
    case Run::HeldItem:
      result = RunHeldItemOperations(ops, held, invoke);
      break;
    case Run::HeldObject:
      result = RunHeldObjectOperations(ops, held, invoke);
      break;
  }

  // The journal includes an action that fails, since it did run. In FirstFailingStopsTheSecond it
  // holds "op0" alone: that action ran, returned false and kept "op1" from running.
  EXPECT_EQ(journal_, c.fired);
  std::vector<std::string> remaining;
  for (const GameplayOperation& op : ops)
    remaining.push_back(op.gameAction->GetName());
  EXPECT_EQ(remaining, c.remaining);
  // A tap run leaves result at its initial false, so comparing it there would mean nothing.
  if (c.run != Run::Tap) {
    EXPECT_EQ(result, c.result);
  }
}

// In StopRetiresOnlyWhatFiredBefore, op0 fires and is retired, op1 fires but fails, and op2 is not
// reached; op1 and op2 stay although all are once-only. In ThreeOnceOnlyInARowAllRetired, three
// neighbours leave a list of five; a forward loop that erased by index would skip one after each
// erasure. For held runs, a matching combination gives true even if its action fails, while
// AnyClick may fire and still leave the result false.
const RunCase kRunCases[] = {
    {"TwoSimpleClicksBothFireInOrder",
     Run::Tap,
     E::SimpleClick,
     {{E::SimpleClick}, {E::SimpleClick}},
     {"op0", "op1"},
     {"op0", "op1"}},
    {"FirstFailingStopsTheSecond",
     Run::Tap,
     E::SimpleClick,
     {{E::SimpleClick, false, true}, {E::SimpleClick}},
     {"op0"},
     {"op0", "op1"}},
    {"AnyClickJoinsSimpleClickOnly",
     Run::Tap,
     E::SimpleClick,
     {{E::AnyClick}, {E::FirstClick}, {E::SimpleClick}},
     {"op0", "op2"},
     {"op0", "op1", "op2"}},
    {"AnyClickNotInFirstClickRun",
     Run::Tap,
     E::FirstClick,
     {{E::AnyClick}, {E::FirstClick, true}},
     {"op1"},
     {"op0"}},
    {"StopRetiresOnlyWhatFiredBefore",
     Run::Tap,
     E::SimpleClick,
     {{E::SimpleClick, true}, {E::SimpleClick, true, true}, {E::SimpleClick, true}},
     {"op0", "op1"},
     {"op1", "op2"}},
    {"ThreeOnceOnlyInARowAllRetired",
     Run::Tap,
     E::SimpleClick,
     {{E::NotFirstClick, true},
      {E::SimpleClick, true},
      {E::SimpleClick, true},
      {E::SimpleClick, true},
      {E::NotFirstClick}},
     {"op1", "op2", "op3"},
     {"op0", "op4"}},
    {"HeldItemRunLeavesFirstClickPending",
     Run::HeldItem,
     E::SimpleClick,
     {{E::FirstClick, true}, {E::ClickWithInventoryObject, true, false, 'h'}},
     {"op1"},
     {"op0"},
     true},
    {"AnyClickAfterFailingItemOperationDoesNotFire",
     Run::HeldItem,
     E::SimpleClick,
     {{E::ClickWithInventoryObject, false, true, 'h'}, {E::AnyClick}},
     {"op0"},
     {"op0", "op1"},
     true},
    {"OnlyNamedItemOperationFailsStillHandled",
     Run::HeldItem,
     E::SimpleClick,
     {{E::ClickWithInventoryObject, true, true, 'h'}},
     {"op0"},
     {"op0"},
     true},
    {"ItemOperationForAnotherItemIsNotHandled",
     Run::HeldItem,
     E::SimpleClick,
     {{E::ClickWithInventoryObject, false, false, 'o'}, {E::AnyClick, true}},
     {"op1"},
     {"op0"},
     false},
    {"ItemOperationNamingNoItemNeverFires",
     Run::HeldItem,
     E::SimpleClick,
     {{E::ClickWithInventoryObject}},
     {},
     {"op0"},
     false},
    {"ObjectOperationNamingNoneAcceptsAnyHeld",
     Run::HeldObject,
     E::SimpleClick,
     {{E::ClickWithGameplayObject, true}},
     {"op0"},
     {},
     true},
    {"ObjectOperationNamingAnotherDoesNotFire",
     Run::HeldObject,
     E::SimpleClick,
     {{E::ClickWithGameplayObject, false, false, 'o'},
      {E::ClickWithGameplayObject, false, false, 'h'}},
     {"op1"},
     {"op0", "op1"},
     true},
    {"AnyClickAloneDoesNotHandleTheHeldObject",
     Run::HeldObject,
     E::SimpleClick,
     {{E::AnyClick}, {E::SimpleClick}},
     {"op0"},
     {"op0", "op1"},
     false},
};

// The case's name becomes part of the test's name, so GoogleTest needs each to be unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Runs, OperationRunTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& run) { return std::string(run.param.name); });

class HeldObjectRunTest : public SceneTest {};

// A combination authored for an object that has since been removed does not turn into one that
// accepts whatever is held.
TEST_F(HeldObjectRunTest, AnOperationNamingARemovedObjectAcceptsNoOther) {
  GameplayObject* tapped = AddObject("Tapped");
  GameplayObject* removed = AddObject("Removed");
  GameplayObject* held = AddObject("Held");
  GameplayOperation op = Op(GameplayEvent::ClickWithGameplayObject, Action("combine"));
  // Set and copied into the list while the object still exists, so the stored operation really
  // names something before the removal.
  op.holdingGameplayObject = removed;
  std::vector<GameplayOperation> ops = {op};
  removed->Remove();
  // Lets the removal finish. The reference then no longer leads to an object, and the run must
  // still tell that from an operation that never named one, which would accept Held.
  game_.Step();
  InvokeAction invoke = [&](GameplayAction& action) {
    return tapped->InvokeGameplayAction(action);
  };
  EXPECT_FALSE(RunHeldObjectOperations(ops, held, invoke));
  EXPECT_TRUE(journal_.empty());
}

class OwnerRunTest : public SceneTest {};

TEST_F(OwnerRunTest, LocationRunIgnoresFalseAndRetiresEveryOnceOnlyMatch) {
  // Each entry is given as once-only flag, event, action. The failing action stands first, so
  // going on to the others proves that a location run does not stop at false.
  std::vector<LocationOperation> ops(4);
  ops[0] = {true, LocationEvent::EnterLocation, Action("enter-once-fails", false)};
  ops[1] = {false, LocationEvent::EnterLocation, Action("enter")};
  ops[2] = {true, LocationEvent::LeaveLocation, Action("leave-once")};
  ops[3] = {true, LocationEvent::EnterLocation, Action("enter-once")};

  RunLocationOperations(ops, LocationEvent::EnterLocation, LocationInvoker(nullptr));
  EXPECT_EQ(journal_, (std::vector<std::string>{"enter-once-fails", "enter", "enter-once"}));
  // Both once-only entry operations are retired, including the one that failed, unlike in a tap
  // run. "leave-once" stays because its event was not the one run.
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].locationAction->GetName(), "enter");
  EXPECT_EQ(ops[1].locationAction->GetName(), "leave-once");

  // The once-only entry operations fired on the first entry only.
  journal_.clear();
  RunLocationOperations(ops, LocationEvent::EnterLocation, LocationInvoker(nullptr));
  EXPECT_EQ(journal_, (std::vector<std::string>{"enter"}));
}

TEST_F(OwnerRunTest, OwnersHandDataToTheActionsThatTakeIt) {
  GameplayObject* selected = AddObject("Selected");
  engine::Node* minigameNode = root_->CreateChild("Minigame");
  // Passed to neither run, yet the minigame run changes its record, so it has to exist before the
  // runs and outlive them.
  TestInventory inventory;

  // The input kind tells the owner's invoker what data an action wants: a pair of objects, a node
  // to store, or, when left alone as in "plain", nothing.
  RecordingAction* exchange = Action("exchange");
  exchange->input = ActionInput::ObjectPair;
  RecordingAction* add = Action("add");
  add->input = ActionInput::NodeToStore;
  RecordingAction* plain = Action("plain");

  std::vector<LocationOperation> locationOps = {{false, LocationEvent::EnterLocation, exchange},
                                                {false, LocationEvent::EnterLocation, add}};
  // A location supplies the selected object as the second of a pair, with the first left null. It
  // has no node to store, so "add" runs without data and the inventory's sorting is left alone.
  RunLocationOperations(locationOps, LocationEvent::EnterLocation, LocationInvoker(selected));
  EXPECT_EQ(journal_, (std::vector<std::string>{"exchange(data)", "add"}));
  EXPECT_EQ(exchange->lastData, (ActionData{nullptr, selected}));
  EXPECT_TRUE(inventory.sortingSetTo.empty());

  // The journal is cleared because "add" is used in both lists and its first entry would mix with
  // the next.
  journal_.clear();
  std::vector<MinigameOperation> minigameOps = {{false, MinigameEvent::WinMinigame, add},
                                                {false, MinigameEvent::WinMinigame, plain}};
  // A minigame hands its own node to "add", and sorting is set to false exactly once, for that
  // action and not for "plain".
  RunMinigameOperations(minigameOps, MinigameEvent::WinMinigame,
                        MinigameInvoker(minigameNode, selected));
  EXPECT_EQ(journal_, (std::vector<std::string>{"add(data)", "plain"}));
  EXPECT_EQ(add->lastData, (ActionData{minigameNode}));
  EXPECT_EQ(inventory.sortingSetTo, (std::vector<bool>{false}));
}

}  // namespace
}  // namespace keyhole::testing
