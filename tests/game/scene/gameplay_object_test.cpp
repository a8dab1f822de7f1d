// Gameplay objects: start-up snapping, rotation read-back, change events, activity, exchange of
// positions, animation reports and the start-of-level snapshot.
#include "game/scene/gameplay_object.h"

#include <gtest/gtest.h>

#include "engine/animation.h"

#include "engine/content/reflect.h"
#include "tests/game/scene/scene_fixture.h"

namespace keyhole::testing {
namespace {

// Records the change events of one object as text.
struct EventLog {
  // The handlers capture this, so a log must stay at one address and outlive any event its object
  // may still raise. Changes made before the log is created are not recorded, which lets a test
  // prepare an object first and log afterwards.
  explicit EventLog(GameplayObject& object) {
    object.PositionChanged.Subscribe([this](GameplayObject* sender, const PositionChangedArgs& a) {
      lines.push_back(sender->node().name() + " pos " + a.NewPosition.ToString() + " from " +
                      a.OldPosition.ToString());
    });
    object.RotationChanged.Subscribe([this](GameplayObject* sender, const RotationChangedArgs& a) {
      lines.push_back(sender->node().name() + " rot " + std::to_string(a.NewRotation) + " from " +
                      std::to_string(a.OldRotation));
    });
    // Activity and visibility lines carry no object name, unlike those for position and rotation,
    // so they are clear only while a log follows one object.
    object.IsActiveChanged.Subscribe([this](InteractiveObject*, bool on) {
      lines.push_back(std::string("active ") + (on ? "true" : "false"));
    });
    object.IsVisibleChanged.Subscribe([this](InteractiveObject*, bool on) {
      lines.push_back(std::string("visible ") + (on ? "true" : "false"));
    });
  }
  std::vector<std::string> lines;
};

class GameplayObjectTest : public SceneTest {
 protected:
  // An object whose node is authored at `position` / `angle` and then goes live.
  GameplayObject* Authored(glm::vec3 position, float angle = 0.0f, bool correct = true) {
    // The node is built outside the tree so that its transform and flags are in place before
    // start-up runs. Adoption by the root brings it to life.
    auto node = engine::Node::CreateDetached("Authored");
    node->SetLayer(engine::Layers::kUI);
    node->transform().SetLocalPosition(position);
    node->transform().SetLocalEulerAngles({0, 0, angle});
    node->AddComponent<toolkit::Sprite>();
    auto* object = node->AddComponent<GameplayObject>();
    // Has to come before the adoption, because start-up decides there whether to snap the
    // transform.
    if (!correct) SetCorrection(*object, false);
    // The root takes ownership on the next line and leaves node empty, so the address is saved
    // first.
    engine::Node* raw = node.get();
    root_->AdoptChild(std::move(node));
    // Confirms that start-up ran during the adoption itself; the callers read the results without
    // stepping a frame.
    EXPECT_TRUE(raw->GetComponent<GameplayObject>()->awakeCalled());
    return object;
  }
  // Authored flags are set through the reflection, as the content loader does.
  static void SetCorrection(GameplayObject& object, bool on) {
    const auto* type = engine::content::Registry::Get().Find("GameplayObject");
    // The cast holds only as long as the reflected field is a bool.
    const auto* field = type->FindField("_correctGameplayObjectPositionAndRotation");
    *static_cast<bool*>(field->Address(&object)) = on;
  }
};

struct SnapCase {
  glm::vec2 authored;
  glm::vec2 node;  // the node's local position after start-up
  Vector2i position;
};

TEST_F(GameplayObjectTest, StartUpSnapsOnlyWhereTruncatingAndRoundingDisagree) {
  // 10.7 truncates to 10 but rounds to 11, so the node snaps to 10; 10.3 gives 10 both ways and
  // stays as authored. One disagreeing axis is enough to snap both, as 3.2 becomes 3 beside 10.7.
  // Halves round to even here: 4.5 gives 4 and -2.5 gives -2, the same as truncating, so that node
  // is left alone.
  const SnapCase cases[] = {
      {{10.7f, 3.2f}, {10.0f, 3.0f}, {10, 3}},
      {{10.3f, 3.2f}, {10.3f, 3.2f}, {10, 3}},
      {{-10.7f, 3.2f}, {-10.0f, 3.0f}, {-10, 3}},
      {{4.5f, -2.5f}, {4.5f, -2.5f}, {4, -2}},
  };
  for (const SnapCase& c : cases) {
    GameplayObject* object = Authored({c.authored, 7.0f});
    glm::vec3 local = object->transform().localPosition();
    EXPECT_FLOAT_EQ(local.x, c.node.x) << c.authored.x;
    EXPECT_FLOAT_EQ(local.y, c.node.y) << c.authored.x;
    EXPECT_FLOAT_EQ(local.z, 7.0f) << "z is never changed";
    EXPECT_EQ(object->Position(), c.position) << c.authored.x;
    EXPECT_EQ(object->StartPosition(), c.position);
  }
}

TEST_F(GameplayObjectTest, WithoutCorrectionTheNodeKeepsItsAuthoredTransform) {
  GameplayObject* object = Authored({10.7f, 3.2f, 0}, 270.5f, /*correct=*/false);
  EXPECT_FLOAT_EQ(object->transform().localPosition().x, 10.7f);
  EXPECT_FLOAT_EQ(object->transform().localEulerAngles().z, 270.5f);
  // The fraction is dropped before the angle is wrapped: 270.5 becomes 270, then -90. Wrapping
  // first would give -89.5, which truncates to -89.
  EXPECT_EQ(object->Rotation(), -90);
  EXPECT_EQ(object->StartRotation(), -90);
}

TEST_F(GameplayObjectTest, RotationReadsBackInWholeDegreesFromMinus179To180) {
  // Both sides of the wrap are covered: 180.5 truncates to 180 and stays positive, while 181
  // becomes -179. 359.9 truncates to 359 and so reads -1, not 0.
  const std::pair<float, int> cases[] = {{270.0f, -90},  {180.0f, 180}, {359.9f, -1},
                                         {89.9999f, 89}, {180.5f, 180}, {181.0f, -179}};
  GameplayObject* object = AddObject("Dial");
  for (auto [angle, expected] : cases) {
    object->transform().SetLocalEulerAngles({0, 0, angle});
    EXPECT_EQ(object->Rotation(), expected) << angle;
  }
}

TEST_F(GameplayObjectTest, SettingRotationReportsTheReadBackAndComparesWithTheCache) {
  GameplayObject* object = AddObject("Dial");
  EventLog log(*object);
  // The event carries the value as read back, -90, and not the 270 passed in.
  object->SetRotation(270);
  EXPECT_EQ(object->Rotation(), -90);
  object->SetRotation(-90);  // equals the cache: nothing
  // An animation turned the node; the cache still says -90, so setting -90 does nothing...
  object->transform().SetLocalEulerAngles({0, 0, 45});
  object->SetRotation(-90);
  EXPECT_FLOAT_EQ(object->transform().localEulerAngles().z, 45.0f);
  // ...until a read refreshes the cache.
  EXPECT_EQ(object->Rotation(), 45);
  object->SetRotation(-90);
  // Four calls to SetRotation leave two events. The second reports 45 as the old value because the
  // read just before it refreshed the cache.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Dial rot -90 from 0", "Dial rot -90 from 45"}));
}

TEST_F(GameplayObjectTest, SettersRaiseOnlyOnRealChangesAndKeepSwitchesIndependent) {
  GameplayObject* object = AddObject("Box", {5, 5, 0});
  EventLog log(*object);
  // These three calls repeat the object's present values, so none of them may raise an event.
  object->SetPosition({5, 5});
  object->SetIsVisible(true);
  object->SetIsActive(true);
  EXPECT_TRUE(log.lines.empty());

  object->HideObject();
  EXPECT_TRUE(object->IsActive());
  object->DeactivateObject();
  EXPECT_FALSE(object->IsVisible());
  // The second hide and the second deactivation change nothing and stay silent, while the move
  // after them is still reported although the object is hidden and inactive.
  object->HideObject();
  object->DeactivateObject();
  object->SetPosition({6, 5});
  EXPECT_EQ(log.lines, (std::vector<std::string>{"visible false", "active false",
                                                 "Box pos [6,5] from [5,5]"}));
}

TEST_F(GameplayObjectTest, ActivityFollowsTheColliderAndAddsOneWhenMissing) {
  engine::Node* node = root_->CreateChild("Bare");
  node->AddComponent<toolkit::Sprite>()->SetSize(40, 20);
  auto* object = node->AddComponent<GameplayObject>();
  EventLog log(*object);
  // Activity is read from the collider, so an object without one counts as inactive.
  EXPECT_FALSE(object->IsActive());
  object->SetIsActive(false);  // no collider: nothing, no event
  EXPECT_EQ(node->GetComponent<engine::BoxCollider>(), nullptr);
  object->SetIsActive(true);  // a collider fitted to the widget is added, already enabled
  ASSERT_NE(node->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_FLOAT_EQ(node->GetComponent<engine::BoxCollider>()->size().x, 40.0f);
  EXPECT_TRUE(object->IsActive());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"active true"})) << "IsActive changed";
  object->SetIsActive(false);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"active true", "active false"}));
}

// A mechanic that follows its object's activity.
class TestMechanic final : public engine::Component, public GameplayMechanic {
 public:
  explicit TestMechanic(MechanicKind kind) : kind_(kind) {}
  MechanicKind Mechanic() const override { return kind_; }

 private:
  MechanicKind kind_;
};

TEST_F(GameplayObjectTest, DeactivatingDisablesDragRotateAndLookAtButNotNodeDrag) {
  GameplayObject* object = AddObject("Piece");
  // The object finds its mechanics by the kind they report, so one test class can stand for all
  // three.
  auto* drag = object->node().AddComponent<TestMechanic>(MechanicKind::Drag);
  auto* nodeDrag = object->node().AddComponent<TestMechanic>(MechanicKind::NodeDrag);
  auto* lookAt = object->node().AddComponent<TestMechanic>(MechanicKind::LookAt);
  EXPECT_TRUE(object->HasDragComponent());
  EXPECT_FALSE(object->HasRotateComponent());
  object->DeactivateObject();
  EXPECT_FALSE(drag->enabled());
  EXPECT_FALSE(lookAt->enabled());
  EXPECT_TRUE(nodeDrag->enabled());
  object->ActivateObject();
  EXPECT_TRUE(drag->enabled());
}

TEST_F(GameplayObjectTest, ExchangePositionRaisesTheOthersEventFirst) {
  GameplayObject* a = AddObject("A", {10, 0, 0});
  GameplayObject* b = AddObject("B", {-30, 20, 0});
  std::vector<std::string> order;
  EventLog logA(*a);
  EventLog logB(*b);
  a->PositionChanged.Subscribe([&](GameplayObject*, const auto&) { order.push_back("A"); });
  b->PositionChanged.Subscribe([&](GameplayObject*, const auto&) { order.push_back("B"); });

  // Both objects end up on the other's old place, and B, the argument, reports before A, the
  // object the call is made on.
  a->ExchangePosition(*b);
  EXPECT_EQ(order, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(logA.lines, (std::vector<std::string>{"A pos [-30,20] from [10,0]"}));
  EXPECT_EQ(logB.lines, (std::vector<std::string>{"B pos [10,0] from [-30,20]"}));

  // A has stood at [-30,20] since the exchange, so C is created exactly where A is now.
  GameplayObject* c = AddObject("C", {-30, 20, 0});
  order.clear();
  a->ExchangePosition(*c);  // the same world position: nothing
  EXPECT_TRUE(order.empty());
}

TEST_F(GameplayObjectTest, AnimationReportsCarryTheStartUpValuesAsOld) {
  engine::Node* node = AddWidgetNode("Door", {10, 10, 0});
  // A clip without tracks that plays for between two and three frames.
  engine::MotionClip swing;
  // At 60 frames a second two frames take about 0.033 s and three take 0.05 s, so the clip begins,
  // plays on and ends in three separate steps below.
  swing.length = 0.04f;
  auto* animation = node->AddComponent<engine::ClipPlayer>();
  animation->autoPlay = false;
  animation->AddClip(swing, "swing");
  ASSERT_TRUE(animation->Play("swing"));
  // Pauses the clip after it was started, so that adding the gameplay object has something to
  // resume.
  animation->SetStatesEnabled(false);
  auto* object = node->AddComponent<GameplayObject>();
  object->AnimationNotifyOnBeginFrame = true;
  object->AnimationNotifyOnEndFrame = true;
  EXPECT_TRUE(object->HasAnimationComponent());
  EXPECT_TRUE(animation->isPlaying());  // enabling the object resumed the paused clip
  // Stopped before the log is attached, so the recorded lines come from the second run of the clip
  // alone.
  animation->Stop();
  EventLog log(*object);

  game_.Step();  // not playing: no report
  animation->Play("swing");
  object->transform().SetLocalPosition({20, 10, 0});
  game_.Step();  // begins
  // The move to 30 is made in mid-clip and must not appear until the end report, because reports
  // are switched on for the begin and end frames only.
  object->transform().SetLocalPosition({30, 10, 0});
  game_.Step();  // plays on: only every-frame reports
  game_.Step();  // ends
  EXPECT_FALSE(animation->isPlaying());
  // Both reports give [10,10] as the old position, the end report too, although the begin report
  // already gave [20,10]. The rotation is reported even though it stayed at 0.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"Door pos [20,10] from [10,10]", "Door rot 0 from 0",
                                      "Door pos [30,10] from [10,10]", "Door rot 0 from 0"}));
}

TEST_F(GameplayObjectTest, HasAnimationComponentAddsAndRemovesAClipPlayer) {
  GameplayObject* object = AddObject("Lid", {0, 0, 0});
  EXPECT_FALSE(object->HasAnimationComponent());
  object->SetHasAnimationComponent(true);
  auto* player = object->node().GetComponent<engine::ClipPlayer>();
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->autoPlay);
  EXPECT_TRUE(object->HasAnimationComponent());

  // Clips reach AnimationEnded by name, with the event's argument.
  engine::MotionClip open;
  // Placed at time 0, so the event fires within the single frame stepped below.
  open.events = {{0.0f, "AnimationEnded", "lid open"}};
  player->AddClip(open, "open");
  player->Play("open");
  game_.Step();
  EXPECT_TRUE(game_.log().Contains("AnimationEnded lid open on"));

  object->SetHasAnimationComponent(false);
  EXPECT_FALSE(object->HasAnimationComponent());
  // The object reports no animation component at once, but the player is looked up only after a
  // frame has passed.
  game_.Step();
  EXPECT_EQ(object->node().GetComponent<engine::ClipPlayer>(), nullptr);
}

TEST_F(GameplayObjectTest, ResetRestoresTheSnapshotButNotOperationsOrFirstTap) {
  GameplayObject* object = AddObject("Tile", {40, 40, 0});
  // This operation runs once and is then dropped from the list, which is why one of the two is
  // left at the end.
  object->mutableOperations().push_back(Op(GameplayEvent::FirstClick, Action("first"), true));
  object->mutableOperations().push_back(Op(GameplayEvent::NotFirstClick, Action("later")));
  object->OnClick();
  object->SetPosition({0, 0});
  object->SetRotation(90);
  object->HideObject();
  object->DeactivateObject();

  // Attached after the changes, so the log holds what Reset raises: position, rotation, activity
  // and visibility, in that order.
  EventLog log(*object);
  object->Reset();
  EXPECT_EQ(object->Position(), Vector2i(40, 40));
  EXPECT_EQ(object->Rotation(), 0);
  EXPECT_TRUE(object->IsVisible());
  EXPECT_TRUE(object->IsActive());
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"Tile pos [40,40] from [0,0]", "Tile rot 0 from 90",
                                      "active true", "visible true"}));
  EXPECT_EQ(object->OperationsList().size(), 1u);
  // The first tap stays used up, so the next click runs "later" and not "first" again.
  EXPECT_TRUE(object->IsClicked());
  object->OnClick();
  EXPECT_EQ(journal_, (std::vector<std::string>{"first", "later"}));
}

}  // namespace
}  // namespace keyhole::testing
