// Taps on gameplay objects through the toolkit's touch dispatcher: which runs a tap makes, the
// selection toggles and combinations, and the touch tunnel with the inverse-touch switch.
#include <gtest/gtest.h>

#include "game/scene/select_effect.h"
#include "game/scene/touch_tonnel.h"
#include "tests/game/scene/scene_fixture.h"

namespace keyhole::testing {
namespace {

// Sends taps through the touch dispatcher at the screen position of a node and checks what they
// cause: operations run, selection changes and data handed to actions. Recording actions write
// their labels to the shared journal_, so a test reads both which runs a tap made and their order.
// TapTest supplies a room whose TestLocation follows the selection of objects made by
// AddSelectable, while plain AddObject objects have no outline and are not tracked.
// TouchTunnelTest builds on it with two tappable objects and a tunnel that covers just one of
// them.
class TapTest : public SceneTest {
 protected:
  TapTest() {
    room_ = root_->CreateChild("Room");
    room_->SetLayer(engine::Layers::kUI);
    location_ = room_->AddComponent<TestLocation>();
  }
  // A selectable object (it has an outline) tracked by the room.
  GameplayObject* AddSelectable(const std::string& name, glm::vec3 position) {
    engine::Node* node = AddWidgetNode(name, position, room_);
    engine::Node* outline = node->CreateChild("Outline");
    // The outline starts hidden, in step with an object that starts unselected.
    outline->AddComponent<toolkit::Sprite>()->SetEnabled(false);
    outline->AddComponent<OutlineBackground>();
    // Added after the outline child, so the outline is already there whenever the object looks for
    // it.
    auto* object = node->AddComponent<GameplayObject>();
    // Without this subscription the location would not learn of the selection, and a later tap
    // would find no held object to combine with.
    location_->Track(*object);
    return object;
  }
  // Journals selection changes from the moment of the call, so call it after any preparatory taps
  // whose changes should stay out of the journal.
  void RecordSelection(GameplayObject& object) {
    object.SelectionChanged.Subscribe([this](GameplayObject* sender, bool on) {
      journal_.push_back(sender->node().name() + (on ? " selected" : " deselected"));
    });
  }

  engine::Node* room_ = nullptr;
  TestLocation* location_ = nullptr;
};

TEST_F(TapTest, FirstTapRunsSimpleAnyAndFirstLaterTapsNotFirst) {
  GameplayObject* object = AddObject("Lamp", {0, 0, 0}, room_);
  for (GameplayEvent e : {GameplayEvent::FirstClick, GameplayEvent::NotFirstClick,
                          GameplayEvent::SimpleClick, GameplayEvent::AnyClick}) {
    // Each action is labelled with the number of its event, so the journal shows which events ran.
    // The operations are added as first, not-first, simple, any, but the expected journals end
    // with the first or not-first run: the order follows the events, not the list.
    object->mutableOperations().push_back(Op(e, Action(std::to_string(static_cast<int>(e)))));
  }
  int clickEvents = 0;
  object->OnGameplayObjectClickEvent.Subscribe([&](GameplayObject*) { ++clickEvents; });

  TapOn(object->node());
  EXPECT_EQ(journal_, (std::vector<std::string>{"0", "5", "1"}));
  journal_.clear();
  TapOn(object->node());
  EXPECT_EQ(journal_, (std::vector<std::string>{"0", "5", "2"}));
  // The click event fires once per tap, not once per operation: two taps made six runs but only
  // two events.
  EXPECT_EQ(clickEvents, 2);
  EXPECT_FALSE(object->IsSelected()) << "not selectable";
}

TEST_F(TapTest, TapsOutsideTheColliderOrOnAnInactiveObjectRunNothing) {
  GameplayObject* object = AddObject("Lamp", {0, 0, 0}, room_);
  object->mutableOperations().push_back(Op(GameplayEvent::SimpleClick, Action("tap")));
  // The object is centred at pixel (640, 360) and is 80 pixels wide, so it spans x from 600 to
  // 680. A tap at 840 misses it.
  game_.Tap({640 + 200, 360});
  object->DeactivateObject();
  // The same point would hit an active object. Only the deactivation keeps this tap from running
  // the operation.
  TapOn(object->node());
  EXPECT_TRUE(journal_.empty());
}

TEST_F(TapTest, ASelectableObjectTogglesAndItsOutlineFollows) {
  GameplayObject* object = AddSelectable("Key", {0, 0, 0});
  auto* outline = object->node().Find("Outline")->GetComponent<toolkit::Sprite>();
  ASSERT_TRUE(object->IsSelectable());
  TapOn(object->node());
  EXPECT_TRUE(object->IsSelected());
  EXPECT_TRUE(outline->enabled());
  EXPECT_EQ(location_->SelectedObject(), object);
  // The held object tapped again: its own combination run deselects it, the toggle does nothing.
  TapOn(object->node());
  EXPECT_FALSE(object->IsSelected());
  EXPECT_FALSE(outline->enabled());
  EXPECT_EQ(location_->SelectedObject(), nullptr);
}

TEST_F(TapTest, TappingAnotherObjectWithoutAMatchingCombinationLeavesNothingSelected) {
  GameplayObject* b = AddSelectable("B", {-200, 0, 0});
  GameplayObject* c = AddSelectable("C", {200, 0, 0});
  TapOn(b->node());
  // The recorders are attached after B is selected, so the journal holds only the changes caused
  // by the tap on C.
  RecordSelection(*b);
  RecordSelection(*c);
  TapOn(c->node());
  // C is selected for a moment and then released within the same tap, so code that listens to
  // SelectionChanged must cope with both changes arriving in one tap.
  EXPECT_EQ(journal_, (std::vector<std::string>{"B deselected", "C selected", "C deselected"}));
  EXPECT_EQ(location_->SelectedObject(), nullptr);
}

TEST_F(TapTest, AMatchingCombinationRunsAndSelectsNeither) {
  GameplayObject* b = AddSelectable("B", {-200, 0, 0});
  GameplayObject* c = AddSelectable("C", {200, 0, 0});
  GameplayOperation combine = Op(GameplayEvent::ClickWithGameplayObject, Action("combine"));
  // The operation matches only while this particular object is the held one.
  combine.holdingGameplayObject = b;
  c->mutableOperations().push_back(combine);
  // This competing operation shows that a matching combination takes over the tap: "plain" must
  // not appear in the journal.
  c->mutableOperations().push_back(Op(GameplayEvent::SimpleClick, Action("plain")));
  TapOn(b->node());
  TapOn(c->node());
  EXPECT_EQ(journal_, (std::vector<std::string>{"combine"}));
  EXPECT_FALSE(b->IsSelected());
  EXPECT_FALSE(c->IsSelected());
}

TEST_F(TapTest, WithAnItemHeldItemOperationsRunAndTheItemStaysSelected) {
  // The constructor registers this inventory with LevelLinks and the destructor unregisters it, so
  // it has to stay in scope for all the taps below.
  TestInventory inventory;
  auto* item = AddWidgetNode("Item", {-300, 200, 0})->AddComponent<TestItem>();
  inventory.held = item;
  GameplayObject* lock = AddSelectable("Lock", {0, 0, 0});
  // The once-only flag matters here: after the first tap this operation is spent, which leaves the
  // second tap with nothing that names the item.
  GameplayOperation open = Op(GameplayEvent::ClickWithInventoryObject, Action("open"), true);
  open.holdingInventoryObject = item;
  lock->mutableOperations().push_back(Op(GameplayEvent::FirstClick, Action("first"), true));
  lock->mutableOperations().push_back(open);

  TapOn(lock->node());
  EXPECT_EQ(journal_, (std::vector<std::string>{"open"}));
  EXPECT_FALSE(lock->IsSelected()) << "a named item operation handled the tap";
  EXPECT_EQ(inventory.SelectedObject(), item);

  // No operation names the item any more: the tap toggles the object's selection.
  journal_.clear();
  TapOn(lock->node());
  EXPECT_TRUE(journal_.empty());
  EXPECT_TRUE(lock->IsSelected());

  // The first plain tap still finds its once-only FirstClick operation.
  inventory.held.reset();
  TapOn(lock->node());  // held object is the lock itself: deselects it
  TapOn(lock->node());
  // One "first" over the last two taps shows that the operation runs once, and that the earlier
  // taps made with an item in hand did not use it up.
  EXPECT_EQ(journal_, (std::vector<std::string>{"first"}));
}

TEST_F(TapTest, TheTappedObjectHandsDataTakingActionsTheirData) {
  TestInventory inventory;
  GameplayObject* held = AddSelectable("Held", {-200, 0, 0});
  GameplayObject* target = AddSelectable("Target", {200, 0, 0});
  RecordingAction* exchange = Action("exchange");
  // The input kind tells the tapped object which data to build: the pair of objects here, its own
  // node for "take" below.
  exchange->input = ActionInput::ObjectPair;
  RecordingAction* take = Action("take");
  take->input = ActionInput::NodeToStore;
  target->mutableOperations().push_back(Op(GameplayEvent::AnyClick, exchange));
  target->mutableOperations().push_back(Op(GameplayEvent::AnyClick, take));

  // Held has no operations, so this tap only selects it. It then supplies the second half of the
  // pair when Target is tapped.
  TapOn(held->node());
  TapOn(target->node());
  // The order in the pair is tapped object first, held object second.
  EXPECT_EQ(exchange->lastData, (ActionData{target, held}));
  EXPECT_EQ(take->lastData, (ActionData{&target->node()}));
  EXPECT_EQ(inventory.sortingSetTo, (std::vector<bool>{false}));
}

TEST_F(TapTest, RemoveAnnouncesBeforeTheNodeGoes) {
  GameplayObject* object = AddObject("Vase", {0, 0, 0}, room_);
  // The reference turns null once the node is destroyed, which lets the test watch the removal
  // without a dangling pointer.
  engine::Ref<engine::Node> node(&object->node());
  int removing = 0;
  object->Removing.Subscribe([&](InteractiveObject* sender) {
    ++removing;
    EXPECT_EQ(sender->node().name(), "Vase");
  });
  object->Remove();
  // The second call comes before the step that destroys the node, and it must not announce the
  // removal again.
  object->Remove();
  EXPECT_EQ(removing, 1);
  // Remove only schedules the destruction. The node stays readable until the next step, so
  // Removing handlers can still use it.
  EXPECT_TRUE(node.get());
  game_.Step();
  EXPECT_FALSE(node.get());
}

// The tunnel is 100 units wide and centred on Target, covering x from -50 to 50. Beside spans 260
// to 340, so it lies wholly outside the tunnel.
class TouchTunnelTest : public TapTest {
 protected:
  TouchTunnelTest() {
    game_.engine().physics().layers().SetName(kTunnelLayer, "InverseTouch");
    target_ = AddObject("Target", {0, 0, 0}, room_);
    target_->mutableOperations().push_back(Op(GameplayEvent::SimpleClick, Action("target")));
    beside_ = AddObject("Beside", {300, 0, 0}, room_);
    beside_->mutableOperations().push_back(Op(GameplayEvent::SimpleClick, Action("beside")));
    // The tunnel lies over the target, drawn beneath it so the usual hit test finds the target.
    engine::Node* node = AddWidgetNode("Tunnel", {0, 0, 0}, nullptr, {100, 100});
    // AddWidgetNode has put the node on the UI layer. The tunnel must move to the layer named
    // "InverseTouch" above.
    node->SetLayer(kTunnelLayer);
    node->GetComponent<toolkit::Sprite>()->depth = -10;
    tunnel_ = node->AddComponent<TouchTonnelObject>();
  }
  static constexpr int kTunnelLayer = 9;
  GameplayObject* target_ = nullptr;
  GameplayObject* beside_ = nullptr;
  TouchTonnelObject* tunnel_ = nullptr;
};

TEST_F(TouchTunnelTest, SwitchOnTapsReachObjectsOnlyThroughAnEnabledTunnel) {
  toolkit::TouchDispatcher::Get().IsInverseTouchActive = true;
  TapOn(target_->node());
  TapOn(beside_->node());
  EXPECT_EQ(journal_, (std::vector<std::string>{"target"}));

  tunnel_->DeactivateObject();
  EXPECT_FALSE(tunnel_->IsActive());
  TapOn(target_->node());
  TapOn(beside_->node());
  // The journal was not cleared, so an unchanged journal means neither of the last two taps ran
  // anything. With the tunnel off, even Target is out of reach.
  EXPECT_EQ(journal_, (std::vector<std::string>{"target"}));
}

TEST_F(TouchTunnelTest, SwitchOffTheTunnelPlaysNoPart) {
  TapOn(target_->node());
  TapOn(beside_->node());
  tunnel_->DeactivateObject();
  TapOn(target_->node());
  // With the switch off, Beside answers although no tunnel covers it, and Target answers again
  // after the tunnel is deactivated.
  EXPECT_EQ(journal_, (std::vector<std::string>{"target", "beside", "target"}));
}

TEST_F(TouchTunnelTest, ActivatingAnEnabledTunnelChangesNothing) {
  ASSERT_TRUE(tunnel_->IsActive());
  tunnel_->ActivateObject();
  EXPECT_TRUE(tunnel_->IsActive());
  EXPECT_EQ(tunnel_->ID().Name(), "[TouchTonnel] Tunnel");
  tunnel_->DeactivateObject();
  // Deactivating turns off the node itself, and activating must turn it on again.
  EXPECT_FALSE(tunnel_->node().activeSelf());
  tunnel_->ActivateObject();
  EXPECT_TRUE(tunnel_->IsActive());
}

}  // namespace
}  // namespace keyhole::testing
