// The piece mechanics through real touches (the toolkit's dispatcher, one record per finger):
// grid drag against obstacles, rotate around the centre, and look-at.
#include <gtest/gtest.h>

#include <cmath>

#include "game/minigames/drag_component.h"
#include "game/minigames/turn_components.h"
#include "tests/game/minigames/minigame_fixture.h"

namespace keyhole::testing {
namespace {

// A 100x100 sliding piece on the obstacle layer (other pieces see it).
std::string SlidingPiece(const std::string& name, int x, const std::string& fields = "") {
  // The piece is 100 wide, so its edges lie 50 units from its position. Extra fields are pasted in
  // as they are, and empty text leaves the DragComponent at its defaults.
  return R"({ "id": ")" + name + R"(", "name": ")" + name + R"(", "layer": "Obstacles",
      "transform": { "position": [)" +
         std::to_string(x) + R"(, 0, 0] },
      "components": [ { "type": "Sprite", "fields": { "width": 100, "height": 100 } },
                      { "type": "BoxCollider", "fields": { "size": [100, 100, 1] } },
                      { "type": "GameplayObject", "fields": {} },
                      { "type": "DragComponent", "fields": { )" +
         fields + " } } ] }";
}

// A 100x100 obstacle far away until a test places it.
std::string Wall(const std::string& name) {
  // The node has a collider but no sprite and no GameplayObject, so it blocks pieces purely
  // through its layer and cannot be dragged itself.
  return R"({ "id": ")" + name + R"(", "name": ")" + name + R"(", "layer": "Obstacles",
      "transform": { "position": [5000, 5000, 0] },
      "components": [ { "type": "BoxCollider", "fields": { "size": [100, 100, 1] } } ] })";
}

// Cuts off the opening brace of the level and puts a new one with the layer table in front. The
// level text must therefore start with a brace and hold at least one member after it, or the
// joined text is not valid JSON.
std::string WithObstacleLayer(const std::string& level) {
  return R"({ "layers": { "Obstacles": 8 }, )" + level.substr(1);
}

class MechanicsTest : public MinigameTest {
 protected:
  // The function returns a value, so it cannot use an ASSERT. A node without a screen point fails
  // the expectation, and the origin is returned to let the test run on.
  glm::vec2 ScreenOf(const std::string& name) {
    auto point = toolkit::ScreenPointOf(*Node(name));
    EXPECT_TRUE(point.has_value()) << name;
    return point.value_or(glm::vec2(0.0f));
  }
  // Presses on the node, moves 20 pixels right (the first drag event only fixes the start),
  // then on by `step` in one move, and releases.
  void DragBy(const std::string& name, glm::vec2 step, int touch = 0) {
    // The start point is read once, before the piece moves, so the later offsets do not shift with
    // it. With a step of (40, 0) the finger ends 60 pixels to the right, but only the last 40
    // count as movement.
    glm::vec2 from = ScreenOf(name);
    game_.Press(from, touch);
    // A step follows each input, so the press, both moves and the release arrive in separate
    // frames.
    game_.Step();
    game_.MoveTo(from + glm::vec2(20, 0), touch);
    game_.Step();
    game_.MoveTo(from + glm::vec2(20, 0) + step, touch);
    game_.Step();
    game_.Release(from + glm::vec2(20, 0) + step, touch);
    game_.Step();
  }
  glm::vec3 At(const std::string& name) { return Node(name)->transform().position(); }
};

class GridDragTest : public MechanicsTest {
 protected:
  void SetUp() override {
    // The pieces are obstacles to one another, so they stand 400 apart. That leaves 300 units
    // between their edges, more than any drag here covers, and the wall waits far outside until a
    // test fetches it.
    Load(WithObstacleLayer(LevelText(
        {{"A", R"("_isRoot": true)", "",
          SlidingPiece("Block", 0) + ", " + SlidingPiece("Half", -400, R"("dragCoef": 0.5)") +
              ", " + SlidingPiece("Other", 400) + ", " + Wall("Wall")}})));
    game_.Step();
  }
};

TEST_F(GridDragTest, ThePieceFollowsTheFingerAfterTheFirstDragEvent) {
  glm::vec2 from = ScreenOf("Block");
  game_.Press(from);
  game_.Step();
  game_.MoveTo(from + glm::vec2(20, 0));
  game_.Step();
  EXPECT_EQ(At("Block"), glm::vec3(0.0f)) << "the first drag event does not move";
  // Movement is measured from the first drag event at (20, 0), not from the press, so (60, -30)
  // moves the piece by (40, -30). One pixel equals one unit in this level.
  game_.MoveTo(from + glm::vec2(60, -30));
  game_.Step();
  EXPECT_NEAR(At("Block").x, 40.0f, 1e-3f);
  EXPECT_NEAR(At("Block").y, -30.0f, 1e-3f);
  EXPECT_LE(Node("Block")->GetComponent<DragComponent>()->RaysLastStep(), 18);
  game_.Release(from + glm::vec2(60, -30));
  game_.Step();

  // Half starts at -400, and 40 pixels times 0.5 make 20 units, which gives -380.
  DragBy("Half", {40, 0});
  EXPECT_NEAR(At("Half").x, -380.0f, 1e-3f) << "dragCoef 0.5 halves the step";
}

// The wall stands `gap` units beyond the edge the piece moves toward.
TEST_F(GridDragTest, APieceStopsFlushAgainstAnObstacle) {
  struct Row {
    const char* what;
    glm::vec2 wallDirection;
    float gap;
    glm::vec2 step;
    glm::vec2 moved;
  };
  // The 1.1 in the row names acts as a factor on the step to the right: 2.8 * 1.1 = 3.08 passes
  // the gap of 3, so the piece snaps to the wall, while 2.5 * 1.1 = 2.75 falls short and the piece
  // moves its plain 2.5. Upward the same 2.8 stays 2.8. A wall behind the piece does not hold it
  // back.
  const Row rows[] = {
      {"right, step past the wall", {1, 0}, 3, {5, 0}, {3, 0}},
      {"right, within 1.1 of the step", {1, 0}, 3, {2.8f, 0}, {3, 0}},
      {"right, out of reach", {1, 0}, 3, {2.5f, 0}, {2.5f, 0}},
      {"up, no extra reach", {0, 1}, 3, {0, 2.8f}, {0, 2.8f}},
      {"up, step past the wall", {0, 1}, 3, {0, 8}, {0, 3}},
      {"left, touching", {-1, 0}, 0, {-10, 0}, {0, 0}},
      {"touching on the left, moving right", {-1, 0}, 0, {10, 0}, {10, 0}},
      {"down, step past the wall", {0, -1}, 4, {0, -9}, {0, -4}},
  };
  for (const Row& row : rows) {
    // The rows share one piece, so it goes back to the origin before each row. Otherwise the wall,
    // placed relative to the origin, would stand at the wrong gap.
    Node("Block")->transform().SetPosition(glm::vec3(0.0f));
    // The two half widths add up to 100, so a gap of 3 puts the wall's centre at 103 and its near
    // edge at 53, facing the piece's edge at 50.
    glm::vec2 wall = row.wallDirection * (100.0f + row.gap);
    Node("Wall")->transform().SetPosition({wall.x, wall.y, 0.0f});
    game_.Step();
    DragBy("Block", row.step);
    EXPECT_NEAR(At("Block").x, row.moved.x, 1e-3f) << row.what;
    EXPECT_NEAR(At("Block").y, row.moved.y, 1e-3f) << row.what;
  }
}

TEST_F(GridDragTest, AnObstacleOverlappingThePieceDoesNotPullIt) {
  Node("Wall")->transform().SetPosition({95.0f, 0.0f, 0.0f});  // 5 units inside the right edge
  game_.Step();
  DragBy("Block", {10, 0});
  // The piece neither moves on by 10 nor jumps back by the 5 units of overlap.
  EXPECT_NEAR(At("Block").x, 0.0f, 1e-3f);
}

TEST_F(GridDragTest, APieceDeactivatedMidDragCanBeDraggedAgain) {
  GameplayObject* block = Piece("Block");
  glm::vec2 from = ScreenOf("Block");
  game_.Press(from);
  game_.Step();
  game_.MoveTo(from + glm::vec2(20, 0));
  game_.Step();
  // The finger is still down at this point, so the drag is broken off by the piece and not by a
  // release.
  block->SetIsActive(false);
  game_.MoveTo(from + glm::vec2(50, 0));
  game_.Step();
  EXPECT_EQ(At("Block"), glm::vec3(0.0f)) << "an inactive piece ignores drags";
  game_.Release(from + glm::vec2(50, 0));
  game_.Step();

  block->SetIsActive(true);
  // A whole new gesture has to work after the broken one, moving the piece the full 30 units from
  // where it stopped.
  DragBy("Block", {30, 0});
  EXPECT_NEAR(At("Block").x, 30.0f, 1e-3f);
}

TEST_F(GridDragTest, TwoFingersDragTwoPiecesAtOnce) {
  glm::vec2 a = ScreenOf("Block");
  glm::vec2 b = ScreenOf("Other");
  // The touch numbers keep the fingers apart, and both presses fall into the same frame.
  game_.Press(a, 0);
  game_.Press(b, 1);
  game_.Step();
  game_.MoveTo(a + glm::vec2(0, 20), 0);
  game_.MoveTo(b + glm::vec2(0, -20), 1);
  game_.Step();
  game_.MoveTo(a + glm::vec2(0, 60), 0);
  game_.MoveTo(b + glm::vec2(0, -50), 1);
  game_.Step();
  game_.Release(a + glm::vec2(0, 60), 0);
  game_.Release(b + glm::vec2(0, -50), 1);
  game_.Step();
  // Block goes from 20 to 60, which makes 40, and Other from -20 to -50, which makes -30. The
  // different lengths and directions would show a mix-up between the two touches.
  EXPECT_NEAR(At("Block").y, 40.0f, 1e-3f);
  EXPECT_NEAR(At("Other").y, -30.0f, 1e-3f);
  EXPECT_NEAR(At("Other").x, 400.0f, 1e-3f);
}

// --- Rotate and look-at ---------------------------------------------------------------------

std::string Dial(const std::string& name, int x, float coef) {
  // The dial reaches 150 units from its centre, so a finger circling at radius 100 stays on it.
  return R"({ "id": ")" + name + R"(", "name": ")" + name + R"(", "layer": "UI",
      "transform": { "position": [)" +
         std::to_string(x) + R"(, 0, 0] },
      "components": [ { "type": "Sprite", "fields": { "width": 300, "height": 300 } },
                      { "type": "BoxCollider", "fields": { "size": [300, 300, 1] } },
                      { "type": "GameplayObject", "fields": {} },
                      { "type": "RotateComponent", "fields": { "rotateCoef": )" +
         std::to_string(coef) + " } } ] }";
}

class TurnTest : public MechanicsTest {
 protected:
  void SetUp() override { LoadTurns("Camera"); }
  // The dials and the needle, under a camera node of the given name.
  void LoadTurns(const std::string& cameraName) {
    std::string needle =
        PieceNode("Needle", 300, 0,
                  R"({ "type": "LookAtComponent", "fields": { "rotateTarget": "Target" } })");
    std::string target = R"({ "id": "Target", "name": "Target", "layer": "UI",
        "transform": { "position": [300, 200, 0] } })";
    std::string text = LevelText({{"A", R"("_isRoot": true)", "",
                                   Dial("Dial", -300, 1.0f) + ", " + Dial("Double", 0, 2.0f) +
                                       ", " + needle + ", " + target}});
    const std::string named = R"("name": "Camera")";
    text.replace(text.find(named), named.size(), R"("name": ")" + cameraName + R"(")");
    Load(text);
    game_.Step();
  }

  // Drags a finger around the node's centre at radius 100, from angle `from` to `to` (degrees)
  // in steps of 10 degrees.
  void Circle(const std::string& name, float from, float to) {
    glm::vec2 centre = ScreenOf(name);
    auto at = [&](float degrees) {
      // Dividing by 57.29578, the degrees in one radian, converts the angle for the cosine and
      // sine.
      float r = degrees / 57.29578f;
      return centre + 100.0f * glm::vec2(std::cos(r), std::sin(r));
    };
    game_.Press(at(from));
    game_.Step();
    float step = to > from ? 10.0f : -10.0f;
    // Multiplying by the step makes one condition serve both directions. The small negative bound
    // keeps the end angle itself in the loop: from 0 to 90 the finger visits 0, 10 and so on up to
    // 90.
    for (float a = from; (to - a) * step > -1e-3f; a += step) {
      game_.MoveTo(at(a));
      game_.Step();
    }
    game_.Release(at(to));
    game_.Step();
  }
};

TEST_F(TurnTest, TheDialTurnsWithTheFingerAroundItsCentre) {
  struct Row {
    const char* what;
    const char* dial;
    float from, to;
    int expected;
  };
  // Each row starts from the rotation the previous one left.
  const Row rows[] = {
      {"a quarter turn counter-clockwise", "Dial", 0, 90, 80},
      {"back clockwise", "Dial", 90, 0, 0},
      {"a quarter turn clockwise", "Dial", 0, -90, -80},
      {"across +-180, one step lost", "Dial", 135, 225, -80 + 70},
      {"twice as far with rotateCoef 2", "Double", 0, 90, 160},
  };
  // The first drag event (past the drag threshold) only fixes the start angle, so each path
  // turns 10 degrees less than the finger went.
  for (const Row& row : rows) {
    // From 135 to 225, the move to 145 fixes the start and eight steps of 10 remain. The one from
    // 175 to 185 crosses the seam and is lost, so 70 degrees are added to the -80 left by the row
    // before, giving -10. Reordering the Dial rows would change the expected values.
    Circle(row.dial, row.from, row.to);
    EXPECT_NEAR(Piece(row.dial)->Rotation(), row.expected, 1) << row.what;
  }
}

// A finger within a unit of the centre has no angle to speak of: that step is skipped, so the
// turn goes on from the step before. Without a node named "Camera" the camera that dispatched
// the touch places the finger.
class TurnWithoutNamedCameraTest : public TurnTest {
 protected:
  void SetUp() override { LoadTurns("Eye"); }
};

TEST_F(TurnWithoutNamedCameraTest, AStepOverTheCentreIsSkipped) {
  glm::vec2 centre = ScreenOf("Dial");
  game_.Press(centre + glm::vec2(100, 0));
  game_.Step();
  game_.MoveTo(centre + glm::vec2(100, 20));  // fixes the start angle, about 11 degrees
  game_.Step();
  game_.MoveTo(centre + glm::vec2(0.5f, -0.5f));  // on the centre, at -45 degrees
  game_.Step();
  EXPECT_EQ(Piece("Dial")->Rotation(), 0);
  game_.MoveTo(centre + glm::vec2(0, 100));
  game_.Step();
  game_.Release(centre + glm::vec2(0, 100));
  game_.Step();
  // 90 - 11.3; counting the step over the centre (a sign change) would give about 11.
  EXPECT_NEAR(Piece("Dial")->Rotation(), 78, 1);
}

TEST_F(TurnTest, ANeedlePointsItsUpAtTheTarget) {
  struct Row {
    glm::vec2 target;
    int rotation;
  };
  // Turning counter-clockwise is positive, so a target to the right of the needle needs -90 and
  // one to the left 90. Straight below is reported as 180.
  const Row rows[] = {{{300, 200}, 0}, {{500, 0}, -90}, {{100, 0}, 90}, {{300, -200}, 180}};
  GameplayObject* needle = Piece("Needle");
  for (const Row& row : rows) {
    Node("Target")->transform().SetPosition({row.target.x, row.target.y, 0.0f});
    game_.Step();
    EXPECT_EQ(needle->Rotation(), row.rotation) << row.target.x << "," << row.target.y;
  }
  int changes = 0;
  // The needle now rests at 180, where the same direction could also be written as -180. Five
  // frames without an event show that the look-at does not flip between the two.
  needle->RotationChanged.Subscribe(
      [&](GameplayObject*, const RotationChangedArgs&) { ++changes; });
  game_.Step(5);
  EXPECT_EQ(changes, 0) << "a still scene raises no events";
}

}  // namespace
}  // namespace keyhole::testing
