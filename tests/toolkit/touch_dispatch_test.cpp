// The touch dispatcher: which node a touch reaches, and which notifications it gets.
#include <gtest/gtest.h>

#include "tests/toolkit/ui_test_scene.h"

namespace keyhole::toolkit {
namespace {

using keyhole::testing::TestGame;
using testing::AddPanel;
using testing::AddTouchable;
using testing::DragPiece;
using testing::LoadUiScene;
using testing::Recorder;
using testing::Screen;
using testing::UiScene;

// Casts at a screen point without any input event, so it shows the hit test alone; an empty result
// becomes "nothing".
std::string HitName(glm::vec2 screen) {
  auto hit = TouchDispatcher::Get().Raycast(screen);
  return hit ? hit->node->name() : "nothing";
}

// Two overlapping touchables, "A" and "B", set up differently in each case.
struct OrderCase {
  const char* what;
  // Runs inside the scene builder, after A and B exist and B has been given depth 1, so a case
  // only has to state its difference from that.
  std::function<void(engine::Node& a, engine::Node& b, UiScene&)> arrange;
  const char* expected;
};

// A is at x = 0 and B at x = 20, each under a panel of its own with sorting order 0, and the cast
// at x = 10 falls on both. B's depth of 1 would win by itself, so a case expecting A has to change
// who is on top or take B out of the cast.
TEST(TouchHitTest, PicksTheWidgetDrawnOnTop) {
  const OrderCase cases[] = {
      {"higher depth wins",
       [](engine::Node& a, engine::Node&, UiScene&) { a.GetComponent<Sprite>()->depth = 5; }, "A"},
      {"higher panel sorting order beats higher depth",
       [](engine::Node& a, engine::Node& b, UiScene&) {
         a.GetComponent<Sprite>()->depth = 50;
         b.parent()->GetComponent<Panel>()->sortingOrder = 3;
       },
       "B"},
      {"equal order and depth: the nearest",
       [](engine::Node& a, engine::Node& b, UiScene&) {
         // Both depths are now 0, which leaves the distance to decide; z = -10 brings A nearer to
         // the camera.
         b.GetComponent<Sprite>()->depth = 0;
         a.transform().SetLocalPosition({0, 0, -10});
       },
       "A"},
      {"a disabled widget is passed over",
       [](engine::Node& a, engine::Node&, UiScene&) {
         // Depth 5 would put A on top, so the result B proves that the disabled widget is skipped,
         // not merely outranked. The next two cases raise A for the same reason.
         a.GetComponent<Sprite>()->depth = 5;
         a.GetComponent<Sprite>()->SetEnabled(false);
       },
       "B"},
      {"a disabled collider is not hit",
       [](engine::Node& a, engine::Node&, UiScene&) {
         a.GetComponent<Sprite>()->depth = 5;
         a.GetComponent<engine::BoxCollider>()->SetEnabled(false);
       },
       "B"},
      {"layers outside the event mask are not hit",
       [](engine::Node& a, engine::Node&, UiScene& ui) {
         a.GetComponent<Sprite>()->depth = 5;
         a.SetLayer(12);
         // ~(1u << 12) keeps every layer but 12, so A falls out of the cast while B stays in.
         ui.events->touchLayers = ~(1u << 12);
       },
       "B"},
      {"layers outside the culling mask are not hit",
       [](engine::Node&, engine::Node& b, UiScene& ui) {
         b.GetComponent<Sprite>()->depth = 5;
         b.SetLayer(13);
         // The event mask is untouched here: a layer the camera does not draw cannot be touched
         // either.
         ui.camera->cullingMask = ~(1u << 13);
       },
       "A"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestGame game;
    LoadUiScene(game, [&](UiScene& ui) {
      engine::Node* a = AddTouchable(*AddPanel(*ui.cameraNode, "PanelA", 0), "A", {0, 0, 0});
      engine::Node* b = AddTouchable(*AddPanel(*ui.cameraNode, "PanelB", 0), "B", {20, 0, 0});
      b->GetComponent<Sprite>()->depth = 1;  // B is on top unless the case says otherwise
      c.arrange(*a, *b, ui);
    });
    EXPECT_EQ(HitName(Screen({10, 0})), c.expected);
    EXPECT_EQ(HitName(Screen({400, 300})), "nothing");
  }
}

// No frame is stepped between the casts, so each must read the scene as it stands; positions,
// boxes or layers remembered from the frame's start would give the old answers.
TEST(TouchHitTest, SeesEveryChangeBetweenTwoCastsOfOneFrame) {
  TestGame game;
  engine::Node* a = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    a = AddTouchable(*ui.cameraNode->CreateChild("Holder"), "A", {0, 0, 0});
  });
  EXPECT_EQ(HitName(Screen({0, 0})), "A");
  a->transform().SetLocalPosition({300, 0, 0});
  EXPECT_EQ(HitName(Screen({0, 0})), "nothing");
  EXPECT_EQ(HitName(Screen({300, 0})), "A");
  a->parent()->transform().SetLocalPosition({-300, 0, 0});  // a parent moves it back
  EXPECT_EQ(HitName(Screen({0, 0})), "A");
  auto* box = a->GetComponent<engine::BoxCollider>();
  box->SetCenter({200, 0, 0});
  EXPECT_EQ(HitName(Screen({200, 0})), "A");
  // A width of 1000 around x = 200 spans -300 to 700, which takes in -250. The box is flat in z
  // and is still hit.
  box->SetSize({1000, 100, 0});
  EXPECT_EQ(HitName(Screen({-250, 0})), "A");
  a->SetLayer(2);
  EXPECT_EQ(HitName(Screen({200, 0})), "A");  // event cameras see every layer by default
  a->GetComponentInParent<EventCamera>()->touchLayers = ~(1u << 2);
  EXPECT_EQ(HitName(Screen({200, 0})), "nothing");
  a->SetLayer(0);
  EXPECT_EQ(HitName(Screen({200, 0})), "A");
  // The turn carries the box's centre from (200, 0) to (0, 200), so it now spans y from -300 to
  // 700 and x from -50 to 50: (0, 300) is inside and (200, 0) outside.
  a->transform().SetLocalEulerAngles({0, 0, 90});  // rotated boxes are tested exactly
  EXPECT_EQ(HitName(Screen({0, 300})), "A");
  EXPECT_EQ(HitName(Screen({200, 0})), "nothing");
}

TEST(TouchHitTest, HigherEventCameraDecidesFirst) {
  TestGame game;
  engine::Node* overlayCamera = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    // Each camera draws one layer only, 5 here and 10 for the overlay, so each node can be hit
    // through just one of them.
    ui.camera->cullingMask = 1u << 5;
    AddTouchable(*ui.cameraNode, "Below", {0, 0, 0})->SetLayer(5);
    overlayCamera = ui.root->CreateChild("OverlayCamera");
    auto* camera = overlayCamera->AddComponent<engine::Camera>();
    camera->cullingMask = 1u << 10;
    camera->depth = 1;
    overlayCamera->AddComponent<EventCamera>();
    AddTouchable(*overlayCamera, "Above", {0, 0, 0})->SetLayer(10);
  });
  EXPECT_EQ(HitName(Screen({0, 0})), "Above");
  // With nothing to hit in the upper camera, the cast goes on to the lower one.
  overlayCamera->Find("Above")->GetComponent<Sprite>()->SetEnabled(false);
  EXPECT_EQ(HitName(Screen({0, 0})), "Below");
  overlayCamera->GetComponent<EventCamera>()->SetEnabled(false);
  overlayCamera->Find("Above")->GetComponent<Sprite>()->SetEnabled(true);
  EXPECT_EQ(HitName(Screen({0, 0})), "Below");
}

// Press, moves and release of one touch on "A"; returns the notifications.
struct GestureCase {
  const char* what;
  std::vector<glm::vec2> moves;  // screen offsets from the press point, one frame each
  // Has A call JudgeClickByDistance while it is dragged, so a short drag can still end in a click.
  bool judgeByDistance;
  glm::vec2 releaseOffset;
  std::vector<std::string> expected;
  float dragStartDistance = 10.0f;
};

TEST(TouchNotifications, ClickVersusDragByThreshold) {
  // Moves are measured from the press point against a drag distance of 10: {4, 3} is 5 away and
  // stays a tap, {8, 0} sends nothing, {16, 0} sends dragstart and the first drag, {30, 0} the
  // second. A drag normally rules out the click; judged by distance, 15 still clicks, while having
  // been at 30 does not. In the last case the distance of 100 keeps 80 from being a drag, and the
  // release lands on B: A gets no click, and B, which writes to the same log, gets nothing.
  const GestureCase cases[] = {
      {"no movement", {}, false, {0, 0}, {"A:press@0", "A:release@0", "A:click@0"}},
      {"within the drag threshold",
       {{4, 3}},
       false,
       {6, 0},
       {"A:press@0", "A:release@0", "A:click@0"}},
      {"beyond the drag threshold",
       {{8, 0}, {16, 0}, {30, 0}},
       false,
       {30, 0},
       {"A:press@0", "A:dragstart@0", "A:drag@0", "A:drag@0", "A:dragend@0", "A:release@0"}},
      {"judged by distance, within the click threshold",
       {{15, 0}},
       true,
       {15, 0},
       {"A:press@0", "A:dragstart@0", "A:drag@0", "A:dragend@0", "A:release@0", "A:click@0"}},
      {"judged by distance, beyond the click threshold",
       {{15, 0}, {30, 0}, {5, 0}},  // coming back does not make it a tap again
       true,
       {5, 0},
       {"A:press@0", "A:dragstart@0", "A:drag@0", "A:drag@0", "A:drag@0", "A:dragend@0",
        "A:release@0"}},
      {"released over another node without dragging",
       {},
       false,
       {80, 0},
       {"A:press@0", "A:release@0"},
       100.0f},
  };
  for (const GestureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestGame game;
    std::vector<std::string> log;
    LoadUiScene(game, [&](UiScene& ui) {
      auto* recorder = AddTouchable(*ui.cameraNode, "A", {0, 0, 0})->AddComponent<Recorder>(&log);
      if (c.judgeByDistance)
        recorder->onDrag = [] { TouchDispatcher::Get().JudgeClickByDistance(); };
      AddTouchable(*ui.cameraNode, "B", {100, 0, 0})->AddComponent<Recorder>(&log);
    });
    TouchDispatcher::Get().dragStartDistance = c.dragStartDistance;
    glm::vec2 start = Screen({0, 0});
    game.Press(start);
    game.Step();
    for (glm::vec2 move : c.moves) {
      game.MoveTo(start + move);
      game.Step();
    }
    game.Release(start + c.releaseOffset);
    game.Step();
    EXPECT_EQ(log, c.expected);
  }
}

TEST(TouchNotifications, EachTouchKeepsItsIdAndItsPressedNode) {
  TestGame game;
  std::vector<std::string> log;
  LoadUiScene(game, [&](UiScene& ui) {
    AddTouchable(*ui.cameraNode, "A", {-200, 0, 0})->AddComponent<Recorder>(&log);
    AddTouchable(*ui.cameraNode, "B", {200, 0, 0})->AddComponent<Recorder>(&log);
  });
  // Touch 0 rests on A the whole time, so A still gets its click at the end although touch 3 was
  // dragged across it and released there.
  game.Press(Screen({-200, 0}), 0);
  game.Press(Screen({200, 0}), 3);
  game.Step();
  // Touch 3 drags off its node and over A: drags still go to B, with touch 3.
  game.MoveTo(Screen({100, 0}), 3);
  game.Step();
  game.MoveTo(Screen({-200, 10}), 3);
  game.Step();
  game.Release(Screen({-200, 10}), 3);
  game.Step();
  game.Release(Screen({-200, 0}), 0);
  game.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"A:press@0", "B:press@3", "B:dragstart@3", "B:drag@3",
                                           "B:drag@3", "B:dragend@3", "B:release@3", "A:release@0",
                                           "A:click@0"}));
  EXPECT_EQ(TouchDispatcher::Get().GetTouch(0), nullptr);
  EXPECT_EQ(TouchDispatcher::Get().GetTouch(3), nullptr);
}

// One finger drags a piece while others drag another piece or tap a third node: each finger's
// press, camera and hit stay its own.
TEST(TouchNotifications, TwoFingersDragTwoPiecesAtOnce) {
  TestGame game;
  std::vector<std::string> log;
  engine::Node* a = nullptr;
  engine::Node* b = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    a = AddTouchable(*ui.cameraNode, "A", {-200, 0, 0});
    a->AddComponent<DragPiece>();
    b = AddTouchable(*ui.cameraNode, "B", {200, 0, 0});
    b->AddComponent<DragPiece>();
    AddTouchable(*ui.cameraNode, "C", {0, 250, 0})->AddComponent<Recorder>(&log);
  });
  // Each finger grabs its piece 20 units off the centre; both move in the same frames.
  game.Press(Screen({-180, 0}), 0);
  game.Press(Screen({220, 10}), 1);
  game.Step();
  for (int i = 1; i <= 5; ++i) {
    game.MoveTo(Screen({-180.0f, 30.0f * i}), 0);
    game.MoveTo(Screen({220.0f - 20.0f * i, 10.0f - 30.0f * i}), 1);
    if (i == 3) game.Press(Screen({0, 250}), 2);  // a third finger taps meanwhile
    if (i == 4) game.Release(Screen({0, 250}), 2);
    game.Step();
  }
  // A was grabbed at x = -180, 20 right of its centre, and keeps that offset: the finger ends at
  // (-180, 150), A at (-200, 150). B was grabbed at (220, 10) and its finger ends at (120, -140),
  // so B is at (100, -150). The exact match also shows that the distance moved before the drag
  // began is not lost.
  EXPECT_EQ(a->transform().position(), glm::vec3(-200, 150, 0));
  EXPECT_EQ(b->transform().position(), glm::vec3(100, -150, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"C:press@2", "C:release@2", "C:click@2"}));
  game.Release(Screen({-180, 150}), 0);
  game.Release(Screen({120, -140}), 1);
  game.Step();
  EXPECT_EQ(a->transform().position(), glm::vec3(-200, 150, 0));
  EXPECT_EQ(b->transform().position(), glm::vec3(100, -150, 0));
}

TEST(TouchNotifications, PressAndReleaseWithinOneFrameIsATap) {
  TestGame game;
  std::vector<std::string> log;
  UiScene ui = LoadUiScene(game, [&](UiScene& scene) {
    AddTouchable(*scene.cameraNode, "A", {0, 0, 0})->AddComponent<Recorder>(&log);
  });
  // Both events wait for the same step; the press must still be delivered, and before the release.
  game.Press(Screen({0, 0}));
  game.Release(Screen({0, 0}));
  game.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"A:press@0", "A:release@0", "A:click@0"}));
  EXPECT_EQ(ui.cameraNode->Find("A")->GetComponent<Recorder>()->cameras,
            std::vector<engine::Camera*>(3, ui.camera));
}

TEST(TouchNotifications, ScrollGoesToTheNodeUnderThePointer) {
  TestGame game;
  std::vector<std::string> log;
  LoadUiScene(game, [&](UiScene& ui) {
    AddTouchable(*ui.cameraNode, "A", {0, 0, 0})->AddComponent<Recorder>(&log);
  });
  game.MoveTo(Screen({0, 0}));  // the pointer moves without a touch
  game.Press(Screen({0, 0}));
  game.Release(Screen({0, 0}));
  game.Step();
  log.clear();
  // The event's own position is left at zero, the screen corner, so A can only be found through
  // the pointer's last place.
  game.engine().backend().Inject({engine::InputEvent::Type::Scroll, 0, {}, {}, 2.0f});
  game.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"A:scroll2@0"}));
}

// A tunnel over A (on the InverseTouch layer, which the camera's usual cast leaves out) and B
// beside it.
struct TunnelScene {
  // The recorders are given a pointer to this log, so the struct must stay in place while the
  // scene runs.
  std::vector<std::string> log;
  engine::Node* tunnel = nullptr;
  UiScene ui;
};

void LoadTunnelScene(TestGame& game, TunnelScene& t) {
  t.ui = LoadUiScene(game, [&](UiScene& ui) {
    AddTouchable(*ui.cameraNode, "A", {-200, 0, 0})->AddComponent<Recorder>(&t.log);
    AddTouchable(*ui.cameraNode, "B", {200, 0, 0})->AddComponent<Recorder>(&t.log);
    // 120 x 120 around A's centre spans x from -260 to -140: it covers A's middle and leaves B at
    // 200 free. Depth 10 puts it on top of A.
    t.tunnel = AddTouchable(*ui.cameraNode, "Tunnel", {-200, 0, 0}, {120, 120}, 10);
    int layer =
        engine::physics().layers().NameToLayer(TouchDispatcher::Get().InverseTouchLayerName);
    // A negative layer would make the shift below undefined.
    ASSERT_GE(layer, 0);
    t.tunnel->SetLayer(layer);
    ui.events->touchLayers = ~(1u << layer);
  });
}

// The switch and the thresholds belong to one engine: another one, beside it or after it,
// has its own.
TEST(InverseTouch, SettingsBelongToTheirEngine) {
  {
    TestGame a;
    // Get() answers for the current engine. Creating b makes its engine current and MakeCurrent()
    // switches back, so the same call gives different dispatchers while "first" stays bound to the
    // one of a.
    TouchDispatcher& first = TouchDispatcher::Get();
    first.IsInverseTouchActive = true;
    first.dragStartDistance = 50.0f;
    TestGame b;
    EXPECT_NE(&TouchDispatcher::Get(), &first);
    EXPECT_FALSE(TouchDispatcher::Get().IsInverseTouchActive);
    a.engine().MakeCurrent();
    EXPECT_TRUE(TouchDispatcher::Get().IsInverseTouchActive);
  }
  // Both earlier engines are gone by now, so this one shows that neither the switch nor the
  // distance of 50 was carried over.
  TestGame game;
  EXPECT_FALSE(TouchDispatcher::Get().IsInverseTouchActive);
  EXPECT_EQ(TouchDispatcher::Get().dragStartDistance, 10.0f);
}

TEST(InverseTouch, SwitchOnReachesOnlyWhatLiesUnderAnEnabledTunnel) {
  TestGame game;
  TunnelScene t;
  LoadTunnelScene(game, t);
  TouchDispatcher::Get().IsInverseTouchActive = true;
  game.Tap(Screen({-200, 0}));
  // No tunnel lies over B, so neither the tap nor the drag leaves a trace in the log.
  game.Tap(Screen({200, 0}));
  game.Drag(Screen({200, 0}), Screen({260, 0}));
  EXPECT_EQ(t.log, (std::vector<std::string>{"A:press@0", "A:release@0", "A:click@0"}));
}

TEST(InverseTouch, SwitchOnWithTheTunnelOffReachesNothing) {
  TestGame game;
  TunnelScene t;
  LoadTunnelScene(game, t);
  TouchDispatcher::Get().IsInverseTouchActive = true;
  // A tunnel is switched off as a whole: widget, collider and node.
  t.tunnel->GetComponent<Sprite>()->SetEnabled(false);
  t.tunnel->GetComponent<engine::BoxCollider>()->SetEnabled(false);
  t.tunnel->SetActive(false);
  game.Tap(Screen({-200, 0}));
  game.Tap(Screen({200, 0}));
  EXPECT_TRUE(t.log.empty());
  EXPECT_EQ(HitName(Screen({-200, 0})), "nothing");

  // Only the widget off is enough: the hit test passes over hidden widgets.
  t.tunnel->SetActive(true);
  t.tunnel->GetComponent<engine::BoxCollider>()->SetEnabled(true);
  EXPECT_EQ(HitName(Screen({-200, 0})), "nothing");
}

TEST(InverseTouch, SwitchOffTunnelsAreOrdinaryObjectsOfTheirLayer) {
  TestGame game;
  TunnelScene t;
  LoadTunnelScene(game, t);
  EXPECT_EQ(HitName(Screen({-200, 0})), "A");  // the camera's usual cast leaves the layer out
  EXPECT_EQ(HitName(Screen({200, 0})), "B");
  t.ui.events->touchLayers = engine::kAllLayers;
  EXPECT_EQ(HitName(Screen({-200, 0})), "Tunnel");  // now it is seen, and drawn on top
  EXPECT_EQ(HitName(Screen({200, 0})), "B");

  // With the switch on and the tunnel seen by the usual cast, the tunnel itself is touched.
  TouchDispatcher::Get().IsInverseTouchActive = true;
  // The usual cast now includes the tunnel's layer, and the tunnel wins there. At B the usual cast
  // would find B, but with no tunnel above it the switch blocks the touch.
  EXPECT_EQ(HitName(Screen({-200, 0})), "Tunnel");
  EXPECT_EQ(HitName(Screen({200, 0})), "nothing");
}

}  // namespace
}  // namespace keyhole::toolkit
