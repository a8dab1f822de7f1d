// Node drag through real touches: which neighbour a drag heads for, the ends of a connection,
// and the glide after release.
#include <gtest/gtest.h>

#include "game/minigames/node_drag.h"
#include "tests/game/minigames/minigame_fixture.h"

namespace keyhole::testing {
namespace {

// Builds a level of three linked track nodes with one piece resting on them, moves the piece with
// touches, and reads the outcome from the piece's mover and the nodes' states. SetUp loads the
// level and runs one frame before it looks up the components the tests use. PressAndDrag leaves
// the finger down and returns its position, so a test can look at the drag first and then release
// at that same point.
std::string TrackText(const std::string& name, int x, int y, const std::string& related) {
  return R"({ "id": ")" + name + R"(", "name": ")" + name + R"(", "layer": "UI",
      "transform": { "position": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(, 0] },
      "components": [ { "type": "Node", "fields": { "RelatedNodes": [ )" +
         related + " ] } } ] }";
}

// Track node TA at the centre, TB 200 to the right, TC 200 above; the piece rests on TA.
class NodeDragTest : public MinigameTest {
 protected:
  void SetUp() override {
    std::string piece = PieceNode("Piece", 0, 0, R"({ "type": "nTransform", "fields": {
            "_state": "Fixed", "CurrentNode": "TA" } },
          { "type": "NodeDragComponent", "fields": {} })");
    // Links are authored from both sides: TA names TB and TC, and both name TA back.
    Load(LevelText(
        {{"A", R"("_isRoot": true)", "",
          TrackText("TA", 0, 0, R"("TB", "TC")") + ", " + TrackText("TB", 200, 0, R"("TA")") +
              ", " + TrackText("TC", 0, 200, R"("TA")") + ", " + piece}}));
    game_.Step();
    mover = Find<nTransform>("Piece");
    drag = Find<NodeDragComponent>("Piece");
  }
  TrackNode* Track(const std::string& name) { return Find<TrackNode>(name); }
  glm::vec2 PieceScreen() { return toolkit::ScreenPointOf(*Node("Piece")).value(); }
  // Presses the piece, a first move of 15 pixels along `first` (only fixes the start), then
  // `step` more; the finger stays down.
  glm::vec2 PressAndDrag(glm::vec2 step, glm::vec2 first = {0, -15}) {
    glm::vec2 at = PieceScreen();
    game_.Press(at);
    game_.Step();
    at += first;
    game_.MoveTo(at);
    game_.Step();
    at += step;
    game_.MoveTo(at);
    game_.Step();
    return at;
  }
  // Frees the nodes before resetting the piece, because a row can leave one locked, either through
  // its own lockedNeighbour or by a piece arriving there.
  void Restart() {
    for (const char* name : {"TA", "TB", "TC"})
      Track(name)->State = NodeState::Free;
    Find<GameplayObject>("Piece")->Reset();
    game_.Step();
  }
  nTransform* mover = nullptr;
  NodeDragComponent* drag = nullptr;
};

TEST_F(NodeDragTest, ADragHeadsForTheFreeNeighbourNearestInDirection) {
  struct Row {
    const char* what;
    glm::vec2 step;
    const char* lockedNeighbour;  // or nullptr
    const char* heading;          // nullptr: stays on TA
  };
  // Together the rows bound the accepted angle: 90 degrees off a link still counts, 135 does not.
  // With TB locked, a drag to the right falls back to TC, which is also 90 degrees away.
  const Row rows[] = {
      {"right", {40, 0}, nullptr, "TB"},
      {"up", {0, 40}, nullptr, "TC"},
      {"straight left: 90 degrees from TC", {-40, 0}, nullptr, "TC"},
      {"down and left: 135 degrees from both", {-30, -30}, nullptr, nullptr},
      {"right, TB locked", {40, 0}, "TB", "TC"},
  };
  for (const Row& row : rows) {
    Restart();
    ASSERT_EQ(mover->State(), nTransformState::Fixed) << row.what;
    // Has to follow Restart, which sets all three nodes to Free.
    if (row.lockedNeighbour) Track(row.lockedNeighbour)->State = NodeState::Lock;
    glm::vec2 at = PressAndDrag(row.step);
    if (row.heading) {
      EXPECT_EQ(mover->State(), nTransformState::Transit) << row.what;
      EXPECT_EQ(mover->TrackNode2(), Track(row.heading)) << row.what;
    } else {
      EXPECT_EQ(mover->State(), nTransformState::Fixed) << row.what;
      EXPECT_EQ(mover->CurrentTrackNode(), Track("TA")) << row.what;
    }
    game_.Release(at);
    game_.Step();
    // A released piece can go on gliding, so the movement is stopped before the next row resets
    // it.
    drag->CancelMovement();
  }
}

TEST_F(NodeDragTest, DraggingPastTheEndFixesThePieceThere) {
  // The link is 200 long, so the last 100 of the drag are cut off and the lock passes from TA to
  // TB.
  game_.Release(PressAndDrag({300, 0}));
  game_.Step();
  EXPECT_EQ(mover->State(), nTransformState::Fixed);
  EXPECT_EQ(mover->CurrentTrackNode(), Track("TB"));
  EXPECT_EQ(Track("TB")->State, NodeState::Lock);
  EXPECT_EQ(Track("TA")->State, NodeState::Free);
  EXPECT_NEAR(Node("Piece")->transform().position().x, 200.0f, 1e-3f);
}

TEST_F(NodeDragTest, AReleasedPieceGlidesOnToTheEndItWasDraggedToward) {
  game_.Release(PressAndDrag({50, 0}));
  game_.Step();
  ASSERT_EQ(mover->State(), nTransformState::Transit);
  game_.StepSeconds(3.0);
  EXPECT_EQ(mover->State(), nTransformState::Fixed);
  EXPECT_EQ(mover->CurrentTrackNode(), Track("TB"));
}

TEST_F(NodeDragTest, WithoutMomentumAReleasedPieceStaysMidWay) {
  drag->dragEffect = DragEffect::None;
  game_.Release(PressAndDrag({50, 0}));
  game_.StepSeconds(1.0);
  EXPECT_EQ(mover->State(), nTransformState::Transit);
  // 50 of the link's 200 is 0.25; the 15 pixels of the first move do not count.
  EXPECT_NEAR(mover->GetRelativePosition(), 0.25f, 1e-3f);
}

// The wheel over a piece left mid-way (no momentum of its own) sends it on: wheel up toward
// TB (+x), down back to TA. The first wheel turns the older scrollWheelFactor into
// scrollMomentum (scale x factor).
TEST_F(NodeDragTest, TheScrollWheelSendsAPieceMidWayOnToAnEnd) {
  drag->dragEffect = DragEffect::None;
  drag->scrollWheelFactor = 100.0f;
  const std::pair<float, const char*> rows[] = {{1.0f, "TB"}, {-1.0f, "TA"}};
  for (const auto& [wheel, end] : rows) {
    Restart();
    game_.Release(PressAndDrag({50, 0}));
    game_.Step();
    ASSERT_NEAR(mover->GetRelativePosition(), 0.25f, 1e-3f) << wheel;
    game_.Wheel(PieceScreen(), wheel);
    game_.StepSeconds(1.0);
    EXPECT_EQ(mover->State(), nTransformState::Fixed) << wheel;
    EXPECT_EQ(mover->CurrentTrackNode(), Track(end)) << wheel;
  }
  EXPECT_EQ(drag->scrollMomentum, glm::vec3(100.0f, 100.0f, 0.0f));
  EXPECT_EQ(drag->scrollWheelFactor, 0.0f);
}

TEST_F(NodeDragTest, AZeroLengthLinkIsRefused) {
  Track("TB")->transform().SetPosition(glm::vec3(0.0f));  // onto TA
  // With TC free the drag could head there, as it lies 90 degrees off, and the zero-length link
  // would not decide the result.
  Track("TC")->State = NodeState::Lock;
  game_.Release(PressAndDrag({40, 0}));
  game_.Step();
  EXPECT_EQ(mover->State(), nTransformState::Fixed);
  EXPECT_EQ(mover->CurrentTrackNode(), Track("TA"));
  EXPECT_TRUE(game_.log().Contains("has no length"));
}

}  // namespace
}  // namespace keyhole::testing
