// The inventory model and its items: the selection and combination rules of a tap, adding,
// removing, capacity and the lookup that taps use.
#include <gtest/gtest.h>

#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "tests/game/inventory/inventory_fixture.h"

namespace keyhole::testing {
namespace {

// Starting selection x tapped item x its operations -> the actions run, the selection events
// and the final selection.
TEST_F(InventoryTest, TapOnAnItemFollowsTheSelectionAndCombinationRules) {
  // Which item is selected before the tap: none, the other item A, or the tapped item B.
  enum class Held { None, Other, Tapped };
  // `journal` lists the actions in the order they ran; `events` lists selection changes as the
  // item's name with "+" for selected and "-" for deselected.
  struct Case {
    Held start;
    bool combines;  // the tapped item has an operation that holds the other item
    std::vector<std::string> journal;
    std::vector<std::string> events;
    std::string selected;  // "" for none
  };
  // The actions run in the order of the tap's events, not of the operations list: "first" is added
  // before "any" but runs after it. With nothing held a combining operation stays idle (row 2).
  // Tapping the held item only deselects it. Tapping B while A is held moves the selection to B,
  // unless the two combine: then A is deselected and B is not selected.
  const Case cases[] = {
      {Held::None, false, {"simple", "any", "first"}, {"B+"}, "B"},
      {Held::None, true, {"simple", "any", "first"}, {"B+"}, "B"},
      {Held::Tapped, false, {"any"}, {"B-"}, ""},
      {Held::Other, false, {"any"}, {"A-", "B+"}, "B"},
      {Held::Other, true, {"combine", "any"}, {"A-"}, ""},
  };
  for (const Case& c : cases) {
    // A failure names its row by number: "1 0" is `Held::Other` without a combination. The leading
    // `::` is needed because `testing` alone would mean `keyhole::testing` here.
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.start) << " " << c.combines);
    InventoryObject* a = AddItem("A");
    InventoryObject* b = AddItem("B");
    Inventory& inventory = Start();
    inventory.AddObject(a, nullptr);
    inventory.AddObject(b, nullptr);
    auto& ops = b->mutableOperations();
    ops.push_back(Op(GameplayEvent::SimpleClick, Action("simple")));
    ops.push_back(Op(GameplayEvent::FirstClick, Action("first")));
    ops.push_back(Op(GameplayEvent::NotFirstClick, Action("again")));
    if (c.combines) {
      GameplayOperation combine = Op(GameplayEvent::ClickWithInventoryObject, Action("combine"));
      // The held item is set before the push, since the list stores a copy of the operation.
      combine.holdingInventoryObject = a;
      ops.push_back(combine);
    }
    ops.push_back(Op(GameplayEvent::AnyClick, Action("any")));
    if (c.start == Held::Other) a->SetIsSelected(true);
    if (c.start == Held::Tapped) b->SetIsSelected(true);
    // Selecting the starting item has already written an event such as "A+", so both records are
    // emptied to hold the tap's effects alone.
    journal_.clear();
    events_.clear();

    b->OnClick();

    EXPECT_EQ(journal_, c.journal);
    EXPECT_EQ(events_, c.events);
    InventoryObject* selected = inventory.SelectedObject();
    EXPECT_EQ(selected ? selected->node().name() : "", c.selected);
    // The flag on each item must agree with the inventory's own selection, so both sides are
    // checked.
    EXPECT_EQ(a->IsSelected(), c.selected == "A");
    EXPECT_EQ(b->IsSelected(), c.selected == "B");
    // Each row builds its own A, B and inventory. The old ones go first, so that the next row does
    // not meet items or a selection from this one.
    engine::Destroy(&a->node());
    engine::Destroy(&b->node());
    engine::Destroy(&inventory.node());
    game_.Step();
  }
}

// Three taps give only two journal entries: the first runs "first", the second deselects and runs
// neither, and the third runs "again".
TEST_F(InventoryTest, LaterTapsRunNotFirstClickAndToggleTheSelection) {
  InventoryObject* a = AddItem("A");
  Inventory& inventory = Start();
  inventory.AddObject(a, nullptr);
  a->mutableOperations().push_back(Op(GameplayEvent::FirstClick, Action("first")));
  a->mutableOperations().push_back(Op(GameplayEvent::NotFirstClick, Action("again")));
  a->OnClick();  // selects
  a->OnClick();  // deselects (the held item is the tapped one)
  a->OnClick();  // selects again, a later tap
  EXPECT_EQ(journal_, (std::vector<std::string>{"first", "again"}));
  EXPECT_EQ(events_, (std::vector<std::string>{"A+", "A-", "A+"}));
  EXPECT_EQ(inventory.SelectedObject(), a);
}

TEST_F(InventoryTest, AddAndRemoveKeepEachItemOnceAndRaiseAfterTheChange) {
  InventoryObject* a = AddItem("A");
  InventoryObject* b = AddItem("B");
  engine::Node* tapped = AddWidgetNode("Drawer", {0, 0, 0});
  Inventory& inventory = Start();
  std::vector<std::string> seen;
  // Records the state at the moment of the event. "added A shown 1" proves that the item, hidden
  // by `AddItem`, was already visible and in the list when the handler ran.
  inventory.AddedObject.Subscribe([&](InventoryObject* item) {
    seen.push_back("added " + item->node().name() + (item->IsVisible() ? " shown" : " hidden") +
                   " " + std::to_string(inventory.AddedInventoryObjects().size()));
  });
  inventory.RemovedObject.Subscribe([&](InventoryObject* item) {
    // The word "active" would be written only if the item were still active, so its absence from
    // the expected text shows that it was switched off before the event.
    seen.push_back("removed " + item->node().name() + (item->IsActive() ? " active" : "") + " " +
                   std::to_string(inventory.AddedInventoryObjects().size()));
  });

  inventory.AddObject(a, tapped);
  // It passes a null node on purpose: the check below still finds `tapped`, so a refused second
  // add does not overwrite it either.
  inventory.AddObject(a, nullptr);  // a second add changes nothing
  EXPECT_EQ(inventory.GetSelectedObjectWithAddToInventoryAction(), tapped);
  inventory.AddObject(b, nullptr);
  // B is selected so that its removal also has a selection to clear.
  b->SetIsSelected(true);
  inventory.RemoveObject(b);
  inventory.RemoveObject(a);

  EXPECT_EQ(seen, (std::vector<std::string>{"added A shown 1", "added B shown 2", "removed B 1",
                                            "removed A 0"}));
  EXPECT_EQ(game_.log().Count("InventoryObject A is already in the inventory"), 1u);
  EXPECT_EQ(inventory.SelectedObject(), nullptr);
  EXPECT_FALSE(b->IsSelected());
  EXPECT_TRUE(inventory.AddedInventoryObjects().empty());
}

TEST_F(InventoryTest, UnknownItemsAreLoggedAndRemovedItemsLeaveTheLevel) {
  Inventory& inventory = Start();
  InventoryObject* late = AddItem("Late");  // made after Reinit: not one of the level's items
  // Both the add and the removal look the item up among those learned by `Reinit`, fail and log,
  // which makes the two lines counted below.
  inventory.AddObject(late, nullptr);
  inventory.RemoveObject(late);
  EXPECT_EQ(game_.log().Count("InventoryObject Late not found"), 2u);
  EXPECT_TRUE(inventory.AddedInventoryObjects().empty());

  InventoryObject* a = AddItem("A");
  // The second `Reinit` learns both `Late` and A, so A can be added now.
  inventory.Reinit();
  inventory.AddObject(a, nullptr);
  a->SetIsSelected(true);
  // Removing the item itself, and not through the inventory, must clear it from the selection, the
  // added items and the known items. Only `Late` is left known.
  a->Remove();
  EXPECT_EQ(inventory.SelectedObject(), nullptr);
  EXPECT_TRUE(inventory.AddedInventoryObjects().empty());
  EXPECT_EQ(Names(inventory.InventoryObjects()), (std::vector<std::string>{"Late"}));
}

TEST_F(InventoryTest, CapacityComesFromTheSettingsAndFallsBackToThePanel) {
  std::vector<InventoryObject*> items;
  for (int i = 0; i < 7; ++i)
    items.push_back(AddItem("I" + std::to_string(i)));
  Inventory& inventory = Start();
  // Asks before each add, so the inventory is seen as not full with 0 to 5 items and full only
  // with the sixth.
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(inventory.IsInventoryFull()) << i;
    inventory.AddObject(items[static_cast<size_t>(i)], nullptr);
  }
  EXPECT_TRUE(inventory.IsInventoryFull());  // the shipped cellsInInventory is 6

  auto settings = ApplicationSettings::Get<AppSettings>();
  inventory.SetPanelCellCount(7);
  // "six" is not a number, and "0" and "-2" are below one cell. In each case the panel's 7 is used
  // instead.
  for (const char* bad : {"six", "0", "-2"}) {
    settings->cellsInInventory = bad;
    EXPECT_EQ(inventory.Capacity(), 7) << bad;
  }
  // The same six items no longer fill it, as the capacity is now 7.
  EXPECT_FALSE(inventory.IsInventoryFull());
  // Logged once, not at every tap.
  EXPECT_EQ(game_.log().Count("cellsInInventory"), 1u);
}

// The lookup made by a tap must not create an inventory as a side effect; in this test `Start`
// brings it into being through `Inventory::Instance`.
TEST_F(InventoryTest, TapsFindOnlyAnInventoryThatExists) {
  EXPECT_EQ(InventoryLink::Current(), nullptr);
  GameplayObject* door = AddObject("Door");
  // The tap comes before `Start`, so it runs with no inventory in the level and must leave none
  // behind.
  door->OnClick();
  EXPECT_TRUE(game_.engine().scenes().FindObjectsOfType<Inventory>(true).empty());
  Inventory& inventory = Start();
  EXPECT_EQ(InventoryLink::Current(), &inventory);
}

// A gameplay object tapped with an item selected runs its operation for that item; the item
// stays selected for the next use.
TEST_F(InventoryTest, AGameplayObjectUsesTheSelectedItem) {
  InventoryObject* key = AddItem("Key");
  GameplayObject* door = AddObject("Door");
  Inventory& inventory = Start();
  inventory.AddObject(key, nullptr);
  GameplayOperation open = Op(GameplayEvent::ClickWithInventoryObject, Action("open"));
  open.holdingInventoryObject = key;
  door->mutableOperations().push_back(open);
  // Would run on a tap with nothing held. It is missing from the journal because the operation for
  // the key takes its place.
  door->mutableOperations().push_back(Op(GameplayEvent::SimpleClick, Action("look")));
  key->SetIsSelected(true);
  door->OnClick();
  EXPECT_EQ(journal_, (std::vector<std::string>{"open"}));
  // Differs from combining two inventory items, where the held one is deselected.
  EXPECT_EQ(inventory.SelectedObject(), key);
}

}  // namespace
}  // namespace keyhole::testing
