// The shipped menus in each language of the demo, on the narrowest screen: no two buttons of a
// menu overlap, and every button lies on the screen. German and French take wider themed buttons
// than English (ApplicationSettings/FontConfig.xml), so a row spaced for English overlaps in them.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "tests/support/harness.h"
#include "toolkit/button.h"
#include "toolkit/event_camera.h"
#include "toolkit/panel.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::testing {
namespace {

struct Box {
  std::string name;
  glm::vec2 low{0.0f};
  glm::vec2 high{0.0f};
};

// The screen rectangle of the node's collider, as the camera that takes its touches sees it;
// none for a button that is not there to tap.
std::optional<Box> ScreenBox(const engine::Node& node) {
  const auto* collider = node.GetComponent<engine::BoxCollider>();
  const toolkit::EventCamera* camera =
      toolkit::TouchDispatcher::Get().FindCameraForLayer(node.layer());
  if (!collider || !collider->enabled() || !camera || !camera->sceneCamera()) return std::nullopt;
  // A carousel parks its spare tile outside its clipping panel: not shown, not tapped.
  if (toolkit::Panel::ClipsOut(node, node.transform().TransformPoint(collider->center())))
    return std::nullopt;
  Box box{node.name(), glm::vec2(1e9f), glm::vec2(-1e9f)};
  const glm::vec3 half = collider->size() * 0.5f;
  for (float x : {-1.0f, 1.0f}) {
    for (float y : {-1.0f, 1.0f}) {
      glm::vec3 corner = collider->center() + glm::vec3(x * half.x, y * half.y, 0.0f);
      glm::vec2 at(
          camera->sceneCamera()->WorldToScreenPoint(node.transform().TransformPoint(corner)));
      box.low = glm::min(box.low, at);
      box.high = glm::max(box.high, at);
    }
  }
  return box;
}

TEST(MenuButtons, NoTwoButtonsOfAMenuOverlapInAnyLanguage) {
  const char* const menus[] = {"StartMenu",        "OptionsMenu",          "SelectLevelMenu",
                               "HelpMenu",         "HowToPlayMenu",        "GameplayOptionsMenu",
                               "WalkthroughsMenu", "ItemCollectionStatus", "MoreGamesMenu",
                               "RateMenu"};
  for (const char* language : {"English", "German", "French"}) {
    TestGameOptions options;
    options.width = 1024;
    options.height = 768;
    options.language = language;
    options.renderFrames = false;
    TestGame game(options);
    const glm::vec2 screen(1024.0f, 768.0f);
    for (const char* menu : menus) {
      ASSERT_TRUE(game.engine().scenes().LoadSceneNow(menu)) << menu;
      game.Step(2);
      std::vector<Box> buttons;
      game.engine().scenes().activeScene()->VisitNodes(true, [&](const engine::Node& node) {
        if (!node.activeInHierarchy() || !node.GetComponent<toolkit::Button>()) return true;
        std::optional<Box> box = ScreenBox(node);
        // A button over the whole screen (a tap anywhere) is a backdrop, not one of a row.
        if (box && box->high.x - box->low.x < screen.x) buttons.push_back(*box);
        return true;
      });
      for (size_t i = 0; i < buttons.size(); ++i) {
        const Box& a = buttons[i];
        EXPECT_TRUE(a.low.x >= 0.0f && a.low.y >= 0.0f && a.high.x <= screen.x &&
                    a.high.y <= screen.y)
            << language << ", " << menu << ": " << a.name << " leaves the screen";
        for (size_t j = i + 1; j < buttons.size(); ++j) {
          const Box& b = buttons[j];
          const bool apart = a.high.x <= b.low.x || b.high.x <= a.low.x || a.high.y <= b.low.y ||
                             b.high.y <= a.low.y;
          EXPECT_TRUE(apart) << language << ", " << menu << ": " << a.name << " overlaps "
                             << b.name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace keyhole::testing
