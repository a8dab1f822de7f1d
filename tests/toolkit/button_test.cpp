// Buttons run the operations bound to them by name; the content check names unknown ones.
#include <gtest/gtest.h>

#include "engine/content/reflect.h"
#include "tests/toolkit/ui_test_scene.h"
#include "toolkit/button.h"

namespace keyhole::toolkit {
namespace {

using keyhole::testing::TestGame;
using testing::AddTouchable;
using testing::LoadUiScene;
using testing::Screen;
using testing::UiScene;

// Checks that a button finds its operations by node and name, both when clicked and when its
// content is validated. The two menu classes only count calls, and each operation is registered
// for the class that declares it. The tests bind good and bad names to a controller node, then
// look at the counters, the log or the list of problems.
class MenuBase : public engine::Component {
 public:
  int backs = 0;
  void OnBackClick() { ++backs; }
};

// Inherits the back counter, so one object shows whether an operation registered for its base
// class is found through the derived one.
class StartMenu final : public MenuBase {
 public:
  int starts = 0;
  void OnStartClick() { ++starts; }
};

// Registered for the derived class alone, so a node holding just the base cannot offer it, which
// the second test relies on.
[[maybe_unused]] const bool kStart =
    RegisterOperation<StartMenu>("OnStartClick", &StartMenu::OnStartClick);
[[maybe_unused]] const bool kBack =
    RegisterOperation<MenuBase>("OnBackClick", &MenuBase::OnBackClick);

TEST(Buttons, ClickRunsTheBoundOperationsInOrder) {
  TestGame game;
  StartMenu* menu = nullptr;
  Button* button = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    engine::Node* controller = ui.root->CreateChild("Controller");
    menu = controller->AddComponent<StartMenu>();
    // Placed at the origin, where the presses below land.
    engine::Node* node = AddTouchable(*ui.cameraNode, "StartButton", {0, 0, 0});
    button = node->AddComponent<Button>();
    button->restingSprite = "button_normal";
    button->downSprite = "button_pressed";
    button->AddOnClick(controller, "OnStartClick");
    button->AddOnClick(controller, "OnBackClick");  // registered on the base class
    button->AddOnClick(controller, "OnMissingClick");
  });
  game.Step();
  auto* sprite = button->node().GetComponent<Sprite>();
  EXPECT_EQ(sprite->spriteName(), "button_normal");
  int raised = 0;
  // Adds one only when the event passes this very button.
  button->clicked.Subscribe([&](Button* b) { raised += b == button; });

  // A frame runs between press and release so that the pressed sprite can be seen.
  game.Press(Screen({0, 0}));
  game.Step();
  EXPECT_EQ(sprite->spriteName(), "button_pressed");
  game.Release(Screen({0, 0}));
  game.Step();
  EXPECT_EQ(sprite->spriteName(), "button_normal");
  EXPECT_EQ(menu->starts, 1);
  EXPECT_EQ(menu->backs, 1);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(game.log().Contains("Operation 'OnMissingClick' not found on Controller"));

  // A disabled button does not click.
  button->SetEnabledState(false);
  game.Tap(Screen({0, 0}));
  EXPECT_EQ(menu->starts, 1);
}

TEST(Buttons, ContentCheckNamesOperationsThatCannotBeBound) {
  TestGame game;
  Button* button = nullptr;
  LoadUiScene(game, [&](UiScene& ui) {
    engine::Node* controller = ui.root->CreateChild("Controller");
    controller->AddComponent<MenuBase>();
    button = AddTouchable(*ui.cameraNode, "B", {0, 0, 0})->AddComponent<Button>();
    // The order of these bindings matters: the problems are checked by position, and the valid one
    // is looked up at index 2.
    button->AddOnClick(controller, "OnStartClik");   // a typo
    button->AddOnClick(controller, "OnStartClick");  // a real operation, but not of MenuBase
    button->AddOnClick(controller, "OnBackClick");   // fine
  });
  const auto* type = engine::content::Registry::Get().Find("Button");
  ASSERT_NE(type, nullptr);
  std::vector<std::string> problems;
  type->Validate(button, problems);
  ASSERT_EQ(problems.size(), 2u);
  // The suggestion names an operation that this controller lacks too: it corrects the spelling,
  // not the target.
  EXPECT_NE(problems[0].find("did you mean 'OnStartClick'"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("no component of node 'Controller'"), std::string::npos)
      << problems[1];
  EXPECT_NE(FindOperationTarget(button->onClick[2].target.get()[0], "OnBackClick"), nullptr);
}

}  // namespace
}  // namespace keyhole::toolkit
