// The inventory actions (adding, replacing, removing, selecting), the item mover and the
// collectable bonus items.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "game/core/game_manager.h"
#include "game/inventory/move_helper.h"
#include "game/logic/actions/inventory_actions.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "tests/game/inventory/inventory_fixture.h"

namespace keyhole::testing {
namespace {

// Actions under test are built as assets of the game's scene. The scene takes ownership through
// the unique_ptr, so the tests work with borrowed pointers that they must not delete.
class InventoryActions : public InventoryTest {
 protected:
  // The static_cast holds because the asset handed over was built as a T in the same expression;
  // AddAsset's own return type is wider.
  template <class T>
  T* Make() {
    return static_cast<T*>(game_.scene().AddAsset(std::make_unique<T>()));
  }
  AddObjectToInventory* Adder(InventoryObject* item) {
    auto* action = Make<AddObjectToInventory>();
    action->ActionObject = item;
    return action;
  }
};

// Eight items cover the three outcomes: I0 to I5 fill the inventory, I6 is refused, and I7 gets in
// by taking the place of I0.
TEST_F(InventoryActions, AFullInventoryRefusesAnAddButNotAnItemForItemReplacement) {
  std::vector<InventoryObject*> items;
  for (int i = 0; i < 8; ++i)
    items.push_back(AddItem("I" + std::to_string(i)));
  // The node starts inactive so that finding it active later proves that the refused add switched
  // it on.
  engine::Node* full = game_.scene().CreateNode("Full");
  full->SetActive(false);
  engine::Node* drawer = AddWidgetNode("Drawer", {0, 0, 0});
  Inventory& inventory = Start();
  inventory.fullInventoryMentor = full;
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(Adder(items[static_cast<size_t>(i)])->Invoke({drawer}));
  // The inventory remembers the node that the add was invoked with, here the drawer, and the added
  // item has been given a MoveHelper for its flight.
  EXPECT_EQ(inventory.GetSelectedObjectWithAddToInventoryAction(), drawer);
  EXPECT_NE(items[0]->node().GetComponent<MoveHelper>(), nullptr);

  EXPECT_FALSE(Adder(items[6])->Invoke({drawer}));
  EXPECT_TRUE(full->activeSelf());
  EXPECT_FALSE(inventory.IsAdded(items[6]));

  // The object removed here is a gameplay object outside the inventory, so removing it frees no
  // cell. With six items already held, the add half cannot go through and the whole action is
  // refused.
  auto* fromObject = Make<RemoveObjectAndAddObjectToInventory>();
  fromObject->RemoveObject = AddObject("Box");
  fromObject->AddObject = items[6];
  EXPECT_FALSE(fromObject->Invoke({drawer}));

  // Removing I0 frees the cell that I7 needs, so the count goes 6 - 1 + 1 = 6 and the full
  // inventory does not stand in the way.
  auto* replace = Make<RemoveObjectAndAddObjectToInventory>();
  replace->RemoveObject = items[0];
  replace->AddObject = items[7];
  // Both flags are set on the action and read back from I7 below, which shows that the replacement
  // hands them on to the item it adds.
  replace->needAnimation = false;
  replace->selectWhenFinish = true;
  EXPECT_TRUE(replace->Invoke({&items[1]->node()}));
  EXPECT_EQ(inventory.AddedInventoryObjects().size(), 6u);
  EXPECT_FALSE(items[7]->NeedAnimation());
  EXPECT_TRUE(items[7]->selectWhenFinish);
  EXPECT_EQ(game_.log().Count("ACTION! Add object to inventory: [Inventory] I0"), 1u);
  EXPECT_EQ(
      game_.log().Count("ACTION! Remove [Inventory] I0 and add [Inventory] I7 to inventory: "), 1u);
}

TEST_F(InventoryActions, RemoveSelectAndDeselectWriteTheirTraceAndSelectOnlyTakenItems) {
  InventoryObject* a = AddItem("A");
  InventoryObject* outside = AddItem("Outside");
  Inventory& inventory = Start();
  inventory.AddObject(a, nullptr);
  auto select = [&](InventoryObject* item) {
    auto* action = Make<SelectObjectInInventory>();
    action->ActionObject = item;
    return action->Invoke();
  };
  // Selecting an item that was not taken still returns true. The unchanged selection and the log
  // line are what tell the two cases apart, so a caller cannot rely on the return value.
  EXPECT_TRUE(select(outside));
  EXPECT_EQ(inventory.SelectedObject(), nullptr);
  EXPECT_EQ(game_.log().Count("Outside is not in the inventory"), 1u);

  EXPECT_TRUE(select(a));
  EXPECT_EQ(inventory.SelectedObject(), a);
  EXPECT_TRUE(Make<DeselectObjectInInventory>()->Invoke());
  EXPECT_EQ(inventory.SelectedObject(), nullptr);

  auto* remove = Make<RemoveObjectFromInventory>();
  remove->ActionObject = a;
  EXPECT_TRUE(remove->Invoke());
  EXPECT_FALSE(inventory.IsAdded(a));
  // The traces are compared as the actions write them, spelling included, so a change to the
  // logged text has to be made here as well.
  EXPECT_EQ(game_.log().Count("ACTION! Select object in inventory: [Inventory] A"), 1u);
  EXPECT_EQ(game_.log().Count("ACTION! Deselect object in inventory"), 1u);
  EXPECT_EQ(game_.log().Count("ACTION! Remove object form inventory: [Inventory] A"), 1u);
}

// Run from an item, a replacement asks the panel to re-pack after the landing; a plain add not.
TEST_F(InventoryActions, AnItemHandsItsNodeAndTellsThePanelWhetherToRepack) {
  InventoryObject* a = AddItem("A");
  InventoryObject* b = AddItem("B");
  InventoryObject* c = AddItem("C");
  Inventory& inventory = Start();
  inventory.AddObject(a, nullptr);
  auto* replace = Make<RemoveObjectAndAddObjectToInventory>();
  replace->RemoveObject = a;
  replace->AddObject = b;
  // Invoked through the item, the action receives that item's node as its source. The inventory
  // reports a's node afterwards even though a is the item being replaced.
  EXPECT_TRUE(a->InvokeGameplayAction(*replace));
  EXPECT_TRUE(inventory.NeedSorting());
  EXPECT_EQ(inventory.GetSelectedObjectWithAddToInventoryAction(), &a->node());
  // The plain add clears the re-pack request left by the replacement. The order goes from A to B
  // to B, C: the replacement takes the old item's place and the add goes to the end.
  EXPECT_TRUE(b->InvokeGameplayAction(*Adder(c)));
  EXPECT_FALSE(inventory.NeedSorting());
  EXPECT_EQ(Names(inventory.AddedInventoryObjects()), (std::vector<std::string>{"B", "C"}));
}

// Drives a MoveHelper on a bare node by stepping the game, without an inventory item around it.
class Flight : public InventoryTest {
 protected:
  // Frames of 0.25 s.
  void QuarterSecondFrames() {
    // The scale stretches one fixed step to a quarter of a second. With a fixedStep of 0.02, for
    // example, it would be 12.5, and 0.02 * 12.5 = 0.25.
    game_.engine().time().SetTimeScale(
        static_cast<float>(0.25 / game_.engine().config().fixedStep));
  }
  MoveHelper* Mover() {
    engine::Node* node = game_.scene().CreateNode("Flyer");
    return node->AddComponent<MoveHelper>();
  }
};

TEST_F(Flight, AStraightLineOverTimeLandsExactlyAfterTheFinishingAction) {
  QuarterSecondFrames();
  MoveHelper* mover = Mover();
  std::vector<float> seen;
  // Starts at a value that is not on the flight path, so the later check near 7.5 can hold only if
  // the finishing action ran.
  glm::vec3 atLanding{-1.0f};
  mover->StartMoveAnimation({0, 0, 0}, {10, 0, 0}, 1.0f,
                            [&] { atLanding = mover->transform().position(); });
  EXPECT_EQ(mover->transform().position().x, 0.0f);  // nothing moves before the next frame
  // Four frames of 0.25 s make up the whole second: 2.5, 5 and 7.5 on the way, then the landing.
  // The last value is compared exactly because a landing must put the mover on the target itself,
  // without rounding left over from the interpolation.
  for (int frame = 0; frame < 4; ++frame) {
    game_.Step();
    seen.push_back(mover->transform().position().x);
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NEAR(seen[0], 2.5f, 1e-4);
  EXPECT_NEAR(seen[1], 5.0f, 1e-4);
  EXPECT_NEAR(seen[2], 7.5f, 1e-4);
  EXPECT_EQ(seen[3], 10.0f);
  EXPECT_NEAR(atLanding.x, 7.5f, 1e-4);  // the action ran before the landing was applied
  EXPECT_FALSE(mover->IsFlying());

  // The same mover flies again after landing, now along y alone. Two frames are half the time, so
  // y is 1 + 0.5 * 8 = 5, while x and z must keep their exact values. The finishing action is
  // null, and the flight is still under way when the test ends.
  mover->StartMoveAnimation({3, 1, 2}, {3, 9, 2}, 1.0f, nullptr);
  game_.Step(2);
  EXPECT_EQ(mover->transform().position().x, 3.0f);
  EXPECT_EQ(mover->transform().position().z, 2.0f);
  EXPECT_NEAR(mover->transform().position().y, 5.0f, 1e-4);
}

TEST_F(Flight, ReplaceCancelAndUnusableTimes) {
  MoveHelper* mover = Mover();
  int first = 0;
  int second = 0;
  mover->StartMoveAnimation({0, 0, 0}, {10, 0, 0}, 0.5f, [&] { ++first; });
  game_.Step();
  // A new flight on a mover in the air replaces the old one and drops its finishing action. The
  // second that follows is longer than both flights, so a surviving first action would have been
  // counted.
  mover->StartMoveAnimation({0, 0, 0}, {0, 10, 0}, 0.1f, [&] { ++second; });
  game_.StepSeconds(1.0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(mover->transform().position(), glm::vec3(0, 10, 0));

  mover->StartMoveAnimation({0, 0, 0}, {10, 0, 0}, 0.5f, [&] { ++first; });
  game_.Step();
  // Cancelling ends the flight without running its action, unlike a landing.
  mover->Cancel();
  game_.StepSeconds(1.0);
  EXPECT_EQ(first, 0);
  EXPECT_FALSE(mover->IsFlying());

  // A time that cannot be divided by sensibly means landing on the next step, with the action run
  // as usual. NaN has its own place in the list because it compares false with everything, so a
  // test such as time <= 0 would let it through.
  for (float time : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    mover->StartMoveAnimation({0, 0, 0}, {4, 4, 0}, time, [&] { ++first; });
    game_.Step();
    EXPECT_EQ(mover->transform().position(), glm::vec3(4, 4, 0)) << time;
  }
  // The count was still 0 before the loop, so 3 means one action for each of the three unusable
  // times.
  EXPECT_EQ(first, 3);
}

// Movers fly in one list per engine: a landing may start the next flight of its own mover and
// cancel a later one, and a mover destroyed in the air leaves without its action.
TEST_F(Flight, LandingsMayStartAndCancelFlightsAndADestroyedMoverLeaves) {
  MoveHelper* first = Mover();
  MoveHelper* second = Mover();
  MoveHelper* doomed = Mover();
  int chained = 0;
  int cancelled = 0;
  int destroyed = 0;
  // With a time of 0 this flight lands on the first step. Its action then changes the list of
  // flights while that list is being worked through: it cancels second, whose turn has not come,
  // and starts a new flight on the mover that is just landing.
  first->StartMoveAnimation({0, 0, 0}, {1, 0, 0}, 0.0f, [&] {
    second->Cancel();
    first->StartMoveAnimation({1, 0, 0}, {2, 0, 0}, 0.0f, [&] { ++chained; });
  });
  second->StartMoveAnimation({0, 0, 0}, {5, 0, 0}, 0.0f, [&] { ++cancelled; });
  // Ten seconds keep this mover in the air when its node is destroyed after the first step.
  doomed->StartMoveAnimation({0, 0, 0}, {5, 0, 0}, 10.0f, [&] { ++destroyed; });
  game_.Step();
  EXPECT_EQ(first->transform().position().x, 1.0f);  // the landing is applied after its action
  // The flight started inside the action must survive the landing that ran it. If the landing
  // cleared the flying state after calling the action, the chained flight would be lost.
  EXPECT_TRUE(first->IsFlying());
  EXPECT_FALSE(second->IsFlying());
  engine::Destroy(&doomed->node());
  // The chained flight lands during these steps, which takes first from 1 to 2. Second stays at 0
  // because it was cancelled before its first move.
  game_.Step(3);
  EXPECT_EQ(chained, 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(first->transform().position().x, 2.0f);
  EXPECT_EQ(second->transform().position().x, 0.0f);
}

// Progress is spread over two records: ItemSettings holds the collected IDs and the total that
// completes the collection, and UserData holds the count.
class Collectables : public InventoryActions {
 protected:
  // A collectable under the UI root, the panel's target node and the action that collects it.
  AddItemAndRemoveObject* Collectable(const std::string& name) {
    GameplayObject* object = AddObject(name, {100, 50, 0});
    auto* action = Make<AddItemAndRemoveObject>();
    action->ActionObject = object;
    return action;
  }
  void SetTotal(int total) { UserSettings::Get<ItemSettings>()->SetItemsCount(total); }
  static int Count() { return UserSettings::Get<UserData>()->CollectedItems; }
};

TEST_F(Collectables, TheCountIsPublishedWhenTheSignLandsAndTheObjectGoesAtOnce) {
  root_->SetName("UI Root");  // where the sign finds its camera
  // The sign flies to the node with this tag. Without such a node the count is published at once,
  // as a later test shows.
  engine::Node* target = root_->CreateChild("Inventory");
  target->SetTag("Inventory");
  SetTotal(1);
  GameManager* game = GameManager::Instance();
  std::vector<int> published;
  int all = 0;
  game->onItemsCountChanged.Subscribe([&](int count) { published.push_back(count); });
  game->onItemsCollected.Subscribe([&] { ++all; });

  AddItemAndRemoveObject* collect = Collectable("Coin");
  GameplayObject* coin = collect->ActionObject.get();
  const int id = coin->ID().ID();
  EXPECT_TRUE(collect->Invoke());
  EXPECT_TRUE(coin->IsGone());
  EXPECT_TRUE(UserSettings::Get<ItemSettings>()->Contains(id));
  // The stored count rises as soon as the item is collected, while both events wait for the sign
  // to land.
  EXPECT_EQ(Count(), 1);
  EXPECT_TRUE(published.empty());
  EXPECT_EQ(all, 0);
  engine::Node* sign = game_.engine().scenes().FindNode("ItemSign");
  ASSERT_NE(sign, nullptr);
  EXPECT_EQ(sign->parent(), root_);

  // Two seconds are enough for the sign to arrive. The total is 1, so the same landing publishes
  // the count and completes the collection, and the sign's node is then gone.
  game_.StepSeconds(2.0);
  EXPECT_EQ(published, (std::vector<int>{1}));
  EXPECT_EQ(all, 1);
  EXPECT_EQ(game_.engine().scenes().FindNode("ItemSign"), nullptr);
}

TEST_F(Collectables, RecordedIdsAreNotCountedAgainAndAnUncountedIdStillCounts) {
  SetTotal(3);
  AddItemAndRemoveObject* collect = Collectable("Coin");
  GameplayObject* coin = collect->ActionObject.get();
  // An earlier run recorded this ID and another one but never wrote the count.
  UserSettings::Get<ItemSettings>()->AddID(coin->ID().ID());
  UserSettings::Get<ItemSettings>()->AddID(777);
  // The coin's ID is already recorded, so the action succeeds without collecting anything: the
  // object stays and the count is still 0.
  EXPECT_TRUE(collect->Invoke());
  EXPECT_FALSE(coin->IsGone());
  EXPECT_EQ(Count(), 0);

  AddItemAndRemoveObject* other = Collectable("Gem");
  EXPECT_TRUE(other->Invoke());  // no target node: the count is published at once
  // The count is taken from the recorded IDs and not raised by one: the coin's, 777 and the gem's
  // make 3, which also makes up for the two that were never counted.
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(GameManager::Instance()->CollectedItemsCount(), 3);

  // A reload reads the saved records back.
  ResetSettingsStores();
  EXPECT_EQ(Count(), 3);
  EXPECT_TRUE(UserSettings::Get<ItemSettings>()->Contains(777));
}

// The disk refuses every save of the collection: the item counts all the same, from the cached
// records, and the next save writes both.
TEST_F(Collectables, AFailedSaveStillCountsTheItem) {
  // Makes each rename fail the way the system call does, with -1 and errno set, so a save that
  // relies on a rename cannot complete.
  class RefusingRenames final : public FileSystemCalls {
   public:
    int Rename(const char*, const char*) override {
      errno = EIO;
      return -1;
    }
  } refusing;
  SetTotal(2);
  AddItemAndRemoveObject* coin = Collectable("Coin");
  AddItemAndRemoveObject* gem = Collectable("Gem");
  EXPECT_EQ(Count(), 0);  // both records are read (and their files seeded) before the disk fails
  // The store is given the address of a local object, so it must be set back to nullptr before
  // that object goes out of scope.
  UserSettings::Store().SetFileSystemCalls(&refusing);
  EXPECT_TRUE(coin->Invoke());
  UserSettings::Store().SetFileSystemCalls(nullptr);
  EXPECT_EQ(game_.log().Count("Could not save ItemSettings"), 1u);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(GameManager::Instance()->CollectedItemsCount(), 1);

  EXPECT_TRUE(gem->Invoke());
  // Dropping the cached records forces a read from disk. Finding 2 there shows that the gem's save
  // also wrote the coin, which until then existed in the cache alone.
  ResetSettingsStores();
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(UserSettings::Get<ItemSettings>()->itemIDList.size(), 2u);
}

// A level with two collectables of authored IDs, loaded as the game loads it: what was found in
// an earlier visit is gone when the level goes live again, and so is everything once the whole
// collection is complete (a collection without a total is never complete).
TEST(CollectablesOnLoad, RecordedOrCompletedCollectablesAreGoneWhenTheLevelLoads) {
  // The content folder brings its own settings and level, so this test starts from a total of 2,
  // no recorded IDs and a count of 0.
  TempDir content;
  WriteFile(content.path() / "Resources" / "UserSettings" / "CollectedItems.xml",
            R"(<Items itemsCount="2"><CollectedIDs /></Items>)");
  WriteFile(content.path() / "Resources" / "UserSettings" / "UserData.xml",
            R"(<UserData savedlevelindex="-1" collecteditemscount="0" />)");
  WriteFile(content.path() / "Scenes" / "Level.json", R"({ "nodes": [
      { "id": "gold", "name": "Gold", "components": [ { "type": "GameplayObject" } ] },
      { "id": "silver", "name": "Silver", "components": [ { "type": "GameplayObject" } ] },
      { "id": "ids", "name": "UniqueGOIDManager", "components": [ { "type": "UniqueGOIDManager",
          "fields": { "idIDContainderList": [ { "ID": 11, "Object": "gold" },
                                              { "ID": 12, "Object": "silver" } ] } } ] } ],
    "assets": [
      { "id": "take-gold", "type": "AddItemAndRemoveObject", "fields": { "ActionObject": "gold" } },
      { "id": "take-silver", "type": "AddItemAndRemoveObject",
        "fields": { "ActionObject": "silver" } } ] })");
  TestGameOptions options;
  options.content = content.path();
  options.renderFrames = false;
  TestGame game(options);
  // Loads the level, steps once so that removals take effect, and returns the names still present.
  // The order is fixed as Gold, then Silver, so results can be compared as vectors.
  auto load = [&] {
    EXPECT_TRUE(game.engine().scenes().LoadSceneNow("Level"));
    game.Step();
    std::vector<std::string> left;
    for (const char* name : {"Gold", "Silver"}) {
      if (game.engine().scenes().FindNode(name)) left.push_back(name);
    }
    return left;
  };
  EXPECT_EQ(load(), (std::vector<std::string>{"Gold", "Silver"}));

  // Collected in play: the reload removes it and keeps the count.
  for (const auto& asset : game.scene().assets()) {
    // The scene's assets are of several types, so the cast picks out the collecting actions, and
    // the name of the object picks the gold one.
    auto* action = dynamic_cast<AddItemAndRemoveObject*>(asset.get());
    if (action && action->ActionObject->node().name() == "Gold") action->Invoke();
  }
  game.Step();
  EXPECT_EQ(load(), (std::vector<std::string>{"Silver"}));
  EXPECT_EQ(UserSettings::Get<UserData>()->CollectedItems, 1);

  struct Case {
    std::vector<int> recorded;
    int count;
    int total;
    std::vector<std::string> left;
  };
  // In the first case silver's ID 12 is recorded, so gold remains. In the second no ID is
  // recorded, yet a count of 2 out of 2 removes both, so completion goes by the count and not by
  // the list. In the third, 0 of 0 must not pass for complete.
  const Case cases[] = {
      {{12}, 1, 2, {"Gold"}},
      {{}, 2, 2, {}},
      {{}, 0, 0, {"Gold", "Silver"}},
  };
  for (const Case& c : cases) {
    // The records are changed in place and not saved. The load still has to follow them, since it
    // works from the cached records.
    auto items = UserSettings::Get<ItemSettings>();
    items->itemIDList = c.recorded;
    items->SetItemsCount(c.total);
    UserSettings::Get<UserData>()->CollectedItems = c.count;
    EXPECT_EQ(load(), c.left) << c.count << " of " << c.total;
  }
}

}  // namespace
}  // namespace keyhole::testing
