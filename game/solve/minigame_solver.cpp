/*
 * Works out whether a minigame can be won and by which moves, by reading its nodes and win rule
 * into a row of integers and searching the rows that moves can reach. SolveMinigame picks a solver
 * from the type of the win rule. Sliding blocks, tracks, turns and sequences each lay out their
 * own row and share one breadth-first Search, which returns plain move codes that the same solver
 * decodes into Move objects. Needles and ordered presses need no search, because their moves
 * follow directly from the rule's blocks. A board that does not fit a solver's model gives no
 * result at all, which is different from a result that says it is unsolvable.
 */
#include "game/solve/minigame_solver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#include "engine/node.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "game/logic/actions/object_actions.h"
#include "game/logic/actions/scene_actions.h"
#include "game/logic/operations.h"
#include "game/logic/trace_action.h"
#include "game/minigames/drag_component.h"
#include "game/minigames/minigame.h"
#include "game/minigames/node_drag.h"
#include "game/minigames/sequence.h"
#include "game/minigames/turn_components.h"
#include "game/minigames/win_rule.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/group.h"
#include "game/scene/vector2i.h"

namespace keyhole::solve {

namespace {

constexpr int kObstacleLayer = 8;  // what a sliding piece's rays see (DragComponent::kLayerMask)

// --- A breadth-first search over fixed-width integer configurations -------------------------

class ConfigSearch {
 public:
  // The table size must stay a power of two, because probing masks the hash with size - 1. It
  // starts at 1024 and Grow doubles it, which keeps that true.
  explicit ConfigSearch(size_t width) : width_(width) { table_.assign(1024, 0); }

  size_t size() const { return parent_.size(); }
  // The pointer leads into arena_ and is good only until the next Add, which may move the storage.
  const int32_t* At(uint32_t index) const { return arena_.data() + index * width_; }
  uint32_t Parent(uint32_t index) const { return parent_[index]; }
  int32_t MoveOf(uint32_t index) const { return move_[index]; }

  // Adds a configuration unless seen; returns whether it was new.
  bool Add(const int32_t* config, uint32_t parent, int32_t move) {
    // Growing above half full guarantees that the probe loop below meets an empty slot and ends.
    // With 1024 slots, 512 configurations fit; the next call sees 513 * 2 = 1026 and doubles the
    // table first.
    if ((parent_.size() + 1) * 2 > table_.size()) Grow();
    uint64_t hash = Hash(config);
    size_t mask = table_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      uint32_t slot = table_[i];
      if (slot == 0) {
        // The slot holds the index this configuration is about to get, plus one, so this must run
        // before parent_ grows.
        table_[i] = static_cast<uint32_t>(parent_.size() + 1);
        // `config` must not point into arena_ itself, since a vector cannot insert a range of its
        // own elements. Search passes separate buffers.
        arena_.insert(arena_.end(), config, config + width_);
        parent_.push_back(parent);
        move_.push_back(move);
        return true;
      }
      // The full configurations are compared, so two different ones with the same hash cost an
      // extra probe and are never merged.
      if (std::memcmp(At(slot - 1), config, width_ * sizeof(int32_t)) == 0) return false;
    }
  }

 private:
  // Mixes one integer at a time, so the order of the values counts. The shift folds high bits down
  // into the low ones, which are the bits the table mask keeps.
  uint64_t Hash(const int32_t* config) const {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < width_; ++i) {
      h ^= static_cast<uint32_t>(config[i]);
      h *= 0xBF58476D1CE4E5B9ull;
      h ^= h >> 29;
    }
    return h;
  }
  void Grow() {
    std::vector<uint32_t> old;
    old.swap(table_);
    table_.assign(old.size() * 2, 0);
    size_t mask = table_.size() - 1;
    // Entries are known to be distinct, so they only need a free slot and no comparison. The
    // configurations stay where they are in arena_, so indices held by the search remain valid.
    for (uint32_t slot : old) {
      if (slot == 0) continue;
      size_t i = Hash(At(slot - 1)) & mask;
      while (table_[i] != 0)
        i = (i + 1) & mask;
      table_[i] = slot;
    }
  }

  size_t width_;
  // Configurations lie back to back, number i starting at i * width_. parent_ and move_ run
  // parallel to them, one entry per configuration, and all three grow together in Add.
  std::vector<int32_t> arena_;
  std::vector<uint32_t> parent_;
  std::vector<int32_t> move_;
  std::vector<uint32_t> table_;  // index + 1, 0 for empty
};

// optimalMoves stays -1 until a win is found. `configurations` counts the distinct ones seen,
// start included. `complete` turns false only when the limit stopped the search, so it also stays
// true when a win ended it early. The numbers in `moves` have meaning only to the solver that
// emitted them.
struct SearchResult {
  int optimalMoves = -1;
  size_t configurations = 0;
  bool complete = true;
  bool presolved = false;
  std::vector<int32_t> moves;
};

// A solver's result from its search, the solution's moves still to be filled in.
MinigameResult ResultOf(std::string kind, const SearchResult& found) {
  MinigameResult result;
  result.kind = std::move(kind);
  result.solvable = found.optimalMoves >= 0;
  result.presolved = found.presolved;
  result.optimalMoves = found.optimalMoves;
  result.configurations = found.configurations;
  result.complete = found.complete;
  return result;
}

// `expand(config, next, emit)` calls emit(move) with `next` filled for each successor;
// `wins(config)` judges the rule.
template <class Expand, class Wins>
SearchResult Search(const std::vector<int32_t>& start, Expand&& expand, Wins&& wins,
                    size_t maxConfigurations) {
  SearchResult result;
  const size_t width = start.size();
  ConfigSearch seen(width);
  // The start is index 0, and its parent UINT32_MAX is the mark at which the walk back from a win
  // stops.
  seen.Add(start.data(), UINT32_MAX, -1);
  // The start is judged only for `presolved`. A win must be a newly added configuration, so a
  // solution found here has at least one move.
  result.presolved = wins(start.data());
  std::vector<int32_t> next(width);
  std::vector<int32_t> current(width);
  uint32_t found = UINT32_MAX;
  // Indices are handed out in order of discovery, so walking them upwards makes `seen` its own
  // queue. Configurations come out by number of moves from the start, hence the first win found
  // uses the fewest.
  for (uint32_t at = 0; at < seen.size() && found == UINT32_MAX; ++at) {
    // The limit is tested between expansions, so the count can end above it by the successors of
    // one configuration: with a limit of 1000, 999 seen and 6 new ones make 1005. A win among
    // those 6 still counts.
    if (seen.size() >= maxConfigurations) {
      result.complete = false;
      break;
    }
    // Copied out because the Add calls made during expansion may reallocate the arena under a
    // pointer from At.
    std::memcpy(current.data(), seen.At(at), width * sizeof(int32_t));
    // Once a win is recorded, later emits of the same expansion are ignored, so `found` keeps the
    // first win and nothing is added behind it. Configurations seen before are dropped here
    // without being judged again.
    expand(current.data(), next.data(), [&](int32_t move) {
      if (found != UINT32_MAX || !seen.Add(next.data(), at, move)) return;
      if (wins(next.data())) found = static_cast<uint32_t>(seen.size() - 1);
    });
  }
  result.configurations = seen.size();
  if (found == UINT32_MAX) return result;
  // Follows parents from the win back to the start, which collects the moves last to first; the
  // start's own -1 is not taken. The reversal then puts them in playing order.
  for (uint32_t s = found; seen.Parent(s) != UINT32_MAX; s = seen.Parent(s))
    result.moves.push_back(seen.MoveOf(s));
  std::reverse(result.moves.begin(), result.moves.end());
  result.optimalMoves = static_cast<int>(result.moves.size());
  return result;
}

// --- Reading the level ----------------------------------------------------------------------

// Active within the minigame (the minigame itself may be closed: a popup not open yet).
bool ActiveBelow(const engine::Node& node, const engine::Node& top) {
  // The walk stops before `top`, so the minigame's own active flag is not consulted.
  for (const engine::Node* n = &node; n && n != &top; n = n->parent()) {
    if (!n->activeSelf()) return false;
  }
  return true;
}

// Only boards that stand upright and unscaled in the world can be read as models.
bool Upright(const engine::Node& node) {
  glm::vec3 angles = node.transform().eulerAngles();
  glm::vec3 scale = node.transform().worldScale();
  // Angles are accepted within a hundredth of a degree of zero or of a whole turn just passed,
  // while the x and y scales must be exactly 1. Box sizes are later used as world sizes without
  // conversion, which relies on this.
  auto whole = [](float a) { return std::fmod(std::abs(a), 360.0f) < 0.01f; };
  return whole(angles.x) && whole(angles.y) && whole(angles.z) && scale.x == 1.0f &&
         scale.y == 1.0f;
}

// Rounds to the nearest model unit, so small float noise in a position does not turn one place
// into two configurations.
int Units(float world) {
  return static_cast<int>(std::lround(world * SlidingModel::kUnit));
}

// The order of this list numbers the pieces, tracks and sequences in the solvers. The const is
// cast away because a Move and the pieces of a result hold mutable nodes.
std::vector<engine::Node*> MinigameNodes(const engine::Node& top) {
  std::vector<engine::Node*> out;
  top.VisitDepthFirst(true, [&](const engine::Node& n) {
    out.push_back(const_cast<engine::Node*>(&n));
    return true;
  });
  return out;
}

// The whole-degree rotation of an object as GameplayObject::Rotation reads it.
int RotationOf(const engine::Node& node) {
  // The fraction is cut off, not rounded, and angles above 180 become negative: 270.9 gives 270
  // and then -90, while 180 stays 180.
  int degrees = static_cast<int>(std::trunc(node.transform().localEulerAngles().z));
  return degrees > 180 ? degrees - 360 : degrees;
}

// Brings any angle into the range above -180 up to 180, so an orientation has exactly one value
// and the search recognises it when it returns. The remainder keeps its sign in C++, hence the two
// corrections: 270 becomes -90, -270 becomes 90 and -180 becomes 180.
int Normalized(int rotation) {
  rotation %= 360;
  if (rotation > 180) rotation -= 360;
  if (rotation <= -180) rotation += 360;
  return rotation;
}

// One matching angle is enough, and an empty list passes nothing. A delta of 0 asks for equality;
// otherwise the plain difference of the two numbers is compared, with the limit itself included.
bool PassesAngles(int at, const std::vector<int>& angles, float delta) {
  return std::any_of(angles.begin(), angles.end(), [&](int a) {
    if (delta == 0.0f) return at == a;
    return static_cast<float>(std::abs(at - a)) <= delta;
  });
}

bool PassesPositions(Vector2i at, const std::vector<Vector2i>& positions, float delta) {
  return std::any_of(positions.begin(), positions.end(), [&](Vector2i p) {
    if (delta == 0.0f) return at == p;
    return (at - p).Magnitude() <= delta;
  });
}

// The node's local position minus its world position is the shift of its parent. Added to another
// world position, it gives the local position the node would have there, as long as the parent is
// only moved and neither turned nor scaled. The rule's positions are compared in that local form.
Vector2i LocalAt(const engine::Node& node, glm::vec3 world) {
  glm::vec3 offset = node.transform().localPosition() - node.transform().position();
  return Vector2i::FromVector3(world + offset);
}

Move Tap(engine::Node& node) {
  Move move;
  move.node = &node;
  move.resolve = true;
  return move;
}

// --- Sliding blocks -------------------------------------------------------------------------

// The nine ray origins across an edge of half length h (DragComponent: 0.98 of the edge).
std::array<int, 9> RayOffsets(int h) {
  // Offsets run evenly from -0.98h to 0.98h with the middle ray at 0. For h = 100 the ends are -98
  // and 98, and ray 2 is at 0.98 * (50 - 100) = -49.
  std::array<int, 9> out{};
  for (int k = 0; k <= 8; ++k) {
    double size = 2.0 * h;
    out[static_cast<size_t>(k)] =
        static_cast<int>(std::lround(0.98 * (size / 8.0 * k - size * 0.5)));
  }
  return out;
}

// Here the pieces' x and y are offsets of the collider from its node, since the moving positions
// live in the configuration. raysX and raysY are indexed like model.pieces and computed once, as
// half sizes do not change during a search.
struct SlidingPieces {
  SlidingModel model;
  std::vector<engine::Node*> nodes;
  std::vector<std::array<int, 9>> raysX, raysY;  // across a horizontal / vertical edge
};

// How far piece p slides in direction d from config (model units), or -1 when nothing stops it.
int Slide(const SlidingPieces& s, const int32_t* config, int p, int d) {
  const SlidingModel& m = s.model;
  const SlidingModel::Box& piece = m.pieces[static_cast<size_t>(p)];
  // Directions are coded 0 for +x, 1 for -x, 2 for +y and 3 for -y: below 2 means the x axis, and
  // an even number means the positive way.
  const int axis = d < 2 ? 0 : 1;
  const int sign = (d % 2 == 0) ? 1 : -1;
  const int cx = config[2 * p] + piece.x;  // piece.x: the collider's offset from the node
  const int cy = config[2 * p + 1] + piece.y;
  const int center = axis == 0 ? cx : cy;
  const int across = axis == 0 ? cy : cx;
  const int half = axis == 0 ? piece.hx : piece.hy;
  // The face that moves first. From here on everything is expressed along the axis of travel and
  // across it, so one piece of code serves all four directions.
  const int lead = center + sign * half;
  const int inset = m.rayInset[static_cast<size_t>(p)];
  // Moving along x the rays spread across the vertical edge, and the other way round.
  const std::array<int, 9>& rays =
      axis == 0 ? s.raysY[static_cast<size_t>(p)] : s.raysX[static_cast<size_t>(p)];
  int best = -1;
  // Tests one obstacle, given by centre and half sizes, and keeps its distance in `best` if it is
  // the nearest so far.
  auto test = [&](int ox, int oy, int ohx, int ohy) {
    int oa = axis == 0 ? ox : oy, ob = axis == 0 ? oy : ox;
    int oha = axis == 0 ? ohx : ohy, ohb = axis == 0 ? ohy : ohx;
    int lo = ob - ohb, hi = ob + ohb;
    bool crossed = false;
    // An obstacle counts only if one of the nine rays meets it, touching included. With the piece
    // at 0 and a half edge of 100 the outermost ray runs at 98, so a wall that starts at 100 does
    // not stop it, and a piece can slide along a wall it lies flush against.
    for (int r : rays) {
      int u = across + r;
      if (u >= lo && u <= hi) {
        crossed = true;
        break;
      }
    }
    if (!crossed) return;
    // The obstacle's side that faces the piece. Moving right with the leading face at 50, a wall
    // centred at 200 with half size 40 has its face at 160 and the gap is 110. Moving left, the
    // sign mirrors both terms, so the gap is again positive ahead of the piece.
    int face = oa - sign * oha;
    int gap = sign * (face - lead);
    if (gap + inset < 0) return;  // behind the rays' start
    // An overlap no deeper than the inset counts as contact. It must become 0, because a negative
    // value in `best` means that nothing was hit yet and the next obstacle would overwrite it.
    gap = std::max(gap, 0);
    if (best < 0 || gap < best) best = gap;
  };
  for (const SlidingModel::Box& wall : m.walls)
    test(wall.x, wall.y, wall.hx, wall.hy);
  // Other pieces are tested where this configuration puts them, not where the scene has them. A
  // piece whose pieceBlocks entry is false stops nobody, though it is itself stopped.
  for (size_t q = 0; q < m.pieces.size(); ++q) {
    if (static_cast<int>(q) == p || !m.pieceBlocks[q]) continue;
    const SlidingModel::Box& other = m.pieces[q];
    test(config[2 * q] + other.x, config[2 * q + 1] + other.y, other.hx, other.hy);
  }
  return best;
}

// All goals must hold at once, so a model without goals is won in any configuration.
bool SlidingWins(const SlidingModel& m, const int32_t* config) {
  for (const SlidingModel::Goal& goal : m.goals) {
    if (goal.piece < 0) return false;
    auto p = static_cast<size_t>(goal.piece);
    // Turns model units back into world units and adds the goal's offset, which gives the local
    // coordinates that the goal's positions use.
    float x = static_cast<float>(config[2 * p]) / SlidingModel::kUnit + goal.offsetX;
    float y = static_cast<float>(config[2 * p + 1]) / SlidingModel::kUnit + goal.offsetY;
    Vector2i at = Vector2i::FromVector3({x, y, 0.0f});
    bool passes = std::any_of(goal.positions.begin(), goal.positions.end(), [&](auto pos) {
      Vector2i target{pos.first, pos.second};
      if (goal.delta == 0.0f) return at == target;
      return (at - target).Magnitude() <= goal.delta;
    });
    if (!passes) return false;
  }
  return true;
}

}  // namespace

SlidingSearch SearchSliding(const SlidingModel& model, size_t maxConfigurations) {
  SlidingPieces s;
  s.model = model;
  for (const SlidingModel::Box& piece : model.pieces) {
    s.raysX.push_back(RayOffsets(piece.hx));
    s.raysY.push_back(RayOffsets(piece.hy));
  }
  // Start positions are kept in the model's pieces as node positions in `start`; the boxes' own
  // x, y are the collider offsets.
  std::vector<int32_t> start;
  // Piece p takes two places in the configuration, x at 2p and y at 2p + 1.
  for (const SlidingModel::Box& piece : model.pieces) {
    start.push_back(piece.x);
    start.push_back(piece.y);
  }
  // Slide adds the box's x and y to the configured position, so leaving the start in them would
  // count it twice. Zero is the right offset because the pieces of SlidingModelOf have centred
  // colliders. The caller's model is untouched, as `s` holds a copy.
  for (SlidingModel::Box& piece : s.model.pieces) {
    piece.x = 0;
    piece.y = 0;
  }
  const int count = static_cast<int>(model.pieces.size());
  SearchResult found = Search(
      start,
      [&](const int32_t* config, int32_t* next, auto&& emit) {
        for (int p = 0; p < count; ++p) {
          for (int d = 0; d < 4; ++d) {
            int free = Slide(s, config, p, d);
            // Both 0 (already in contact) and -1 (nothing on that side to stop the piece) mean
            // there is no move this way.
            if (free <= 0) continue;
            // `next` still holds the previous successor, so it is reset from `config` for each
            // move before one coordinate is changed.
            std::memcpy(next, config, static_cast<size_t>(2 * count) * sizeof(int32_t));
            next[2 * p + (d < 2 ? 0 : 1)] += (d % 2 == 0 ? 1 : -1) * free;
            // A move is one full slide up to the obstacle, coded as piece and direction: piece 2
            // going -y is 2 * 4 + 3 = 11. The loop at the end splits it again, 11 / 4 = 2 and 11 %
            // 4 = 3.
            emit(p * 4 + d);
          }
        }
      },
      [&](const int32_t* config) { return SlidingWins(s.model, config); }, maxConfigurations);
  SlidingSearch out;
  out.optimalMoves = found.optimalMoves;
  out.configurations = found.configurations;
  out.complete = found.complete;
  out.presolved = found.presolved;
  for (int32_t move : found.moves)
    out.moves.emplace_back(move / 4, move % 4);
  return out;
}

// Reads the board, or gives nothing when the rule is not about positions or a part does not fit
// the model. On success `pieces`, if given, receives the nodes in the order of model.pieces; on
// failure it is left unchanged.
std::optional<SlidingModel> SlidingModelOf(Minigame& minigame, std::vector<engine::Node*>* pieces) {
  auto* rule = dynamic_cast<PositionRule*>(minigame.WinRule());
  if (!rule) return std::nullopt;
  // In a live scene the enabled flags of a piece's collider and drag component count. Otherwise
  // they are disregarded and having the components is enough.
  const bool live = minigame.node().scene() && minigame.node().scene()->live();
  SlidingModel model;
  std::vector<engine::Node*> nodes;
  for (engine::Node* node : MinigameNodes(minigame.node())) {
    // Inactive nodes are passed over before the upright test, so a hidden, rotated node does not
    // rule out the board, while any active one does, even without a collider.
    if (!ActiveBelow(*node, minigame.node())) continue;
    auto* collider = node->GetComponent<engine::BoxCollider>();
    if (!Upright(*node)) return std::nullopt;
    bool piece = node->GetComponent<DragComponent>() && node->GetComponent<GameplayObject>() &&
                 collider &&
                 (!live || (collider->enabled() && node->GetComponent<DragComponent>()->enabled()));
    if (piece) {
      glm::vec3 at = node->transform().position();
      SlidingModel::Box box;
      box.x = Units(at.x);  // the start, taken out again by SearchSliding
      box.y = Units(at.y);
      box.hx = Units(collider->size().x * 0.5f);
      box.hy = Units(collider->size().y * 0.5f);
      model.pieces.push_back(box);
      model.pieceBlocks.push_back(node->layer() == kObstacleLayer);
      // Slide lets an obstacle's face lie up to this far behind the piece's leading face and still
      // stop it, here 10 world units for every piece.
      model.rayInset.push_back(Units(10.0f));
      nodes.push_back(node);
      if (collider->center() != glm::vec3(0.0f)) return std::nullopt;  // pieces centred
    } else if (collider && collider->enabled() && node->layer() == kObstacleLayer) {
      // Unlike a piece, a wall may have its collider off centre, so the centre is carried into
      // world space. The size needs no conversion because the node is unscaled.
      glm::vec3 c = node->transform().TransformPoint(collider->center());
      model.walls.push_back({Units(c.x), Units(c.y), Units(collider->size().x * 0.5f),
                             Units(collider->size().y * 0.5f)});
    }
  }
  if (nodes.empty()) return std::nullopt;
  for (const PositionBlock& block : rule->PositionBlocks) {
    SlidingModel::Goal goal;
    const GameplayObject* object = block.gameplayObject.get();
    auto it = object ? std::find(nodes.begin(), nodes.end(), &object->node()) : nodes.end();
    goal.piece = it == nodes.end() ? -1 : static_cast<int>(it - nodes.begin());
    if (goal.piece < 0) return std::nullopt;  // a block over something that does not slide
    for (Vector2i p : block.positions)
      goal.positions.emplace_back(p.x, p.y);
    goal.delta = block.deltaDistance;
    // The parent's shift, taken at the start. It stays valid during the search, because a slide
    // changes the piece's local and world position by the same amount.
    glm::vec3 offset =
        object->node().transform().localPosition() - object->node().transform().position();
    goal.offsetX = offset.x;
    goal.offsetY = offset.y;
    model.goals.push_back(goal);
  }
  if (pieces) *pieces = nodes;
  return model;
}

namespace {

std::optional<MinigameResult> SolveSliding(Minigame& minigame, size_t maxConfigurations) {
  std::vector<engine::Node*> nodes;
  std::optional<SlidingModel> model = SlidingModelOf(minigame, &nodes);
  if (!model) return std::nullopt;
  SlidingSearch search = SearchSliding(*model, maxConfigurations);
  MinigameResult result;
  result.kind = "sliding blocks";
  result.solvable = search.optimalMoves >= 0;
  result.presolved = search.presolved;
  result.optimalMoves = search.optimalMoves;
  result.configurations = search.configurations;
  result.complete = search.complete;
  result.pieces = nodes;
  // The piece number indexes `nodes` directly, because SlidingModelOf filled both lists in one
  // pass. result.pieces lists all sliding pieces, including those the solution leaves alone.
  for (auto [piece, direction] : search.moves) {
    Move move;
    move.kind = Move::Kind::Drag;
    move.node = nodes[static_cast<size_t>(piece)];
    move.slide = direction;
    move.resolve = true;
    result.solution.push_back(move);
  }
  return result;
}

// --- Needles --------------------------------------------------------------------------------

std::optional<MinigameResult> SolveNeedles(Minigame& minigame, const RotationRule& rule) {
  // Needles are handled one by one, each with the knob it looks at, so there is nothing to search:
  // every needle outside its angles costs one drag of its knob. A block that lacks such a needle,
  // a draggable knob or any angle gives no result.
  MinigameResult result;
  result.kind = "needles";
  result.configurations = 1;
  bool all = true;
  bool presolved = true;
  for (const RotationBlock& block : rule.RotationBlocks) {
    GameplayObject* needle = block.gameplayObject.get();
    auto* aim = needle ? needle->node().GetComponent<LookAtComponent>() : nullptr;
    engine::Node* knob = aim ? aim->rotateTarget.get() : nullptr;
    if (!knob || !knob->GetComponent<DragComponent>() || block.angles.empty()) return std::nullopt;
    glm::vec3 pivot = needle->node().transform().position();
    glm::vec3 at = knob->transform().position();
    // The needle's angle comes from the direction of pivot to knob, less 90 degrees, so a knob
    // straight above the pivot reads as 0. With the knob exactly on the pivot there is no
    // direction, and the needle's own rotation is read instead.
    glm::vec2 arm(at - pivot);
    int now = arm == glm::vec2(0.0f)
                  ? RotationOf(needle->node())
                  : Normalized(static_cast<int>(std::trunc(AngleOf(arm) - 90.0f)));
    // A needle that already passes adds neither a move nor a piece. If all of them pass, the
    // result is presolved with an empty solution and 0 moves.
    if (PassesAngles(now, block.angles, block.delta)) continue;
    presolved = false;
    // The knob keeps its distance from the pivot, but at least 40 units, so a knob lying on the
    // pivot is dragged to a point that has a direction. The first listed angle is the one aimed
    // at.
    float radius = std::max(glm::length(arm), 40.0f);
    // Aim half a degree past the angle, so truncation to whole degrees lands on it.
    float angle = glm::radians(static_cast<float>(block.angles.front()) + 90.5f);
    glm::vec3 target = pivot + glm::vec3(std::cos(angle), std::sin(angle), 0.0f) * radius;
    Move move;
    move.kind = Move::Kind::Drag;
    move.node = knob;
    move.toPoint = true;
    move.toWorld = target;
    move.resolve = true;
    result.solution.push_back(move);
    result.pieces.push_back(knob);
  }
  (void)minigame;
  result.solvable = all;
  result.presolved = presolved;
  result.optimalMoves = static_cast<int>(result.solution.size());
  return result;
}

// --- Tracks ---------------------------------------------------------------------------------

std::optional<MinigameResult> SolveTracks(Minigame& minigame, const PositionRule& rule,
                                          size_t maxConfigurations) {
  // A configuration here holds one integer per piece, the index in `tracks` of the node it stands
  // on.
  std::vector<TrackNode*> tracks;
  std::vector<engine::Node*> pieces;
  std::vector<int32_t> start;
  // All tracks are collected before any piece is looked at, because a piece may come earlier in
  // the tree than the track it stands on.
  for (engine::Node* node : MinigameNodes(minigame.node())) {
    if (auto* track = node->GetComponent<TrackNode>()) tracks.push_back(track);
  }
  auto indexOf = [&](const TrackNode* t) {
    auto it = std::find(tracks.begin(), tracks.end(), t);
    return it == tracks.end() ? -1 : static_cast<int>(it - tracks.begin());
  };
  for (engine::Node* node : MinigameNodes(minigame.node())) {
    auto* mover = node->GetComponent<nTransform>();
    if (!mover || !node->GetComponent<NodeDragComponent>() || !ActiveBelow(*node, minigame.node()))
      continue;
    int at = indexOf(mover->CurrentTrackNode());
    // A piece on no track of this minigame cannot be written as an index, so the whole board is
    // given up and not solved without that piece.
    if (at < 0) return std::nullopt;
    pieces.push_back(node);
    start.push_back(at);
  }
  if (pieces.empty() || tracks.empty()) return std::nullopt;
  std::vector<std::vector<int>> links(tracks.size());
  for (size_t i = 0; i < tracks.size(); ++i) {
    // Links go one way, from a track to those it lists; the way back exists only if the other
    // track lists it too. Links to tracks outside the minigame are dropped.
    for (const auto& related : tracks[i]->RelatedNodes) {
      int j = indexOf(related.get());
      if (j >= 0) links[i].push_back(j);
    }
  }
  struct Goal {
    int piece;
    const PositionBlock* block;
  };
  std::vector<Goal> goals;
  for (const PositionBlock& block : rule.PositionBlocks) {
    const GameplayObject* object = block.gameplayObject.get();
    auto it = object ? std::find(pieces.begin(), pieces.end(), &object->node()) : pieces.end();
    // A block that judges something other than a collected piece cannot be checked from the
    // configuration.
    if (it == pieces.end()) return std::nullopt;
    goals.push_back({static_cast<int>(it - pieces.begin()), &block});
  }
  const int count = static_cast<int>(pieces.size());
  SearchResult found = Search(
      start,
      [&](const int32_t* config, int32_t* next, auto&& emit) {
        for (int p = 0; p < count; ++p) {
          for (int to : links[static_cast<size_t>(config[p])]) {
            bool taken = false;
            // A track holds one piece at a time. The moving piece is included in the test, so a
            // track that links to itself yields no move.
            for (int q = 0; q < count; ++q)
              taken = taken || config[q] == to;
            if (taken) continue;
            std::memcpy(next, config, static_cast<size_t>(count) * sizeof(int32_t));
            next[p] = to;
            // Piece and destination share one number. With 10 tracks, piece 2 going to track 7 is
            // 27, later split by 27 / 10 = 2 and 27 % 10 = 7.
            emit(p * static_cast<int>(tracks.size()) + to);
          }
        }
      },
      [&](const int32_t* config) {
        for (const Goal& goal : goals) {
          const engine::Node& piece = *pieces[static_cast<size_t>(goal.piece)];
          // The scene is not changed during the search, so the piece is judged as if it stood at
          // the track's world position, converted to its local coordinates.
          glm::vec3 world = tracks[static_cast<size_t>(config[goal.piece])]->WorldPosition();
          if (!PassesPositions(LocalAt(piece, world), goal.block->positions,
                               goal.block->deltaDistance))
            return false;
        }
        return true;
      },
      maxConfigurations);
  MinigameResult result = ResultOf("tracks", found);
  result.pieces = pieces;
  for (int32_t code : found.moves) {
    Move move;
    move.kind = Move::Kind::Drag;
    move.node = pieces[static_cast<size_t>(code / static_cast<int>(tracks.size()))];
    // One move covers one link, so a longer way across the board appears as several drags.
    move.toward = &tracks[static_cast<size_t>(code % static_cast<int>(tracks.size()))]->node();
    move.resolve = true;
    result.solution.push_back(move);
  }
  return result;
}

// --- Dials and pieces turned by taps ---------------------------------------------------------

// What a tap on a gameplay object turns, read from its tap operations (those a tap with nothing
// held runs every time: SimpleClick and AnyClick): each rotation action's targets, by a quarter
// turn or to an angle. Nothing when a tap's turns cannot be told from the list alone: a rotation
// action that runs only on the first tap or on later ones, or only once.
struct Turn {
  engine::Node* target;
  int degrees;
  bool to;  // to `degrees`, else by them
};

// An empty list means that a tap turns nothing, while no value means that the effect cannot be
// known. SolveTurns skips the object in the first case and gives up the board in the second.
std::optional<std::vector<Turn>> TapTurns(GameplayObject& object) {
  std::vector<Turn> turns;
  for (const GameplayOperation& op : object.mutableOperations()) {
    GameplayAction* action = op.GameAction();
    auto* by = dynamic_cast<ChangeGameplayObjectRotationByAction*>(action);
    auto* to = dynamic_cast<ChangeGameplayObjectRotationToAction*>(action);
    if (!by && !to) continue;
    GameplayEvent event = op.GameEvent();
    // Clicks with a held object are left out before the test for one-time operations, so a turn
    // that happens once through such a click does not rule out the board.
    if (event == GameplayEvent::ClickWithGameplayObject ||
        event == GameplayEvent::ClickWithInventoryObject)
      continue;
    if (event == GameplayEvent::FirstClick || event == GameplayEvent::NotFirstClick ||
        op.IsOnlyOnce())
      return std::nullopt;
    const bool group = by ? by->IsGroupAction : to->IsGroupAction;
    const int degrees = by ? by->RotationDegrees : to->RotationDegrees;
    std::vector<GameplayObject*> targets;
    if (!group) {
      GameplayObject* target = by ? by->ActionObject.get() : to->ActionObject.get();
      // Objects that are gone are not turned, here and in groups. A missing manager or group
      // simply contributes no targets.
      if (target && !target->IsGone()) targets.push_back(target);
    } else {
      GroupManager* manager = by ? by->LevelGroupManager.get() : to->LevelGroupManager.get();
      Group* members = manager ? manager->GetGroup(by ? by->GroupName : to->GroupName) : nullptr;
      if (members) {
        for (const auto& ref : members->Members()) {
          if (GameplayObject* member = ref.get(); member && !member->IsGone())
            targets.push_back(member);
        }
      }
    }
    for (GameplayObject* target : targets)
      turns.push_back({&target->node(), degrees, to != nullptr});
  }
  return turns;
}

// Whether every operation of an object's taps only turns objects, plays a sound or writes a
// trace line.
bool OnlyTurnsAndSounds(GameplayObject& object) {
  // Operations for clicks with something held are accepted whatever they do, since a plain tap
  // does not run them. For the others, an action outside the four types, or none, makes the answer
  // false.
  const std::vector<GameplayOperation>& operations = object.mutableOperations();
  return std::all_of(operations.begin(), operations.end(), [](const GameplayOperation& op) {
    GameplayEvent event = op.GameEvent();
    if (event == GameplayEvent::ClickWithGameplayObject ||
        event == GameplayEvent::ClickWithInventoryObject)
      return true;
    GameplayAction* action = op.GameAction();
    return dynamic_cast<ChangeGameplayObjectRotationByAction*>(action) ||
           dynamic_cast<ChangeGameplayObjectRotationToAction*>(action) ||
           dynamic_cast<PlaySoundAction*>(action) || dynamic_cast<TraceAction*>(action);
  });
}

// A rotation rule over dials (a move turns one a step either way) and pieces that taps turn (a
// move taps a gameplay object of the minigame whose taps turn one of the rule's objects). The
// configuration is the rotation of each of the rule's objects; turns of other objects (a spare
// piece that turns itself) change nothing the rule reads and are left out of it. A spare whose
// taps only turn objects and play sounds is one of the pieces too, so the level search takes no
// turn of its own there (its turns would multiply the level's states and lead nowhere); a spare
// whose taps do more stays a move of the level search.
std::optional<MinigameResult> SolveTurns(Minigame& minigame, const RotationRule& rule,
                                         size_t maxConfigurations) {
  std::vector<engine::Node*> judged;  // the rule's objects: the configuration
  std::vector<int32_t> start;
  for (const RotationBlock& block : rule.RotationBlocks) {
    GameplayObject* object = block.gameplayObject.get();
    if (!object) return std::nullopt;
    // An object named by several blocks gets one place in the configuration. The blocks are still
    // judged separately, each looking up that same place.
    if (std::find(judged.begin(), judged.end(), &object->node()) != judged.end()) continue;
    judged.push_back(&object->node());
    start.push_back(RotationOf(object->node()));
  }
  auto judgedIndex = [&](const engine::Node* node) {
    auto it = std::find(judged.begin(), judged.end(), node);
    return it == judged.end() ? -1 : static_cast<int>(it - judged.begin());
  };
  // The moves: dials of the rule first, in block order, then the tapped objects in scene order.
  struct TurnMove {
    engine::Node* node;
    int step = 0;                             // a dial's step, 0 for a tap
    std::vector<std::pair<int, Turn>> turns;  // by index of the rule's object
  };
  std::vector<TurnMove> moves;
  std::vector<engine::Node*> pieces;
  auto addPiece = [&](engine::Node* node) {
    if (std::find(pieces.begin(), pieces.end(), node) == pieces.end()) pieces.push_back(node);
  };
  // Marks which of the rule's objects some move can turn. One left at 0 makes the solver return
  // nothing further down.
  std::vector<uint8_t> turned(judged.size(), 0);
  for (size_t i = 0; i < judged.size(); ++i) {
    if (!judged[i]->GetComponent<RotateComponent>()) continue;
    // DialStep returns at least 15, so a step above 0 identifies a dial and 0 a tap when moves are
    // expanded and decoded.
    moves.push_back({judged[i], DialStep(*judged[i]), {}});
    turned[i] = 1;
    addPiece(judged[i]);
  }
  bool taps = false;
  for (engine::Node* node : MinigameNodes(minigame.node())) {
    auto* object = node->GetComponent<GameplayObject>();
    if (!object || !node->GetComponent<engine::BoxCollider>() ||
        !ActiveBelow(*node, minigame.node()))
      continue;
    std::optional<std::vector<Turn>> turns = TapTurns(*object);
    // One object whose taps cannot be told rules out the board, even if it might turn nothing the
    // rule judges, because its targets are unknown.
    if (!turns) return std::nullopt;
    if (turns->empty()) continue;
    TurnMove move{node, 0, {}};
    for (const Turn& turn : *turns) {
      int index = judgedIndex(turn.target);
      // Turns of objects outside the rule are dropped here. If that leaves the move empty, the
      // object is a spare and adds no move.
      if (index < 0) continue;
      move.turns.emplace_back(index, turn);
      turned[static_cast<size_t>(index)] = 1;
    }
    if (!move.turns.empty()) {
      addPiece(node);
      moves.push_back(std::move(move));
      taps = true;
    } else if (OnlyTurnsAndSounds(*object)) {
      addPiece(node);  // a spare: its taps change nothing the rule or the level reads
    }
  }
  // A rule's object that nothing turns: another kind of board (or one no move can change).
  if (std::find(turned.begin(), turned.end(), 0) != turned.end()) return std::nullopt;
  const int count = static_cast<int>(judged.size());
  SearchResult found = Search(
      start,
      [&](const int32_t* config, int32_t* next, auto&& emit) {
        for (size_t m = 0; m < moves.size(); ++m) {
          const TurnMove& move = moves[m];
          if (move.step > 0) {
            int d = judgedIndex(move.node);
            for (int sign : {1, -1}) {
              std::memcpy(next, config, static_cast<size_t>(count) * sizeof(int32_t));
              next[d] = Normalized(config[d] + sign * move.step);
              // Each move owns two codes, 2m for the positive turn or a tap and 2m + 1 for the
              // negative turn. Move 3 turned backwards is 7, decoded as 7 / 2 = 3 with remainder
              // 1.
              emit(static_cast<int32_t>(m * 2 + (sign > 0 ? 0 : 1)));
            }
            continue;
          }
          std::memcpy(next, config, static_cast<size_t>(count) * sizeof(int32_t));
          // A single tap applies all its turns, in the order of the operations, and leads to one
          // successor. The order matters when an object is turned twice: to 90 and then by 90 ends
          // at 180, by 90 and then to 90 ends at 90.
          for (const auto& [index, turn] : move.turns)
            next[index] = Normalized(turn.to ? turn.degrees : next[index] + turn.degrees);
          emit(static_cast<int32_t>(m * 2));
        }
      },
      [&](const int32_t* config) {
        for (const RotationBlock& block : rule.RotationBlocks) {
          int index = judgedIndex(&block.gameplayObject->node());
          if (!PassesAngles(config[index], block.angles, block.delta)) return false;
        }
        return true;
      },
      maxConfigurations);
  // One tap move is enough for the name "turning pieces", even when dials are present as well.
  MinigameResult result = ResultOf(taps ? "turning pieces" : "dials", found);
  result.pieces = pieces;
  for (int32_t code : found.moves) {
    const TurnMove& turn = moves[static_cast<size_t>(code / 2)];
    if (turn.step == 0) {
      result.solution.push_back(Tap(*turn.node));
      continue;
    }
    Move move;
    move.kind = Move::Kind::Drag;
    move.node = turn.node;
    move.turn = (code % 2 == 0 ? 1 : -1) * turn.step;
    move.resolve = true;
    result.solution.push_back(move);
  }
  return result;
}

// --- Ordered presses ------------------------------------------------------------------------

std::optional<MinigameResult> SolvePresses(const SequenceStateRule& rule) {
  MinigameResult result;
  result.kind = "ordered presses";
  // Counts how far the sequence can have got, from no press to all of them: 4 blocks give 5.
  result.configurations = rule.StateBlocks.size() + 1;
  for (const StateBlock& block : rule.StateBlocks) {
    GameplayObject* object = block.gameplayObject.get();
    if (!object) {
      result.solvable = false;
      return result;
    }
    // The solution repeats an object as often as the rule lists it, whereas `pieces` holds it
    // once.
    result.solution.push_back(Tap(object->node()));
    if (std::find(result.pieces.begin(), result.pieces.end(), &object->node()) ==
        result.pieces.end())
      result.pieces.push_back(&object->node());
  }
  // A block's object that a tap cannot reach never changes by a press.
  result.solvable = std::all_of(result.pieces.begin(), result.pieces.end(), [](engine::Node* n) {
    auto* object = n->GetComponent<GameplayObject>();
    return n->GetComponent<engine::BoxCollider>() && object && !object->OperationsList().empty();
  });
  // When some object cannot be pressed, the result carries no partial solution: the move count
  // becomes -1 and the presses are cleared.
  result.optimalMoves = result.solvable ? static_cast<int>(result.solution.size()) : -1;
  if (!result.solvable) result.solution.clear();
  return result;
}

// --- Sequences ------------------------------------------------------------------------------

int NextStep(SequenceType type, int n, int index, int& ascending) {
  // Gives the step after `index` in a sequence of n. Ascending and descending wrap round: with n =
  // 3, 2 goes to 0 and 0 goes to 2. Ping-pong turns back without repeating the end, as 0, 1, 2, 1,
  // 0, and only it reads or changes `ascending`.
  switch (type) {
    case SequenceType::Ascending:
      return index + 1 > n - 1 ? 0 : index + 1;
    case SequenceType::Descending:
      return index - 1 < 0 ? n - 1 : index - 1;
    case SequenceType::PingPong:
      // With a single step there is nowhere to turn to; the lines below would return -1 or 1, both
      // outside the sequence.
      if (n <= 1) return 0;
      if (ascending) {
        if (index + 1 <= n - 1) return index + 1;
        ascending = 0;
        return n - 2;
      }
      if (index - 1 >= 0) return index - 1;
      ascending = 1;
      return 1;
  }
  return index;
}

// The configuration holds two integers per sequence, its step and its ping-pong direction. The
// direction belongs in it because the same step leads to different next steps depending on the way
// the sequence is heading.
std::optional<MinigameResult> SolveSequences(Minigame& minigame, const StateRule& rule,
                                             size_t maxConfigurations, bool live) {
  std::vector<Sequence*> sequences;
  for (engine::Node* node : MinigameNodes(minigame.node())) {
    for (Sequence* sequence : node->GetComponents<Sequence>())
      sequences.push_back(sequence);
  }
  if (sequences.empty()) return std::nullopt;
  // Where each block's object stands: its sequence and step.
  struct Goal {
    int sequence;
    int step;
    const StateBlock* block;
  };
  std::vector<Goal> goals;
  for (const StateBlock& block : rule.StateBlocks) {
    Goal goal{-1, -1, &block};
    // The search ends at the first sequence that contains the object, which then decides the
    // block. An object that belongs to no sequence cannot be judged from the configuration, so the
    // solver gives up.
    for (size_t s = 0; s < sequences.size() && goal.sequence < 0; ++s) {
      for (const SequenceElement& element : sequences[s]->sequenceElements) {
        if (element.SequenceGameplayObject() == block.gameplayObject.get()) {
          goal = {static_cast<int>(s), element.SequenceIndex(), &block};
          break;
        }
      }
    }
    if (goal.sequence < 0) return std::nullopt;
    goals.push_back(goal);
  }
  const int count = static_cast<int>(sequences.size());
  std::vector<int32_t> start;
  for (Sequence* sequence : sequences) {
    // A live sequence starts from its current step, provided it has one; a negative index falls
    // back to the authored start, which is also used outside a live scene.
    int index = live && sequence->CurrentSequenceIndex() >= 0 ? sequence->CurrentSequenceIndex()
                                                              : sequence->startSequenceIndex;
    start.push_back(index);
    start.push_back(live ? (sequence->BehaviourAscending() ? 1 : 0) : 0);
  }
  SearchResult found = Search(
      start,
      [&](const int32_t* config, int32_t* next, auto&& emit) {
        for (int s = 0; s < count; ++s) {
          const Sequence& sequence = *sequences[static_cast<size_t>(s)];
          std::memcpy(next, config, static_cast<size_t>(2 * count) * sizeof(int32_t));
          // NextStep changes the direction through a reference, so it works on a copy and the new
          // value is written into `next`.
          int ascending = config[2 * s + 1];
          next[2 * s] =
              NextStep(sequence.sequenceType, static_cast<int>(sequence.sequenceElements.size()),
                       config[2 * s], ascending);
          next[2 * s + 1] = ascending;
          emit(s);
        }
      },
      [&](const int32_t* config) {
        for (const Goal& goal : goals) {
          // An object is shown exactly when its sequence stands at its step. The block's isActive
          // and isVisible must both agree with that, so a block can also demand that an object is
          // not shown.
          bool shown = config[2 * goal.sequence] == goal.step;
          if (shown != goal.block->isActive || shown != goal.block->isVisible) return false;
        }
        return true;
      },
      maxConfigurations);
  MinigameResult result = ResultOf("sequences", found);
  for (Sequence* sequence : sequences) {
    for (const SequenceElement& element : sequence->sequenceElements) {
      if (GameplayObject* object = element.SequenceGameplayObject())
        result.pieces.push_back(&object->node());
    }
  }
  // Each move taps the element its sequence shows at that moment.
  std::vector<int32_t> at = start;
  for (int32_t s : found.moves) {
    Sequence& sequence = *sequences[static_cast<size_t>(s)];
    engine::Node* shown = nullptr;
    for (const SequenceElement& element : sequence.sequenceElements) {
      if (element.SequenceIndex() == at[2 * s] && element.SequenceGameplayObject())
        shown = &element.SequenceGameplayObject()->node();
    }
    // A step without an object offers nothing to tap, so the moves cannot be carried out and the
    // solution is withdrawn.
    if (!shown) {
      result.solvable = false;
      result.solution.clear();
      break;
    }
    result.solution.push_back(Tap(*shown));
    int ascending = at[2 * s + 1];
    at[2 * s] = NextStep(sequence.sequenceType, static_cast<int>(sequence.sequenceElements.size()),
                         at[2 * s], ascending);
    at[2 * s + 1] = ascending;
  }
  return result;
}

}  // namespace

// Finds a step from which the dial's current rotation and all its goal angles are whole multiples,
// by their greatest common divisor with 360. Goals of 90 and 120 give 90 and then 30; a current
// rotation of 45 brings it to 15. All rotation rules among the scene's assets that name the dial
// contribute.
int DialStep(const engine::Node& dial) {
  // Used when the dial has no scene or gameplay object, or when no rule gives it an angle.
  int step = 90;
  bool named = false;
  const GameplayObject* object = dial.GetComponent<GameplayObject>();
  engine::Scene* scene = dial.scene();
  if (!scene || !object) return step;
  for (const auto& asset : scene->assets()) {
    auto* rule = dynamic_cast<const RotationRule*>(asset.get());
    if (!rule) continue;
    for (const RotationBlock& block : rule->RotationBlocks) {
      if (block.gameplayObject.get() != object) continue;
      for (int angle : block.angles) {
        // The first angle is combined with 360 and replaces the default 90, which must not
        // influence the result. Later angles only narrow the step.
        step = named ? std::gcd(step, std::abs(angle)) : std::gcd(360, std::abs(angle));
        named = true;
      }
    }
  }
  if (named) step = std::gcd(step, std::abs(RotationOf(dial)) % 360);
  // The lower bound of 15 keeps a dial to at most 24 rotations, which limits the configurations
  // when several dials are combined.
  return std::max(step == 0 ? 90 : step, 15);
}

// Gives nothing for a minigame without a win rule, for a rule type not handled here and for a
// board its solver cannot model. Callers must test for that before reading `solvable`.
std::optional<MinigameResult> SolveMinigame(Minigame& minigame, size_t maxConfigurations) {
  WinRule* rule = minigame.WinRule();
  if (!rule) return std::nullopt;
  const bool live = minigame.node().scene() && minigame.node().scene()->live();
  if (auto* presses = dynamic_cast<SequenceStateRule*>(rule)) return SolvePresses(*presses);
  if (auto* positions = dynamic_cast<PositionRule*>(rule)) {
    const GameplayObject* first = positions->PositionBlocks.empty()
                                      ? nullptr
                                      : positions->PositionBlocks.front().gameplayObject.get();
    // The first block's object decides between tracks and sliding blocks. The chosen solver checks
    // the remaining blocks itself and returns nothing if one does not fit; an empty block list
    // goes to the sliding solver.
    if (first && first->node().GetComponent<NodeDragComponent>())
      return SolveTracks(minigame, *positions, maxConfigurations);
    return SolveSliding(minigame, maxConfigurations);
  }
  if (auto* rotations = dynamic_cast<RotationRule*>(rule)) {
    const GameplayObject* first = rotations->RotationBlocks.empty()
                                      ? nullptr
                                      : rotations->RotationBlocks.front().gameplayObject.get();
    // Rotation rules are split the same way, by whether the first object looks at a target.
    // Needles need no configuration limit, as they are not searched.
    if (first && first->node().GetComponent<LookAtComponent>())
      return SolveNeedles(minigame, *rotations);
    return SolveTurns(minigame, *rotations, maxConfigurations);
  }
  if (auto* states = dynamic_cast<StateRule*>(rule))
    return SolveSequences(minigame, *states, maxConfigurations, live);
  return std::nullopt;
}

}  // namespace keyhole::solve
