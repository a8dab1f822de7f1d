// Minigame solvers: a breadth-first search over a minigame's piece configurations to its win
// rule, on a model of its mechanic made from the level as it stands.
//
//   if (auto result = solve::SolveMinigame(minigame)) {
//     result->solvable; result->optimalMoves; result->presolved; result->configurations;
//     result->solution;   // the moves, as a player makes them (drags and taps)
//   }
//
// Kinds, told apart by the rule and the pieces' mechanics:
//   sliding blocks  a PositionRule over pieces with a DragComponent; a move drags a piece one of
//                   four ways until the first obstacle (a collider on the obstacle layer, a wall
//                   or another piece) stops it, as the component's nine rays per edge find it;
//                   a way with nothing to stop the piece is no move
//   needles         a RotationRule over objects with a LookAtComponent aiming at a dragged knob:
//                   each knob is dragged once, straight to where its needle shows the angle
//   tracks          a PositionRule over pieces with a NodeDragComponent: a move takes a piece
//                   to a free neighbouring track node
//   dials           a RotationRule over objects with a RotateComponent: a move turns a dial one
//                   step either way (the largest step that reaches the rule's angles)
//   turning pieces  a RotationRule whose objects taps turn (the rotation actions of a gameplay
//                   object's SimpleClick and AnyClick operations, on itself or on others),
//                   dials among them or not: a move taps such an object or turns a dial
//   ordered presses a SequenceStateRule: its objects tapped in block order
//   sequences       a StateRule over the elements of Sequence components: a move taps the shown
//                   element of a sequence, which steps it on
// A minigame of another kind (or one the models cannot read, such as a rotated board) has no
// solver. The model's solution is played through the real game by the level solver, which
// checks that it wins there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/solve/solver.h"

namespace keyhole {
class Minigame;
}

namespace keyhole::solve {

struct MinigameResult {
  std::string kind;
  bool solvable = false;
  // The configuration it was solved from already satisfies the rule (a finding for the
  // authored start: the rule only judges a change, so the player must disturb it first).
  bool presolved = false;
  int optimalMoves = -1;
  // Configurations reached; complete when the search saw them all.
  size_t configurations = 0;
  bool complete = true;
  std::vector<Move> solution;
  // The gameplay objects the model moves or taps (the level solver offers no other moves on
  // them while the minigame's solution is a move).
  std::vector<engine::Node*> pieces;
};

// Solves a minigame from its pieces' current places. Nothing when no solver knows its kind.
std::optional<MinigameResult> SolveMinigame(Minigame& minigame, size_t maxConfigurations = 1000000);

// The turn of a dial per move: the largest that reaches every angle its rules ask for.
int DialStep(const engine::Node& dial);

// The sliding-block model alone, for benchmarks: pieces and obstacles as integer boxes.
struct SlidingModel {
  struct Box {
    int x = 0, y = 0;    // centre
    int hx = 0, hy = 0;  // half extents
  };
  std::vector<Box> walls;
  std::vector<Box> pieces;        // centres at the start (colliders centred on the piece)
  std::vector<bool> pieceBlocks;  // stops the others
  std::vector<int> rayInset;      // per piece: how far inside its edge its rays start
  struct Goal {
    int piece;
    std::vector<std::pair<int, int>> positions;  // local, whole units
    float delta;
    float offsetX, offsetY;  // local = world + offset
  };
  std::vector<Goal> goals;
  static constexpr int kUnit = 8;  // model units per world unit
};
struct SlidingSearch {
  int optimalMoves = -1;
  size_t configurations = 0;
  bool complete = true;
  bool presolved = false;
  std::vector<std::pair<int, int>> moves;  // piece, direction (0 +x, 1 -x, 2 +y, 3 -y)
};
SlidingSearch SearchSliding(const SlidingModel& model, size_t maxConfigurations);
// The model of a sliding-block minigame, with its pieces' nodes; nothing for another kind.
std::optional<SlidingModel> SlidingModelOf(Minigame& minigame,
                                           std::vector<engine::Node*>* pieces = nullptr);

}  // namespace keyhole::solve
