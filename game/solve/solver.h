// LevelSolver: explores every state a player can reach in a level, through the real engine and
// the real game, to prove the level finishable and free of soft-locks.
//
//   solve::LevelSolver solver(engine, {});
//   engine.scenes().LoadSceneNow("Manor");
//   engine.Step();                                 // the level's first frame, as a script has
//   solve::LevelReport report = solver.Solve();
//   auto lines = solver.Replay(report.solution);   // each move's trace lines, for a script
//
// A breadth-first search over level states (level_state.h). From a state the moves are what a
// player can do there, tried in scene order:
//   - a tap on every tappable object (a node with a collider and a touch handler: gameplay
//     objects, inventory cells, navigation buttons, the mentor's widgets) that the touch
//     dispatcher would hit at its own screen point, so covered and hidden objects are no moves;
//     an item is selected by a tap on its cell and used by the next tap, on an object or item;
//   - the back key, while the back stack has somewhere to go;
//   - a minigame piece's mechanic moves: a sliding piece dragged in each of the four directions
//     until it stops, a dial turned one step each way, a track piece dragged toward each
//     neighbour of its node;
//   - a minigame's solution as one move, when a minigame solver knows it (minigame_solver.h).
// A move is played as a play script plays it (press, a frame, release, a frame; a drag over
// its frames), then frames run until the level rests (nothing changes from one frame to the
// next, nothing waits for the end of a frame, no delayed call is due). The level exit (or the
// goal lines given) ends a path; it never leaves the level while the solver watches.
//
// The report: whether the exit is reachable and the shortest way there; the dead-end states
// (reachable, with no way to the exit left) entered from a state that still had one, each a
// soft-lock with the shortest path into it; content no reachable state uses; the states
// explored. The search is bounded by maxStates; a search that stops there is incomplete.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <map>
#include <optional>
#include <tuple>

#include "engine/object.h"

namespace keyhole::engine {
class Engine;
class LogCapture;
class Node;
}  // namespace keyhole::engine

namespace keyhole {
class Inventory;
class Minigame;
}  // namespace keyhole

namespace keyhole::solve {

class LevelStatePlan;
struct MinigameResult;

// One thing a player does.
struct Move {
  enum class Kind : uint8_t { Tap, Drag, Back, Macro };
  Kind kind = Kind::Tap;
  engine::Ref<engine::Node> node;  // what is tapped or dragged (a macro: its minigame)
  glm::vec2 point{0.0f};           // where, in screen pixels
  glm::vec2 delta{0.0f};           // how far a drag goes
  int steps = 0;                   // the frames a drag takes
  // A macro move: the minigame solver's moves, played one after another.
  std::vector<Move> parts;
  // Worked out from the level when the move is played (the pieces' places then), into point and
  // delta: the node's screen point; a drag that slides the node one way until the finger meets
  // the edge of the screen (0 +x, 1 -x, 2 +y, 3 -y), turns it around its position by `turn`
  // degrees, takes it to the position of `toward`, or to the world point `toWorld`.
  bool resolve = false;
  int slide = -1;
  int turn = 0;
  engine::Ref<engine::Node> toward;
  bool toPoint = false;
  glm::vec3 toWorld{0.0f};
  // Frames the level took to come to rest after the move (filled when it is played).
  int rest = 0;
};

struct SolveOptions {
  size_t maxStates = 1000000;
  // Log texts that together finish the level (each written on the path), instead of the exit.
  std::vector<std::string> goals;
  // Frames a move may take to come to rest.
  int maxRestFrames = 600;
  // Minigames with a solver are one macro move each (else their mechanic moves are explored).
  bool minigameMacros = true;
  size_t maxMinigameConfigurations = 1000000;
  // After each move, also check that the next frame changes nothing (tests: a move counted as
  // restless when it does).
  bool checkRest = false;
};

struct LevelReport {
  bool complete = false;  // every reachable state was explored
  bool solvable = false;
  size_t states = 0;
  size_t moves = 0;   // moves played
  int startRest = 0;  // frames the level took to rest after its first frame
  std::vector<Move> solution;
  size_t solutionState = 0;  // the state it ends in
  // A dead end entered from a state that could still finish: the shortest path into it.
  struct SoftLock {
    std::vector<Move> path;
    size_t ways = 1;  // dead-end entries by the same move
  };
  std::vector<SoftLock> softLocks;
  size_t deadEndStates = 0;
  // Content that no reachable state used.
  std::vector<std::string> neverTappable;
  std::vector<std::string> operationsNeverRun;
  std::vector<std::string> itemsNeverTaken;
  // Moves that did not come to rest within maxRestFrames (or changed the state in the frame after
  // they came to rest, with checkRest).
  size_t restless = 0;
  // Minigames whose solver's solution did not win when played (their pieces' own moves were
  // explored from then on).
  std::vector<std::string> macroFailures;
  bool inexact = false;
};

class LevelSolver {
 public:
  // Made before the level is loaded (its start-up operations count as run); Solve and Replay
  // expect the level loaded and past its first frame.
  LevelSolver(engine::Engine& engine, SolveOptions options);
  ~LevelSolver();
  LevelSolver(const LevelSolver&) = delete;
  LevelSolver& operator=(const LevelSolver&) = delete;

  LevelReport Solve();
  // Plays a path from the start again (after Solve) and returns the trace lines ("ACTION! ...")
  // each move wrote; the moves' rest frames are filled in.
  std::vector<std::vector<std::string>> Replay(std::vector<Move>& path);

  // Plays the path that found a state again from the start, with no state written back on the
  // way, and returns how the level then differs from the state (nothing, when restoring states
  // is faithful).
  std::vector<std::string> VerifyPath(size_t state);
  // Plays one move as the search does (the level comes to rest after it).
  void PlayMove(Move& move) {
    Prepare();
    Play(move);
  }

  // For tests and benchmarks: the plan, and a state's bytes by index.
  LevelStatePlan& plan() { return *plan_; }
  std::string_view Bytes(size_t state) const;
  size_t StateCount() const { return states_.size(); }
  // The states a state leads to, and the moves tried from it.
  const std::vector<uint32_t>& Children(size_t state) const { return children_[state]; }
  size_t MovesTried(size_t state) const { return state < tried_.size() ? tried_[state] : 0; }

 private:
  struct Candidate {
    engine::Ref<engine::Node> node;
    int rotateStep = 0;  // degrees a dial turns per move, 0 when the node is no dial
  };
  struct StateInfo {
    uint32_t parent = UINT32_MAX;
    uint32_t depth = 0;
    bool goal = false;
    Move move;
  };
  struct Operation {
    const void* list;
    const void* action;
    std::string text;
  };

  void Prepare();
  void WakeAll();
  void CollectContent();
  std::vector<Move> Moves();
  void AddMechanicMoves(const Candidate& candidate, glm::vec2 point, std::vector<Move>& out);
  // Plays a move and lets the level rest; the move's rest frames are filled in.
  void Play(Move& move);
  void PlayInput(const Move& move);
  void Resolve(Move& move) const;
  glm::vec2 TurnDrag(const engine::Node& node, glm::vec2 point, glm::vec2 pivot, int turn,
                     int steps) const;
  glm::vec2 CarryDrag(glm::vec2 wanted, int steps) const;
  // The minigames whose solutions are moves in this state, and the pieces they cover.
  void AddMacros(std::vector<Move>& out, std::set<const engine::Node*>& covered);
  void Rest(Move& move);
  bool Busy() const;
  bool Settled() const;
  bool LevelCallsPending() const;
  std::vector<Move> PathTo(uint32_t state) const;

  engine::Engine& engine_;
  SolveOptions options_;
  std::unique_ptr<LevelStatePlan> plan_;
  std::unique_ptr<engine::LogCapture> goalLog_;
  std::vector<Candidate> candidates_;
  std::deque<std::string> states_;
  std::deque<std::string> keys_;  // canonical forms, when the plan has any
  std::vector<StateInfo> info_;
  std::vector<std::vector<uint32_t>> children_;
  std::vector<uint32_t> tried_;
  std::unordered_map<std::string_view, uint32_t> visited_;
  std::string current_;
  std::string rest_[2];
  bool exitReached_ = false;
  uint32_t goalMask_ = 0;
  uint64_t restMark_ = 0;  // the scheduler's last id when the level first rested
  int startRest_ = 0;
  size_t restless_ = 0;
  size_t played_ = 0;
  bool prepared_ = false;
  std::set<const engine::Object*> tapped_;
  std::set<const engine::Object*> taken_;
  std::set<std::pair<const void*, const void*>> ran_;
  std::vector<Operation> operations_;
  std::vector<engine::Ref<Minigame>> minigames_;
  std::vector<engine::Ref<engine::Node>> items_;
  std::vector<engine::Ref<engine::Node>> tracks_;
  engine::Ref<Inventory> inventory_;
  uint64_t addedToken_ = 0;
  // Solutions by minigame and its pieces' places (none: no solver for its kind).
  std::map<std::pair<const Minigame*, std::string>, std::shared_ptr<MinigameResult>> solved_;
  std::set<const Minigame*> failedMacros_;
  size_t macroFailures_ = 0;
};

}  // namespace keyhole::solve
