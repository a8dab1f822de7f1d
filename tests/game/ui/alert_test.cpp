// The alert box and the loading overlay: their looks per state, taps, the full-screen block, and
// the screen dimmer's count across two alerts and a scene load.
#include <gtest/gtest.h>

#include "engine/camera.h"
#include "game/core/game_constants.h"
#include "game/ui/alert.h"
#include "tests/game/locations/level_fixture.h"
#include "toolkit/label.h"
#include "toolkit/sprite.h"

namespace keyhole::testing {
namespace {

using Lines = std::vector<std::string>;

// The level holds one lamp whose click runs an action that writes "lamp on" to the trace. The lamp
// is thus a witness for the alerts: a tap on it that leaves the trace empty was stopped before it
// reached the scene.
class AlertTest : public LevelTest {
 protected:
  void SetUp() override {
    std::string lamp = R"({ "id": "lamp", "name": "Lamp", "layer": "UI",
        "components": [ { "type": "Sprite", "fields": { "spriteName": "white", "width": 100, "height": 100 } },
                        { "type": "BoxCollider", "fields": { "size": [100, 100, 1] } },
                        { "type": "GameplayObject", "fields": { "operationsList": [
                            { "gameEvent": "SimpleClick", "gameAction": "lamp-on" } ] } } ] })";
    level = LevelText(
        {{"A", R"("_isRoot": true)", "", lamp}}, "",
        R"({ "id": "lamp-on", "type": "TraceAction", "fields": { "Message": "lamp on" } })");
    Load(level);
    game_.Step();
    Trace();
  }
  // Makes the alert under the level's camera and opens it in the given state. The null check is an
  // EXPECT because gtest's ASSERT macros need a function that returns void.
  AlertUIController* OpenAlert(UIMiniMenuState state) {
    engine::Node* node = engine::content::Instantiate(GameConstants::AlertPrefab, Node("Camera"));
    EXPECT_NE(node, nullptr);
    auto* alert = node->GetComponent<AlertUIController>();
    alert->SetAlertState(state);
    return alert;
  }
  // No panel at all counts as undimmed; a panel counts as dimming only while its sprite is
  // enabled.
  bool Dimmed() {
    BlackoutPanelState* panel = BlackoutController::CurrentPanel();
    return panel && panel->sprite()->enabled();
  }

  std::string level;
};

TEST_F(AlertTest, TheLoadingOverlayStandsBeforeTheCameraDimmedAndIgnoresTaps) {
  AlertUIController* overlay = ShowLoadingOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->menuState, UIMiniMenuState::state_Loading);
  EXPECT_EQ(overlay->text.get()->text, "Loading...");
  EXPECT_TRUE(overlay->text.get()->enabled());
  EXPECT_FALSE(overlay->resultCaption.get()->enabled());
  EXPECT_FALSE(overlay->titleBackground.get()->enabled());
  EXPECT_EQ(overlay->node().parent(), &engine::Camera::main()->node());
  EXPECT_EQ(overlay->node().transform().localPosition(), glm::vec3(0, 50, 0));
  EXPECT_TRUE(Dimmed());
  EXPECT_EQ(BlackoutController::BlackoutSprite()->node().parent(), &overlay->node());

  TapNode("Lamp");
  EXPECT_EQ(Trace(), Lines{}) << "the overlay blocks the scene";
  EXPECT_TRUE(overlay->node().activeSelf()) << "a tap does not close the overlay";
}

TEST_F(AlertTest, TheConnectionAlertShowsTheErrorAndATapClosesIt) {
  AlertUIController* alert = OpenAlert(UIMiniMenuState::state_InternetError);
  EXPECT_TRUE(alert->titleBackground.get()->enabled());
  EXPECT_EQ(alert->titleBackground.get()->spriteName(), "alert_error");
  EXPECT_EQ(alert->resultCaption.get()->text,
            "No internet connection. Please check your network, then try again.");
  EXPECT_EQ(alert->text.get()->text, "");
  // Both lamp taps aim at the same spot. The first lands on the alert, which closes at once and
  // lets nothing through to the lamp; the second, with the alert gone, reaches it.
  TapNode("Lamp");
  EXPECT_EQ(Trace(), Lines{});
  EXPECT_EQ(alert->menuState, UIMiniMenuState::state_Close);
  EXPECT_FALSE(alert->node().activeSelf());
  EXPECT_FALSE(Dimmed());
  TapNode("Lamp");
  EXPECT_EQ(Trace(), (Lines{"lamp on"}));
}

// The dimmer counts requests, one per open alert however often it is opened or closed. Here the
// count goes to 1, then 2, stays 2 on the repeated open, drops to 1 on the first close and stays 1
// on the second.
TEST_F(AlertTest, TwoAlertsAndASceneLoadLeaveTheScreenUndimmedOnceAllAreClosed) {
  AlertUIController* loading = OpenAlert(UIMiniMenuState::state_Loading);
  AlertUIController* error = OpenAlert(UIMiniMenuState::state_InternetError);
  error->SetAlertState(UIMiniMenuState::state_InternetError);  // open again: one request still
  EXPECT_EQ(BlackoutController::CurrentPanel()->counter(), 2);
  error->SetAlertState(UIMiniMenuState::state_Close);
  EXPECT_TRUE(Dimmed()) << "the loading overlay still asks for it";
  error->SetAlertState(UIMiniMenuState::state_Close);
  EXPECT_EQ(BlackoutController::CurrentPanel()->counter(), 1);
  ASSERT_TRUE(loading->HoldsBlackout());

  // The next scene replaces everything while the overlay is open.
  game_.engine().scenes().LoadScene("Level");
  game_.Step();
  AlertUIController* next = OpenAlert(UIMiniMenuState::state_InternetError);
  // One, not two: the request held by the old scene's overlay is not carried over. The alerts
  // loading and error belonged to that scene and must not be used from here on.
  EXPECT_EQ(BlackoutController::CurrentPanel()->counter(), 1);
  next->SetAlertState(UIMiniMenuState::state_Close);
  EXPECT_FALSE(Dimmed());
}

TEST_F(AlertTest, ADestroyedOpenAlertGivesItsRequestBack) {
  AlertUIController* first = OpenAlert(UIMiniMenuState::state_Loading);
  // The count goes from 1 to 2 and back to 1, so just the first alert's request is left when that
  // alert is destroyed without being closed.
  OpenAlert(UIMiniMenuState::state_Loading)->SetAlertState(UIMiniMenuState::state_Close);
  engine::Destroy(&first->node());
  game_.Step();
  AlertUIController* again = OpenAlert(UIMiniMenuState::state_InternetError);
  // Had the destroyed alert kept its request, the count would be 2 here and closing this alert
  // would leave the screen dimmed.
  EXPECT_EQ(BlackoutController::CurrentPanel()->counter(), 1);
  again->SetAlertState(UIMiniMenuState::state_Close);
  EXPECT_FALSE(Dimmed());
}

// A missing template is not fatal: the result is null, which a caller has to check, and the log
// names the template.
TEST(LoadingOverlay, WithoutItsTemplateTheCallerGetsNoneAndAnError) {
  TestGameOptions options;
  options.content = FixtureDir("scene");
  options.renderFrames = false;
  TestGame game(options);
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Playground"));
  EXPECT_EQ(ShowLoadingOverlay(), nullptr);
  EXPECT_TRUE(game.log().Contains("The loading overlay could not be made from Alerts/AlertPrefab"));
}

}  // namespace
}  // namespace keyhole::testing
