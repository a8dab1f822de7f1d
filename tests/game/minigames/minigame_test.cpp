// Minigames and their win rules: when a start, a win and a leave run their operations, how the
// three rules judge positions, angles and states, StartMinigameAction and the minigame-wide
// actions.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/logic/actions/minigame_actions.h"
#include "tests/game/minigames/minigame_fixture.h"

namespace keyhole::testing {
namespace {

using Lines = std::vector<std::string>;

// Room A (root) holds the minigame Slide (pieces Tile and Tile2, a position rule); room B holds
// Dial (piece Needle, a rotation rule); Safe is a popup that closes after its win (piece Knob, a
// state rule: Knob inactive and visible).
const char* kRules = R"(
  { "id": "slide-rule", "type": "PositionRule", "fields": { "PositionBlocks": [
      { "gameplayObject": "Tile", "positions": [[0, 0]] } ] } },
  { "id": "dial-rule", "type": "RotationRule", "fields": { "RotationBlocks": [
      { "gameplayObject": "Needle", "angles": [90] } ] } },
  { "id": "safe-rule", "type": "StateRule", "fields": { "StateBlocks": [
      { "gameplayObject": "Knob", "isActive": false, "isVisible": true } ] } },
  { "id": "start-slide", "type": "StartMinigameAction", "fields": { "MinigameToStart": "Slide" } },
  { "id": "start-dial", "type": "StartMinigameAction", "fields": { "MinigameToStart": "Dial" } },
  { "id": "start-safe", "type": "StartMinigameAction", "fields": { "MinigameToStart": "Safe" } },
  { "id": "show-all", "type": "ShowAllGameplayObjectsInMinigameAction", "fields": { "Minigame": "Slide" } },
  { "id": "hide-all", "type": "HideAllGameplayObjectsInMinigameAction", "fields": { "Minigame": "Slide" } },
  { "id": "show-activate-all", "type": "ShowAndActivateAllGameplayObjectsInMinigameAction", "fields": { "Minigame": "Slide" } },
  { "id": "hide-deactivate-all", "type": "HideAndDeactivateAllGameplayObjectsInMinigameAction", "fields": { "Minigame": "Slide" } },
  { "id": "deactivate-all", "type": "DeactivateAllGameplayObjectsInMinigameAction", "fields": { "Minigame": "Slide" } })";

// A piece without a collider (inactive until it is activated).
const char* kLid = R"({ "id": "Lid", "name": "Lid", "layer": "UI",
    "components": [ { "type": "Sprite", "fields": { "width": 60, "height": 60 } },
                    { "type": "GameplayObject", "fields": {} } ] })";

// Every test works on a freshly loaded level with an empty trace. It runs actions by asset id, or
// moves pieces directly, and compares the lines written since the last read. A call to Trace or
// TraceOf therefore also marks the point from which the next comparison counts.
class WinTest : public MinigameTest {
 protected:
  void SetUp() override {
    // Tile starts on the one position its rule lists, so Slide is already in a winning arrangement
    // when it is started. No block names Tile2, so it has no say in the win until a test adds a
    // block for it.
    std::string slide = MinigameNode("Slide", "slide-rule", "",
                                     PieceNode("Tile", 0, 0) + ", " + PieceNode("Tile2", 100, 0));
    std::string dial =
        MinigameNode("Dial", "dial-rule", "", PieceNode("Needle", 0, 0) + ", " + kLid);
    std::string safe =
        MinigameNode("Safe", "safe-rule", R"("_isPopup": true, "showContentAfterWin": false)",
                     PieceNode("Knob", 0, 0));
    // Each MinigameNode refers to its trace actions by ids of the form "<event>-<name>", so each
    // needs the MinigameAssets of the same name in the asset list. The rules likewise find their
    // pieces by the node names used above.
    Load(LevelText({{"A", R"("_isRoot": true)", "", slide}, {"B", "", "", dial}}, safe,
                   std::string(kRules) + ", " + MinigameAssets("Slide") + ", " +
                       MinigameAssets("Dial") + ", " + MinigameAssets("Safe")));
    // Reading the trace empties it, so lines written while loading don't turn up in a test's first
    // comparison.
    Trace();
  }

  // The trace lines that mention `word`.
  Lines TraceOf(const std::string& word) {
    // This takes the whole trace, so the lines filtered out are gone for later calls too. The
    // match is a plain substring: "Safe" keeps both "won Safe" and "Start minigame: [Minigame]
    // Safe".
    Lines lines = Trace();
    std::erase_if(lines, [&](const std::string& l) { return l.find(word) == std::string::npos; });
    return lines;
  }
  // An id that is missing, or that belongs to an asset which is not a GameplayAction, makes Asset
  // throw, so a mistyped id fails the test at this call.
  void Run(const std::string& action) { Asset(action).Invoke(); }
};

TEST_F(WinTest, AWinningArrangementAtTheStartIsNoWinUntilAPieceChanges) {
  Run("start-slide");
  // The first-time operations run before the RunMiniGame ones, although MinigameNode lists
  // RunMiniGame first. The action's own line comes last because it is written after the start has
  // run.
  EXPECT_EQ(Trace(), (Lines{"first Slide", "start Slide", "Start minigame: [Minigame] Slide"}));
  Minigame* slide = Game("Slide");
  EXPECT_TRUE(slide->IsStarted());
  EXPECT_FALSE(slide->IsWin());

  // Leaving the listed position is judged as no win, which writes nothing. Moving back to (0, 0)
  // is the change that brings the win.
  Piece("Tile")->SetPosition({5, 0});
  EXPECT_EQ(Trace(), Lines{});
  Piece("Tile")->SetPosition({0, 0});
  EXPECT_EQ(Trace(), (Lines{"won Slide"}));
  EXPECT_TRUE(slide->IsWin());
  EXPECT_FALSE(slide->IsStarted());

  // Won, no replay, content kept: a start only shows it.
  Run("start-slide");
  EXPECT_EQ(Trace(), (Lines{"Start minigame: [Minigame] Slide"}));
  Piece("Tile")->SetPosition({5, 0});
  Piece("Tile")->SetPosition({0, 0});
  EXPECT_EQ(Trace(), Lines{}) << "a rule that stopped checking reports nothing";
}

// The rule alone: each row places the piece relative to the listed (10, 10).
TEST_F(WinTest, APositionMatchesExactlyOrWithinDeltaDistance) {
  // With delta 1.5, an offset of (1, 1) is about 1.41 away and passes, though the two axes add up
  // to 2, while (2, 0) is 2 away and fails. With delta 0 the position must match exactly.
  struct Row {
    float delta;
    Vector2i offset;
    bool win;
  };
  const Row rows[] = {
      {1.5f, {1, 1}, true}, {1.5f, {2, 0}, false}, {1.5f, {-1, 0}, true},
      {0.0f, {0, 0}, true}, {0.0f, {1, 0}, false},
  };
  auto& rule = Asset<PositionRule>("slide-rule");
  std::vector<bool> reports;
  rule.CheckWinCompleted.Subscribe(
      [&](WinRule*, const CheckWinArgs& e) { reports.push_back(e.IsWin); });
  for (const Row& row : rows) {
    // The listed position differs from the resting place (0, 0), so even the row with offset (0,
    // 0) really moves the piece and gets a report.
    rule.PositionBlocks[0].positions = {{10, 10}};
    rule.PositionBlocks[0].deltaDistance = row.delta;
    rule.StartCheck();
    // Clearing after StartCheck leaves exactly the report of the one move below to compare.
    reports.clear();
    Piece("Tile")->SetPosition(Vector2i(10, 10) + row.offset);
    EXPECT_EQ(reports, std::vector<bool>{row.win}) << row.delta << " " << row.offset.x;
    // Checking ends before the piece goes back, so the return move adds no report. The size check
    // after the loop relies on this: it expects just the last row's report.
    rule.EndCheck();
    Piece("Tile")->SetPosition({0, 0});
  }
  EXPECT_EQ(reports.size(), 1u) << "nothing is reported after EndCheck";
}

// A piece named by two blocks, the moved piece's blocks read before the others, a block pointed
// at another piece while checking, and a piece destroyed while checking.
TEST_F(WinTest, APositionRuleJudgesEveryBlockWhicheverPieceMoves) {
  auto& rule = Asset<PositionRule>("slide-rule");
  GameplayObject* tile = Piece("Tile");
  GameplayObject* tile2 = Piece("Tile2");
  auto block = [](GameplayObject* piece, std::vector<Vector2i> at) {
    PositionBlock made;
    made.gameplayObject = piece;
    made.positions = std::move(at);
    return made;
  };
  // The blocks are joined by "and", the positions inside one block by "or". At (5, 0) Tile passes
  // the second block through its second position but fails the third, so the whole rule fails.
  rule.PositionBlocks = {block(tile2, {{100, 0}}), block(tile, {{0, 0}, {5, 0}}),
                         block(tile, {{0, 0}})};
  std::vector<bool> reports;
  rule.CheckWinCompleted.Subscribe(
      [&](WinRule*, const CheckWinArgs& e) { reports.push_back(e.IsWin); });
  rule.StartCheck();
  tile->SetPosition({5, 0});    // passes its first block, not its second
  tile->SetPosition({0, 0});    // both
  tile2->SetPosition({50, 0});  // its own block fails
  tile2->SetPosition({100, 0});
  EXPECT_EQ(reports, (std::vector<bool>{false, true, false, true}));

  reports.clear();
  // No block names Tile2 now, yet each of its two moves still brings a report. Both are false
  // because block 0 now asks for Tile at (100, 0). With Tile2 put back, the moves to (1, 0) and
  // (0, 0) give false and true.
  rule.PositionBlocks[0].gameplayObject = tile;  // Tile stands at (0, 0), not (100, 0)
  tile2->SetPosition({90, 0});
  tile2->SetPosition({100, 0});
  rule.PositionBlocks[0].gameplayObject = tile2;
  tile->SetPosition({1, 0});
  tile->SetPosition({0, 0});
  EXPECT_EQ(reports, (std::vector<bool>{false, false, false, true}));

  reports.clear();
  // Tile's return to (0, 0) satisfies both of its own blocks, so the second false below can come
  // only from the block of the destroyed piece.
  engine::DestroyImmediate(&tile2->node());
  tile->SetPosition({5, 0});
  tile->SetPosition({0, 0});
  EXPECT_EQ(reports, (std::vector<bool>{false, false})) << "a destroyed piece never passes";
  rule.EndCheck();
}

// Pieces also move without an event of their own (an animation clip writes the transform, a
// parent node moves): the next evaluation still reads where each piece stands, and a block's
// positions changed while checking count at once.
TEST_F(WinTest, APositionRuleReadsPiecesThatMovedWithoutAnEvent) {
  auto& rule = Asset<PositionRule>("slide-rule");
  GameplayObject* tile = Piece("Tile");
  GameplayObject* tile2 = Piece("Tile2");
  engine::Transform& written = tile2->node().transform();
  engine::Transform& parent = tile2->node().parent()->transform();
  PositionBlock other;
  other.gameplayObject = tile2;
  other.positions = {{100, 0}};
  PositionBlock own;
  own.gameplayObject = tile;
  own.positions = {{0, 0}};
  rule.PositionBlocks = {other, own};
  std::vector<bool> reports;
  rule.CheckWinCompleted.Subscribe(
      [&](WinRule*, const CheckWinArgs& e) { reports.push_back(e.IsWin); });
  // Each call causes two evaluations. The first is false because Tile is off its own position; the
  // second has Tile in place, so its result shows how the rule sees Tile2 at that moment.
  auto nudgeTile = [&] {
    tile->SetPosition({5, 0});
    tile->SetPosition({0, 0});
  };
  rule.StartCheck();
  nudgeTile();
  written.SetLocalPosition({50.0f, 0.0f, 0.0f});
  nudgeTile();
  // The parent's move leaves Tile2 where it stands in the minigame; the write after it, while
  // Tile2's world is still out of date, is read.
  parent.SetLocalPosition(parent.localPosition() + glm::vec3(7.0f, 3.0f, 0.0f));
  nudgeTile();
  // Tile2 is back at 100 within its parent while the parent is still shifted by (7, 3). The pass
  // that follows shows that the position is judged relative to the minigame, not the world.
  written.SetLocalPosition({100.0f, 0.0f, 0.0f});
  nudgeTile();
  parent.SetLocalPosition(parent.localPosition() - glm::vec3(7.0f, 3.0f, 0.0f));
  nudgeTile();
  // Tile2 stands at (100, 0), which is 10 away from the new position, so the block fails with its
  // delta still unset. A delta of 10 then passes, which makes the limit inclusive.
  rule.PositionBlocks[0].positions[0] = {90, 0};
  nudgeTile();
  rule.PositionBlocks[0].deltaDistance = 10.0f;
  nudgeTile();
  rule.EndCheck();
  using R = std::vector<bool>;
  // Read these in pairs, one per nudge: passes at the start, fails for the two nudges at 50,
  // passes for the two at 100, fails for the listed 90, and passes with the delta.
  EXPECT_EQ(reports, (R{false, true, false, false, false, false, false, true, false, true, false,
                        false, false, true}));
}

// A piece reports angles above -180 and up to 180, and the listed angle is compared as written.
// Turning to 270 reports -90, so a listed -90 wins and a listed 270 can't; 450 reports 90.
TEST_F(WinTest, AnglesAreJudgedInTheRangeThePieceReports) {
  struct Row {
    int angle;  // listed
    int turnTo;
    bool win;
  };
  const Row rows[] = {
      {270, 270, false}, {-90, 270, true}, {-180, 180, false}, {180, -180, true}, {90, 450, true},
  };
  auto& rule = Asset<RotationRule>("dial-rule");
  GameplayObject* needle = Piece("Needle");
  std::vector<bool> reports;
  rule.CheckWinCompleted.Subscribe(
      [&](WinRule*, const CheckWinArgs& e) { reports.push_back(e.IsWin); });
  for (const Row& row : rows) {
    rule.RotationBlocks[0].angles = {row.angle};
    rule.StartCheck();
    reports.clear();
    needle->SetRotation(row.turnTo);
    EXPECT_EQ(reports, std::vector<bool>{row.win}) << row.angle << " " << row.turnTo;
    rule.EndCheck();
    // Going back to 0 makes the next turn a real change. Without it the second row would turn from
    // -90 to 270, which is the same angle, and no report would come.
    needle->SetRotation(0);
  }
}

TEST_F(WinTest, TurningToTheSameAngleWrittenAnotherWayRaisesNoChange) {
  GameplayObject* needle = Piece("Needle");
  // This turn comes before the subscription and is not counted. Both 270 and -450 reduce to the
  // same -90, whereas -180 is reported as 180 and counts as one change.
  needle->SetRotation(-90);
  int changes = 0;
  needle->RotationChanged.Subscribe(
      [&](GameplayObject*, const RotationChangedArgs&) { ++changes; });
  needle->SetRotation(270);
  needle->SetRotation(-450);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(needle->Rotation(), -90);
  needle->SetRotation(-180);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(needle->Rotation(), 180);
}

TEST_F(WinTest, APopupWonClosesExactlyOnce) {
  Run("start-safe");
  EXPECT_EQ(Trace(), (Lines{"first Safe", "start Safe", "Start minigame: [Minigame] Safe"}));
  LocationManager* manager = LocationManager::Instance();
  ASSERT_EQ(manager->LocationsStack().size(), 2u);
  EXPECT_EQ(manager->LocationsStack().back().get(), Game("Safe"));

  // Knob is still visible, so making it inactive meets both conditions of its block. The win takes
  // Safe off the stack and leaves room A current, and it does not run the LeaveMinigame
  // operations.
  Piece("Knob")->SetIsActive(false);
  EXPECT_EQ(TraceOf("Safe"), (Lines{"won Safe"}));
  EXPECT_FALSE(Game("Safe")->IsActive());
  EXPECT_EQ(manager->LocationsStack().size(), 1u);
  EXPECT_EQ(manager->CurrentLocation(), Room("A"));

  // This rebuilds the winning state after the win. A second win would write another line and pop
  // room A as well.
  Piece("Knob")->SetIsActive(true);
  Piece("Knob")->SetIsActive(false);
  EXPECT_EQ(TraceOf("Safe"), Lines{});
  EXPECT_EQ(manager->LocationsStack().size(), 1u);
}

TEST_F(WinTest, APopupWonBelowTheTopOfTheStackStays) {
  // Showing the location is enough for its rule to start checking, as the win below proves, but
  // the stack still holds just room A. Closing must therefore not pop blindly, or the room would
  // go instead of the popup.
  Game("Safe")->ActivateLocation();  // shown without a push
  Trace();
  Piece("Knob")->SetIsActive(false);
  EXPECT_EQ(TraceOf("Safe"), (Lines{"won Safe"}));
  LocationManager* manager = LocationManager::Instance();
  EXPECT_EQ(manager->LocationsStack().size(), 1u) << "nothing was popped";
  EXPECT_EQ(manager->CurrentLocation(), Room("A"));
}

TEST_F(WinTest, ActivatingAPieceWithoutAColliderReportsTheChange) {
  GameplayObject* lid = Piece("Lid");
  ASSERT_FALSE(lid->IsActive());
  std::vector<bool> changes;
  // The list holds one entry per event, so the comparison also rules out a repeated report.
  lid->IsActiveChanged.Subscribe(
      [&](InteractiveObject*, bool active) { changes.push_back(active); });
  lid->SetIsActive(true);
  EXPECT_TRUE(lid->IsActive());
  EXPECT_EQ(changes, std::vector<bool>{true});
}

TEST_F(WinTest, LeavingAnUnsolvedMinigameRunsItsLeaveOperationsOnce) {
  Run("start-dial");
  EXPECT_EQ(Trace(), (Lines{"leave A", "leave B", "enter B", "first Dial", "start Dial",
                            "Start minigame: [Minigame] Dial"}))
      << "the room comes first";
  LocationManager* manager = LocationManager::Instance();
  manager->PushLocation(Room("A"), true, false);
  EXPECT_EQ(TraceOf("Dial"), (Lines{"left Dial"}));
  // Entering room B again does not start Dial by itself, so leaving it the second time has no
  // running minigame to end.
  manager->PushLocation(Room("B"), true, false);
  manager->PushLocation(Room("A"), true, false);
  EXPECT_EQ(TraceOf("Dial"), Lines{});

  // The earlier start is remembered although Dial was left unsolved, so the "again" operations run
  // in place of the "first" ones.
  Run("start-dial");
  EXPECT_EQ(TraceOf("Dial"),
            (Lines{"again Dial", "start Dial", "Start minigame: [Minigame] Dial"}));
}

TEST_F(WinTest, AStartOperationThatStartsTheSameMinigameOnlyShowsIt) {
  MinigameOperation again;
  again.minigameEvent = MinigameEvent::RunMiniGameFirstTime;
  again.minigameAction = &Asset("start-slide");
  // The operation goes to the front so that the nested start happens before "first Slide" is
  // traced. Its line therefore comes first, and the outer action's line last. The nested start
  // runs no operations; otherwise it would invoke itself without end.
  Game("Slide")->mutableOperations().insert(Game("Slide")->mutableOperations().begin(), again);
  Run("start-slide");
  EXPECT_EQ(Trace(), (Lines{"Start minigame: [Minigame] Slide", "first Slide", "start Slide",
                            "Start minigame: [Minigame] Slide"}));
}

TEST_F(WinTest, ABlockWithoutAnObjectOrAMinigameWithoutARuleNeverWins) {
  // The empty block goes in front of Knob's, which gives it the index 0 named in the log. Knob's
  // own block is met further down, so the empty one alone holds back the win.
  Asset<StateRule>("safe-rule")
      .StateBlocks.insert(Asset<StateRule>("safe-rule").StateBlocks.begin(), StateBlock{});
  Run("start-safe");
  EXPECT_TRUE(game_.log().Contains("block 0 has no object"));
  Trace();
  Piece("Knob")->SetIsActive(false);
  EXPECT_EQ(TraceOf("Safe"), Lines{});
  EXPECT_FALSE(Game("Safe")->IsWin());

  // Made in code: the loader refuses a minigame without a rule.
  auto* bare = Node("A")->CreateChild("Bare")->AddComponent<Minigame>();
  bare->StartMinigame();
  game_.Step();
  EXPECT_TRUE(game_.log().Contains("Minigame Bare: no win rule"));
  // A missing rule is logged but does not stop the start; the minigame runs and simply can't be
  // won.
  EXPECT_TRUE(bare->IsStarted());
  bare->DeactivateLocation();
  EXPECT_FALSE(bare->IsWin());
}

TEST_F(WinTest, TheMinigameWideActionsReachEveryPiece) {
  struct Row {
    const char* id;
    const char* trace;
    bool visible;
    bool active;
  };
  // The rows build on each other, so their order matters. Hiding leaves the pieces active, and
  // deactivating leaves them visible because show-all ran before it. The last row starts with both
  // flags true and must clear both.
  const Row rows[] = {
      {"hide-all", "HideAllGameplayObjectsInMinigameAction", false, true},
      {"show-all", "ShowAllGameplayObjectsInMinigameAction", true, true},
      {"deactivate-all", "DeactivateAllGameplayObjectsInMinigameAction", true, false},
      {"show-activate-all", "ShowAndActivateAllGameplayObjectsInMinigameAction", true, true},
      {"hide-deactivate-all", "HideAndDeactivateAllGameplayObjectsInMinigameAction", false, false},
  };
  for (const Row& row : rows) {
    Run(row.id);
    // Slide is not started in this test, so the action's own line is the whole trace.
    EXPECT_EQ(Trace(), Lines{std::string(row.trace) + ": [Minigame] Slide"});
    for (const char* name : {"Tile", "Tile2"}) {
      EXPECT_EQ(Piece(name)->IsVisible(), row.visible) << row.id << " " << name;
      EXPECT_EQ(Piece(name)->IsActive(), row.active) << row.id << " " << name;
    }
  }
}

}  // namespace
}  // namespace keyhole::testing
