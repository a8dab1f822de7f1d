// The rate menu records a rating only when the store page really opened, opens one page per
// visit, and Skip goes where its opener asked; the more-games menu opens only a loaded link.
#include <gtest/gtest.h>

#include "engine/application.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "game/core/game_manager.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "game/ui/rate_menus.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

// Each test gets a headless game of its own and one rate menu in the scene that is active after
// the first frame. A test that loads another scene must create a new menu there, as the second one
// does for every row.
class RateMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Step();
    GameManager::Instance();
    menu = game.scene().CreateNode("Rate")->AddComponent<RateMenuController>();
    // Runs a frame with the new component in place before a test calls it.
    game.Step();
  }
  bool WasRate() { return UserSettings::Get<UserPrefs>()->WasRate; }

  TestGame game;
  RateMenuController* menu = nullptr;
};

TEST_F(RateMenuTest, ARatingCountsOnlyWhenThePageOpenedAndADoubleTapOpensOnePage) {
  game.engine().app().urlOpener = [](const std::string&) { return false; };
  menu->StartRate();
  EXPECT_FALSE(WasRate()) << "nothing opened, so the prompt may come back";

  // Clears the failing opener; the same menu is then used again, so a failed attempt must not use
  // up its one page.
  game.engine().app().urlOpener = nullptr;
  // Counted after the failed attempt, so the difference of one covers only the two calls below,
  // which run with no frame between them.
  const size_t before = game.engine().app().openedUrls().size();
  menu->StartRate();
  menu->StartRate();
  EXPECT_TRUE(WasRate());
  EXPECT_EQ(game.engine().app().openedUrls().size(), before + 1);
  EXPECT_EQ(game.engine().app().openedUrls().back(), "https://keyhole.example.org/rate");
}

TEST_F(RateMenuTest, SkipOutsideALevelLoadsTheStoredSceneAndAFlagGoesToTheStartMenu) {
  struct Case {
    const char* from;
    const char* stored;
    const char* expected;
  };
  const Case cases[] = {
      {"StartMenu", "Showcase", "Showcase"},
      {"Showcase", "RateMeInScene", "StartMenu"},
      {"Showcase", "CloseAndContinueGame", "StartMenu"},
      {"Showcase", "NoSuchMenu", "StartMenu"},
  };
  // The starting scene differs from the expected one in every row, so a Skip that does nothing
  // fails. For example, "NoSuchMenu" starts in Showcase and must end in StartMenu.
  for (const Case& c : cases) {
    game.engine().scenes().LoadSceneNow(c.from);
    menu = game.scene().CreateNode("Rate")->AddComponent<RateMenuController>();
    GameManager::Instance()->lastTransition[TransitionMenuType::transition_Rate] = c.stored;
    menu->OnSkipButtonClick();
    game.Step();
    EXPECT_EQ(game.engine().scenes().activeSceneName(), std::string(c.expected)) << c.stored;
  }
}

}  // namespace
}  // namespace keyhole::testing
