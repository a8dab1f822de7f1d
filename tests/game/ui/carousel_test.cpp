// The level and walkthrough carousels on the shipped menu scenes: where they start, which scroll
// buttons show, sliding (and a second press during a slide), and what a tile tap starts.
#include <gtest/gtest.h>

#include "game/ui/help_menus.h"
#include "game/ui/start_menu.h"
#include "tests/game/ui/menu_fixture.h"

namespace keyhole::testing {
namespace {

using Row = std::vector<int>;

struct StartCase {
  const char* what;
  const char* scene;
  int levels;
  std::vector<int> complete;
  // -1 asks for nothing; other values are clamped, even negative ones: -7 starts at 0, although
  // completed level 3 would have put the start at 3.
  int forced;        // forcedUIStartLevelIndex before the scene starts
  bool secretRoom;   // the walkthrough carousel's isSecretRoom
  Row row;           // the positions shown, -1 for a hidden tile
  bool left, right;  // the scroll buttons
  Row afterRight;    // after one press of the right button and the slide (empty: no press)
};

// Three tiles show at a time. Without a forced index the row starts at the highest completed
// level, held back to the last full row: with 20 levels, 16 starts at 16 but 18 starts at 17. The
// bonus adds one position after the levels but leaves that limit on the start alone: 18 still
// starts at 17, and a press of the right button then shows 18, 19 and 20.
TEST(Carousel, StartPositionsAndScrollButtons) {
  const StartCase cases[] = {
      {"nothing completed",
       "SelectLevelMenu",
       20,
       {},
       -1,
       false,
       {0, 1, 2},
       false,
       true,
       {1, 2, 3}},
      {"near the end the last three show",
       "SelectLevelMenu",
       20,
       {18},
       -1,
       false,
       {17, 18, 19},
       true,
       false,
       {}},
      {"a full row after the completed one",
       "SelectLevelMenu",
       20,
       {16},
       -1,
       false,
       {16, 17, 18},
       true,
       true,
       {17, 18, 19}},
      {"the highest completed level wins over an earlier open one",
       "SelectLevelMenu",
       20,
       {2, 11, 5},
       -1,
       false,
       {11, 12, 13},
       true,
       true,
       {}},
      {"a forced start replaces the progress",
       "SelectLevelMenu",
       20,
       {16},
       4,
       false,
       {4, 5, 6},
       true,
       true,
       {}},
      {"a forced start past the list is clamped",
       "SelectLevelMenu",
       20,
       {},
       40,
       false,
       {17, 18, 19},
       true,
       false,
       {}},
      {"a forced start below the list is clamped",
       "SelectLevelMenu",
       20,
       {3},
       -7,
       false,
       {0, 1, 2},
       false,
       true,
       {}},
      {"fewer levels than tiles: the rest are hidden",
       "SelectLevelMenu",
       2,
       {1},
       -1,
       false,
       {0, 1, -1},
       false,
       false,
       {}},
      {"walkthroughs: the bonus position lets the row reach 18",
       "WalkthroughsMenu",
       20,
       {18},
       -1,
       true,
       {17, 18, 19},
       true,
       true,
       {18, 19, 20}},
      {"walkthroughs without the bonus stop at 17",
       "WalkthroughsMenu",
       20,
       {18},
       -1,
       false,
       {17, 18, 19},
       true,
       false,
       {}},
      {"walkthroughs: two levels and the bonus fill the row",
       "WalkthroughsMenu",
       2,
       {},
       -1,
       true,
       {0, 1, 2},
       false,
       false,
       {}},
      {"walkthroughs: one level without the bonus",
       "WalkthroughsMenu",
       1,
       {},
       -1,
       false,
       {0, -1, -1},
       false,
       false,
       {}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    MenuScreens menu;
    menu.UseCatalogue(LevelsOf(c.levels, c.complete));
    ASSERT_TRUE(menu.game().engine().scenes().LoadSceneNow(c.scene));
    // The scene is loaded, the fields are set, and only then comes the step: the carousel picks
    // its start in that step, so a forced index or isSecretRoom set after it would come too late.
    menu.Game().forcedUIStartLevelIndex = c.forced;
    TileCarousel* carousel = menu.FindFirst<TileCarousel>();
    ASSERT_NE(carousel, nullptr);
    // The bonus position belongs to the walkthrough carousel; on the level scene the cast gives
    // null and secretRoom has no effect.
    if (auto* walk = dynamic_cast<WalkthroughsPrefabsController*>(carousel))
      walk->isSecretRoom = c.secretRoom;
    menu.game().Step();

    EXPECT_EQ(MenuScreens::Shows(*carousel), c.row);
    EXPECT_EQ(menu.Shown("LeftButton"), c.left);
    EXPECT_EQ(menu.Shown("RightButton"), c.right);
    EXPECT_EQ(menu.Game().forcedUIStartLevelIndex, -1) << "the request is used once";
    if (c.afterRight.empty()) continue;
    menu.TapNode("RightButton");
    // 0.6 seconds outlast the slide, so the row is compared once it has settled.
    menu.game().StepSeconds(0.6);
    EXPECT_EQ(MenuScreens::Shows(*carousel), c.afterRight);
    EXPECT_EQ(menu.Shown("RightButton"), carousel->CanShowLater());
    // A step to the right leaves a start of at least 1, so there is an earlier position to go back
    // to.
    EXPECT_TRUE(menu.Shown("LeftButton"));
  }
}

TEST_F(MenuScreenTest, ASecondPressDuringASlideIsIgnoredButTheButtonsShowTheTarget) {
  UseCatalogue(LevelsOf(5));
  Open("SelectLevelMenu");
  auto* carousel = FindFirst<SelectLevelPrefabsController>();
  ASSERT_TRUE(carousel->useAnimation);
  // Kept as node pointers because the slide reorders the list: the same index names another tile
  // afterwards.
  engine::Node* first = carousel->prefabLevelList[0].get();
  engine::Node* spare = carousel->additionalLevelPrefab.get();

  TapNode("RightButton");
  EXPECT_TRUE(carousel->isMove);
  EXPECT_EQ(carousel->StartPrefabIndex(), 1) << "the start changes at once";
  TapNode("RightButton");  // during the slide
  // With five levels the last start is 2. A second press that counted would have made the start 2
  // already and hidden the right button.
  EXPECT_EQ(carousel->StartPrefabIndex(), 1);
  EXPECT_TRUE(Shown("LeftButton"));
  EXPECT_TRUE(Shown("RightButton")) << "start 1 of 5: position 2 can still be reached";

  // A few frames into the slide the row has moved a little to the left.
  const float x0 = carousel->prefabLevelList[1].get()->transform().localPosition().x;
  // The middle tile rests at 0 and one step is 250 wide, so these bounds mean that the slide has
  // begun but is less than half done.
  EXPECT_LT(x0, 0.0f);
  EXPECT_GT(x0, -125.0f);
  game_.StepSeconds(0.6);
  EXPECT_FALSE(carousel->isMove);
  EXPECT_EQ(Shows(*carousel), (Row{1, 2, 3}));
  // The tiles rotated: the old spare is the last tile, the old first one the spare.
  EXPECT_EQ(carousel->prefabLevelList[2].get(), spare);
  EXPECT_EQ(carousel->additionalLevelPrefab.get(), first);
  // The slide ends on the resting places themselves, so rounding left by one slide does not carry
  // into the next. The spare has come in at 250, while the old first tile went one step on, from
  // -250 to -500.
  const float xs[] = {-250.0f, 0.0f, 250.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(
        carousel->prefabLevelList[static_cast<size_t>(i)].get()->transform().localPosition().x,
        xs[i]);
  }
  EXPECT_NEAR(first->transform().localPosition().x, -500.0f, 1.0f) << "off the row, clipped";

  // Now the second step is taken, and back again.
  TapNode("RightButton");
  game_.StepSeconds(0.6);
  EXPECT_EQ(Shows(*carousel), (Row{2, 3, 4}));
  // Start 2 is the last one here: positions 2, 3 and 4 fill the three tiles.
  EXPECT_FALSE(Shown("RightButton"));
  TapNode("LeftButton");
  game_.StepSeconds(0.6);
  EXPECT_EQ(Shows(*carousel), (Row{1, 2, 3}));
  EXPECT_FLOAT_EQ(carousel->prefabLevelList[0].get()->transform().localPosition().x, -250.0f);
}

TEST_F(MenuScreenTest, WithoutAnimationTheRowJumps) {
  UseCatalogue(LevelsOf(6));
  ASSERT_TRUE(game_.engine().scenes().LoadSceneNow("SelectLevelMenu"));
  auto* carousel = FindFirst<SelectLevelPrefabsController>();
  carousel->useAnimation = false;
  game_.Step();
  // The first argument is the position the row is to start at. Without animation the row is right
  // on return, with no step needed, and isMove stays false.
  carousel->MovePrefabsToSide(2, true);
  EXPECT_FALSE(carousel->isMove);
  EXPECT_EQ(Shows(*carousel), (Row{2, 3, 4}));
  // Six levels allow starts 0 to 3. A start out of range is refused and the row stays, unlike the
  // forced start index, which is clamped.
  carousel->MovePrefabsToSide(9, true);  // no row starts there
  EXPECT_EQ(Shows(*carousel), (Row{2, 3, 4}));
}

// The tile look per level state, and what a tap on each does.
TEST_F(MenuScreenTest, ATileTapStartsItsLevelOnceUnlessClosed) {
  // Two packs of two levels. Tiles count on through the packs, so tile 2 is the first level of the
  // second pack, while names such as P0L1 carry pack and level, each counted from 0.
  UseCatalogue(MakeCatalogue({{LevelState::Level_Complete, LevelState::Level_Hidden},
                              {LevelState::Level_Close, LevelState::Level_Open}}));
  Open("SelectLevelMenu");
  auto* carousel = FindFirst<SelectLevelPrefabsController>();
  ASSERT_EQ(Shows(*carousel), (Row{0, 1, 2}));
  auto look = [&](int i) {
    return carousel->prefabLevelList[static_cast<size_t>(i)]
        .get()
        ->GetComponent<LevelUIController>();
  };
  EXPECT_EQ(look(0)->GetItemState(), UIScrollItemState::item_Complete);
  EXPECT_EQ(look(0)->frame.get()->spriteName(), "frame_done");
  EXPECT_EQ(look(0)->caption_frame.get()->spriteName(), "btn_done");
  EXPECT_EQ(look(0)->sign.get()->spriteName(), "done");
  EXPECT_TRUE(look(0)->sign.get()->enabled());
  EXPECT_EQ(look(0)->caption.get()->key, "P0L0_name");
  EXPECT_EQ(look(0)->levelImage.get()->spriteName(), ScrollItemUIController::kPlaceholderPicture);
  // A hidden level has the lock sign and a closed one shows no sign, yet only the closed one
  // refuses a tap below: the lock does not tell whether a level can start.
  EXPECT_EQ(look(1)->GetItemState(), UIScrollItemState::item_Hidden);
  EXPECT_EQ(look(1)->sign.get()->spriteName(), "lock");
  EXPECT_EQ(look(2)->GetItemState(), UIScrollItemState::item_Close);
  EXPECT_FALSE(look(2)->sign.get()->enabled());
  EXPECT_EQ(game_.log().Count("The level picture \"P0L0\" is missing"), 1u) << "logged once";

  // A closed level: nothing starts.
  TapNode(carousel->prefabLevelList[2].get());
  game_.Step();
  EXPECT_EQ(SceneName(), "SelectLevelMenu");

  // A hidden level starts although it shows the lock; the actual indices follow the tile.
  TapNode(carousel->prefabLevelList[1].get());
  // The count covers the whole test, so it also shows that the earlier tap on the closed tile
  // started nothing.
  EXPECT_EQ(game_.log().Count("Level tile: starting level"), 1u) << "one tap, one start";
  EXPECT_EQ(Catalogue().ActualPackIndex(), 0);
  EXPECT_EQ(Catalogue().ActualLevelIndex(), 1);
  game_.Step();
  EXPECT_EQ(SceneName(), "P0L1");
}

TEST_F(MenuScreenTest, ATileThatShowsNoLevelStartsNothing) {
  UseCatalogue(LevelsOf(3));
  Open("SelectLevelMenu");
  auto* carousel = FindFirst<SelectLevelPrefabsController>();
  auto* tile = carousel->prefabLevelList[0].get()->GetComponent<LevelUIClickController>();
  tile->SetCurrentLevelIndex(-1);  // as before the carousel loads it
  // Read before the click, so that the comparison holds whatever the catalogue starts with.
  const int pack = Catalogue().ActualPackIndex();
  const int level = Catalogue().ActualLevelIndex();
  tile->OnClick();
  EXPECT_TRUE(game_.log().Contains("shows no level (index -1)"));
  EXPECT_EQ(Catalogue().ActualPackIndex(), pack);
  EXPECT_EQ(Catalogue().ActualLevelIndex(), level);
  game_.Step();
  EXPECT_EQ(SceneName(), "SelectLevelMenu");
}

}  // namespace
}  // namespace keyhole::testing
