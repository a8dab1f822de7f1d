// Sequences (the three switching behaviours, through taps on the shown object) and the ordered
// state rule with the addition that restarts a failed try.
#include <gtest/gtest.h>

#include "game/minigames/sequence.h"
#include "tests/game/minigames/minigame_fixture.h"

namespace keyhole::testing {
namespace {

using Steps = std::vector<int>;
using Lines = std::vector<std::string>;

// Four faces stacked on one place, one for each step 0..3.
std::string SequenceNode() {
  std::string faces;
  std::string elements;
  for (int i = 0; i < 4; ++i) {
    std::string name = "Face" + std::to_string(i);
    // The separator goes before each item except the first, which keeps both lists valid JSON.
    // Element i names the face with the same number, so list order and step number agree.
    faces += (i ? ", " : "") + PieceNode(name, 0, 0);
    elements += std::string(i ? ", " : "") + R"({ "sequenceGameplayObject": ")" + name +
                R"(", "sequenceIndex": )" + std::to_string(i) + " }";
  }
  return R"({ "id": "Seq", "name": "Seq", "layer": "UI",
      "components": [ { "type": "Sequence", "fields": { "sequenceElements": [ )" +
         elements + R"( ] } } ], "children": [ )" + faces + " ] }";
}

class SequenceTest : public MinigameTest {
 protected:
  void SetUp() override {
    Load(LevelText({{"A", R"("_isRoot": true)", "", SequenceNode()}}));
    game_.Step();
    sequence = Find<Sequence>("Seq");
  }
  // The steps whose faces are shown and active.
  Steps Shown() {
    Steps shown;
    for (const SequenceElement& element : sequence->sequenceElements) {
      GameplayObject* face = element.SequenceGameplayObject();
      // A face that is visible but inactive, or the reverse, is left out, so a half-finished
      // switch shows up as a missing step.
      if (face->IsVisible() && face->IsActive()) shown.push_back(element.SequenceIndex());
    }
    return shown;
  }
  Sequence* sequence = nullptr;
};

TEST_F(SequenceTest, TapsWalkTheStepsByTheSwitchingBehaviour) {
  struct Row {
    SequenceType type;
    int size;
    int start;  // -1: activeOnStart false
    Steps walk;
  };
  // Ascending and Descending wrap at the ends: with three steps, 2 goes to 0 upwards and 0 goes to
  // 2 downwards. PingPong turns round without repeating the end, so four steps give 3 and then 2.
  // From -1, Ascending enters at 0 and Descending at the last step, but PingPong enters at 1.
  const Row rows[] = {
      {SequenceType::Ascending, 3, 0, {1, 2, 0, 1}},
      {SequenceType::Descending, 3, 0, {2, 1, 0, 2}},
      {SequenceType::PingPong, 4, 0, {1, 2, 3, 2, 1, 0, 1}},
      {SequenceType::Ascending, 4, 2, {3, 0, 1}},
      {SequenceType::Ascending, 3, -1, {0, 1}},
      {SequenceType::Descending, 3, -1, {2, 1}},
      {SequenceType::PingPong, 3, -1, {1, 2, 1}},
  };
  // A full copy is kept because the rows cut the list to different sizes; the third row needs four
  // elements after the second left three.
  const std::vector<SequenceElement> all = sequence->sequenceElements;
  for (const Row& row : rows) {
    std::string what = std::to_string(static_cast<int>(row.type)) +
                       " n=" + std::to_string(row.size) + " start=" + std::to_string(row.start);
    sequence->sequenceElements.assign(all.begin(), all.begin() + row.size);
    sequence->SwitchSeqiuenceBehaviour(row.type);
    sequence->startSequenceIndex = row.start;
    // The list, the behaviour and the start index are already set here, so the reset and the
    // activation work on this row's values and not on the previous row's.
    sequence->Reset();
    sequence->ActivateSequenceIndex(row.start);
    Steps walk;
    for (size_t i = 0; i < row.walk.size(); ++i) {
      Steps shown = Shown();
      if (shown.empty()) {
        sequence->Next();  // nothing is tappable before the first step
      } else {
        TapNode("Face" + std::to_string(shown[0]));
      }
      Steps now = Shown();
      // No step is numbered -9, so a moment with no face or with several faces shown makes the
      // walk differ from the expected one.
      walk.push_back(now.size() == 1 ? now[0] : -9);
    }
    EXPECT_EQ(walk, row.walk) << what;
  }
}

TEST_F(SequenceTest, APingPongOfOneElementStaysAtStepZero) {
  // Leaves Face0 alone in the list, so a ping-pong has no second step to move to.
  sequence->sequenceElements.resize(1);
  sequence->SwitchSeqiuenceBehaviour(SequenceType::PingPong);
  sequence->Next();
  EXPECT_EQ(sequence->CurrentSequenceIndex(), 0);
  EXPECT_TRUE(game_.log().Contains("for sequence you need to set more than one elements"));
}

TEST_F(SequenceTest, AnObjectNamedByTwoElementsAdvancesOncePerTap) {
  // Face0 is named by a second element of its step.
  sequence->sequenceElements.resize(3);
  sequence->sequenceElements.push_back(SequenceElement(Piece("Face0"), 0));
  // The list has gained an element since start-up, so the setup is run again before the sequence
  // is reset. If the tap on Face0 counted once for each of its two elements, the index would move
  // two steps and not stop at 1.
  sequence->SetupSequenceElemtnts();
  sequence->startSequenceIndex = 0;
  sequence->Reset();
  sequence->ActivateSequenceIndex(0);
  TapNode("Face0");
  EXPECT_EQ(sequence->CurrentSequenceIndex(), 1);
}

// --- The ordered state rule -----------------------------------------------------------------

// The panel: buttons A, B, C must be deactivated in that order; Lamp is a fail object.
std::string PanelNode() {
  // The second argument is the id of the rule that LoadPanel writes among the assets; the two must
  // stay the same.
  return MinigameNode("Panel", "order", "",
                      PieceNode("A", -200, 0) + ", " + PieceNode("B", 0, 0) + ", " +
                          PieceNode("C", 200, 0) + ", " + PieceNode("Lamp", 0, 200));
}

class OrderTest : public MinigameTest {
 protected:
  void LoadPanel(int skip, bool addition) {
    std::string rule = R"({ "id": "order", "type": "SequenceStateRule", "fields": {
        "skipFirstFailEvent": )" +
                       std::to_string(skip) +
                       R"(, "FailGameplayObject": [ "Lamp" ], "StateBlocks": [
          { "gameplayObject": "A", "isActive": false },
          { "gameplayObject": "B", "isActive": false },
          { "gameplayObject": "C", "isActive": false } ] } })";
    std::string panel = PanelNode();
    if (addition) {
      // The offset 16 is the length of the searched text, so the addition is inserted right behind
      // the opening bracket. Its trailing comma relies on another component following in the list.
      panel.replace(panel.find(R"("components": [ )") + 16, 0,
                    R"({ "type": "SequenceMinigameAddition", "fields": {} }, )");
    }
    Load(LevelText({{"A0", R"("_isRoot": true)", "", panel}}, "",
                   rule + ", " + MinigameAssets("Panel")));
    game_.Step();
    Game("Panel")->StartMinigame();
    // Called to drop what loading and starting have recorded, so that a test's first Trace()
    // covers its own moves alone.
    Trace();
  }
  // No touch is involved: the piece is deactivated directly, which is the state all three blocks
  // ask for.
  void Press(const std::string& name) { Piece(name)->SetIsActive(false); }
  bool AllActive() {
    return Piece("A")->IsActive() && Piece("B")->IsActive() && Piece("C")->IsActive();
  }
};

TEST_F(OrderTest, TheRightOrderWinsOnTheLastBlock) {
  LoadPanel(0, true);
  Press("A");
  Press("B");
  EXPECT_EQ(Trace(), Lines{});
  Press("C");
  EXPECT_EQ(Trace(), (Lines{"won Panel"}));
}

TEST_F(OrderTest, AWrongFirstMoveResetsThePiecesAndStartsOver) {
  LoadPanel(0, true);
  Press("A");
  // B is the expected object after A, so C is a wrong move, and with a skip count of 0 it fails at
  // once.
  Press("C");
  EXPECT_TRUE(AllActive()) << "the addition reset the pieces";
  EXPECT_EQ(Asset<SequenceStateRule>("order").NextCheckIndex(), 0);
  Press("A");
  Press("B");
  Press("C");
  // The win shows that the rule was ready again after the failed try, and that the failure itself
  // left no line in the trace.
  EXPECT_EQ(Trace(), (Lines{"won Panel"}));
}

TEST_F(OrderTest, OneAbsorbedWrongMoveThenTheNextChangeLoses) {
  LoadPanel(1, false);
  auto& rule = Asset<SequenceStateRule>("order");
  std::vector<bool> reports;
  // Subscribed after LoadPanel has started the game, so the list holds only reports caused by the
  // moves below.
  rule.CheckWinCompleted.Subscribe(
      [&](WinRule*, const CheckWinArgs& e) { reports.push_back(e.IsWin); });
  Press("B");
  EXPECT_EQ(reports, std::vector<bool>{}) << "absorbed";
  // A is the object of the first block, yet this change reports the loss: the absorbed move put
  // the failure off by one change and did not cancel it.
  Press("A");
  EXPECT_EQ(reports, std::vector<bool>{false});
  EXPECT_FALSE(Game("Panel")->IsWin());
}

TEST_F(OrderTest, TheExpectedObjectInAnotherStateLosesAndStartsFromTheFirstBlock) {
  LoadPanel(0, false);
  auto& rule = Asset<SequenceStateRule>("order");
  std::vector<bool> reports;
  rule.CheckWinCompleted.Subscribe(
      [&](WinRule*, const CheckWinArgs& e) { reports.push_back(e.IsWin); });
  Press("A");
  Piece("B")->SetIsVisible(false);  // B changes, still active
  EXPECT_EQ(reports, std::vector<bool>{false});
  // A had moved the index on to B's block; the failure takes it back to 0.
  EXPECT_EQ(rule.NextCheckIndex(), 0);
  Piece("Lamp")->SetIsVisible(false);
  EXPECT_EQ(reports, (std::vector<bool>{false, false})) << "a fail object is a wrong move";
}

}  // namespace
}  // namespace keyhole::testing
