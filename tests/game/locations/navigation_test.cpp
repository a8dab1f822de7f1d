// The navigation buttons follow the current location and push or go back; the screen dimmer
// counts its requests per panel.
#include <gtest/gtest.h>

#include "game/locations/blackout.h"
#include "game/locations/location_navigation.h"
#include "tests/game/locations/level_fixture.h"
#include "toolkit/sprite.h"

namespace keyhole::testing {
namespace {

using Lines = std::vector<std::string>;

// The height of 64 is relied on by the test of the button's anchors, and the collider has the same
// size as the picture. `x` sets the side; the buttons share one height near the bottom of the
// screen.
std::string Button(const std::string& name, const std::string& type, int x) {
  return R"({ "id": ")" + name + R"(", "name": ")" + name + R"(", "layer": "UI",
      "transform": { "position": [)" +
         std::to_string(x) + R"(, -300, 0] },
      "components": [ { "type": "Sprite", "fields": { "spriteName": "white", "width": 80, "height": 64 } },
                      { "type": "BoxCollider", "fields": { "size": [80, 64, 1] } },
                      { "type": "UIChangeLocationButtonController", "fields": { "buttonType": ")" +
         type + R"(" } } ] })";
}

// Begins with a comma because it is placed behind a component that is already in the list.
std::string Transition(const std::string& fields) {
  return R"(, { "type": "LocationTransitionController", "fields": { )" + fields + " } }";
}

class NavigationTest : public LevelTest {
 protected:
  void SetUp() override {
    // A: the root, no controller. B: left to the close-up C, right used without a target.
    // C: a close-up without a controller.
    std::string level =
        LevelText({{"A", R"("_isRoot": true)", "", ""}, {"B", "", "", ""}, {"C", "", "", ""}},
                  Button("Left", "LeftButton", -560) + ", " + Button("Right", "RightButton", 560));
    // The controller goes on B's node beside its GameLocation.
    std::string marker =
        R"("operationsList": [ { "locationEvent": "EnterLocation", "locationAction": "enter-B" })";
    // The fixture's room text has no slot for a second component, so the controller is spliced
    // into the finished level. The marker has to match the text RoomNode writes, and "enter-B"
    // ties it to room B.
    size_t at = level.find(marker);
    ASSERT_NE(at, std::string::npos);
    // The five characters found close the operations list, the fields and the GameLocation
    // component. Adding 5 lands just behind that component, still inside B's component list.
    size_t componentEnd = level.find("] } }", at) + 5;
    level.insert(componentEnd, Transition(R"("useLeftButton": true, "leftButtonTransition": "C",
                                              "useRightButton": true)"));
    manager = Load(level);
    game_.Step();
  }
  // Find is used because it also returns inactive nodes, and a hidden button is one. The result
  // has a fixed place for each side: "L-" means only the left button is shown.
  std::string Shown() {
    auto* l = Find<UIChangeLocationButtonController>("Left");
    auto* r = Find<UIChangeLocationButtonController>("Right");
    return std::string(l->node().activeSelf() ? "L" : "-") + (r->node().activeSelf() ? "R" : "-");
  }
  std::string Current() { return manager->CurrentLocation()->node().name(); }

  LocationManager* manager = nullptr;
};

TEST_F(NavigationTest, ButtonsFollowTheLocationAndTapsTurnOrGoBack) {
  EXPECT_EQ(Shown(), "--") << "the root without a controller";
  manager->PushLocation(Room("B"), true, false);
  // No frame passes between the push and this check, so the buttons have to follow within the
  // switch itself.
  EXPECT_EQ(Shown(), "LR");

  TapNode("Left");  // B's left target
  EXPECT_EQ(Current(), "C");
  EXPECT_EQ(Shown(), "L-") << "a close-up without a controller: back only";
  // The tap stacked C on top of [A, B]. That is why the next tap, which goes back, returns to B
  // and not to the root.
  EXPECT_EQ(manager->LocationsStack().size(), 3u);

  TapNode("Left");  // back
  EXPECT_EQ(Current(), "B");
  TapNode("Right");  // used, but without a target: back
  EXPECT_EQ(Current(), "A");
  EXPECT_EQ(Shown(), "--");
  EXPECT_TRUE(game_.log().Contains("OnClick"));
}

TEST_F(NavigationTest, AShownButtonStandsTenAboveItsAnchorAndIsAsTallAsItsPicture) {
  // C has no controller of its own, yet the left button is shown there as the way back, so its
  // anchors can be read.
  manager->PushLocation(Room("C"), true, false);
  game_.Step();
  auto* widget = Find<toolkit::Sprite>("Left");
  EXPECT_EQ(widget->anchorBottom.offset, 10);
  // The top is the bottom offset plus the picture's height, 10 + 64 = 74.
  EXPECT_EQ(widget->anchorTop.offset, 10 + 64);
}

class BlackoutTest : public LevelTest {
 protected:
  void SetUp() override {
    // Registering only stores the builder; its text is loaded when a test asks for "Other". That
    // scene has no Alert node, unlike the level loaded below.
    game_.engine().scenes().RegisterBuilder("Other", [](engine::Scene& scene) {
      engine::content::Diagnostics diagnostics;
      EXPECT_TRUE(engine::content::LoadSceneText(LevelText({{"X", R"("_isRoot": true)", "", ""}}),
                                                 "Scenes/Other.json", scene, diagnostics));
    });
    Load(LevelText({{"A", R"("_isRoot": true)", "", ""}},
                   R"({ "id": "alert", "name": "Alert", "layer": "UI" })"));
  }
  bool Dimmed() {
    // No sprite counts as not dimmed, so this can also be asked in a scene without a dimmer.
    toolkit::Sprite* sprite = BlackoutController::BlackoutSprite();
    return sprite && sprite->enabled();
  }
  // The -1 tells a missing panel apart from a panel whose count is 0.
  int Count() {
    BlackoutPanelState* panel = BlackoutController::CurrentPanel();
    return panel ? panel->counter() : -1;
  }
};

TEST_F(BlackoutTest, TheDimmerStaysWhileAnyRequestIsOpenAndNeverCountsBelowZero) {
  BlackoutController::SetEnableBlackout(true, Node("Alert"));
  BlackoutController::SetEnableBlackout(true);
  BlackoutController::SetEnableBlackout(false);
  EXPECT_TRUE(Dimmed());
  // The second request named no node, and the dimmer stays under the one named by the first.
  EXPECT_EQ(BlackoutController::BlackoutSprite()->node().parent(), Node("Alert"));
  BlackoutController::SetEnableBlackout(false);
  EXPECT_FALSE(Dimmed());
  // One request too many is given back here. If the count fell to -1, the next request would only
  // bring it to 0 and the screen would stay clear; held at 0, it rises to 1 and dims.
  BlackoutController::SetEnableBlackout(false);
  EXPECT_EQ(Count(), 0);
  BlackoutController::SetEnableBlackout(true);
  EXPECT_TRUE(Dimmed());
}

TEST_F(BlackoutTest, ARequestIsHeldOnceAndASceneLoadStartsANewCount) {
  BlackoutRequest first, second;
  first.Take(Node("Alert"));
  first.Take(Node("Alert"));  // held already: not counted again
  // A request without a node counts like any other.
  second.Take(nullptr);
  EXPECT_EQ(Count(), 2);
  first.Give();
  EXPECT_TRUE(Dimmed());
  second.Give();
  // Giving back twice does no harm, because the request is no longer held after the first time.
  second.Give();
  EXPECT_FALSE(Dimmed());
  EXPECT_EQ(Count(), 0);

  // Taken on purpose just before the load, so that the request outlives the panel it was counted
  // on.
  first.Take(Node("Alert"));
  ASSERT_TRUE(game_.engine().scenes().LoadSceneNow("Other"));
  EXPECT_EQ(BlackoutController::CurrentPanel(), nullptr) << "the dimmer ended with its scene";
  EXPECT_FALSE(Dimmed()) << "a new dimmer starts undimmed";
  first.Give();  // taken from the old panel: the new one is not touched
  // A count of 0 and not -1 shows that the new scene has a panel by now, and that the old request
  // did not lower it.
  EXPECT_EQ(Count(), 0);
  // A request that was given back can be taken again, and this time it counts on the new scene's
  // panel.
  second.Take(nullptr);
  EXPECT_EQ(Count(), 1);
}

TEST_F(BlackoutTest, WithoutAUIRootNothingIsDimmedAndTheProblemIsLogged) {
  game_.engine().scenes().RegisterBuilder("Bare",
                                          [](engine::Scene& scene) { scene.CreateNode("Empty"); });
  ASSERT_TRUE(game_.engine().scenes().LoadSceneNow("Bare"));
  BlackoutRequest request;
  request.Take(nullptr);
  // A request that could not be met does not stay marked as held.
  EXPECT_FALSE(request.held());
  EXPECT_EQ(BlackoutController::BlackoutSprite(), nullptr);
  EXPECT_TRUE(game_.log().Contains("needs a node named \"UI Root\""));
}

}  // namespace
}  // namespace keyhole::testing
