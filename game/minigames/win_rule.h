// Win rules: data assets of the level that watch a minigame's pieces and report, on every change
// they watch, whether the puzzle is solved.
//
// A rule is evaluated only inside the change events of its pieces, never when checking starts,
// so an arrangement that already wins at the start is not a win until a piece changes. Each
// evaluation reports a loss at the first block that fails, a win when all pass; the blocks are
// walked in order (a position rule reads the moved piece's blocks first). A block without an
// object never passes (and is logged when checking starts).
//
// Checking runs from StartCheck to EndCheck. Each distinct object is subscribed once, however
// many blocks name it, and a rule ignores events while it is not checking: an event raise keeps
// calling the handlers it started with, so a handler removed by EndCheck inside a raise (a win
// that ends the check) would otherwise evaluate and report again.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/vector2i.h"

namespace keyhole::engine {
class Transform;
}

namespace keyhole {

class CheckWinArgs : public EventArgs {
 public:
  explicit CheckWinArgs(bool isWin) : IsWin(isWin) {}
  bool IsWin;
};

class WinRule : public engine::Object {
 public:
  engine::Event<WinRule*, const CheckWinArgs&> CheckWinCompleted;

  // Begins watching (again from a clean start when already watching).
  virtual void StartCheck() {}
  virtual void EndCheck() { Unwatch(); }
  // The pieces the rule watches, in block order (a missing block object is left out).
  virtual std::vector<GameplayObject*> GetGameplayObjects() const { return {}; }

  bool IsChecking() const { return _checking; }
  void OnCheckWinCompleted(bool isWin);

 protected:
  enum class Watched { Position, Rotation, State };
  // Subscribes `evaluate` (with the object that changed) to the watched events of each distinct
  // object, and starts checking. Handlers of an earlier Watch, still running in a raise that
  // began before, are ignored.
  using Evaluate = void (*)(WinRule&, GameplayObject* sender);
  void Watch(const std::vector<GameplayObject*>& objects, Watched what, Evaluate evaluate);
  // Removes every subscription and stops checking.
  void Unwatch();
  // Logs the blocks that name no object (they can never pass).
  void LogEmptyBlocks(const std::vector<GameplayObject*>& blockObjects) const;

 private:
  KEYHOLE_REFLECTED(WinRule);
  struct Subscription {
    engine::Ref<GameplayObject> object;
    Watched what = Watched::Position;
    engine::EventToken first = 0;
    engine::EventToken second = 0;
  };
  std::vector<Subscription> _subscriptions;
  bool _checking = false;
  uint64_t _generation = 0;
};

class PositionBlock {
 public:
  engine::Ref<GameplayObject> gameplayObject;
  float deltaDistance = 0.0f;
  std::vector<Vector2i> positions;
  bool Passes() const;
  // An object at `at` stands on one of the positions. Inline: an evaluation calls it per block.
  bool PassesAt(Vector2i at) const {
    if (deltaDistance == 0.0f) {
      for (Vector2i p : positions)
        if (p == at) return true;
      return false;
    }
    for (Vector2i p : positions)
      if ((at - p).Magnitude() <= deltaDistance) return true;
    return false;
  }

 private:
  KEYHOLE_REFLECTED(PositionBlock);
};

class RotationBlock {
 public:
  engine::Ref<GameplayObject> gameplayObject;
  float delta = 0.0f;
  std::vector<int> angles;
  bool Passes() const;

 private:
  KEYHOLE_REFLECTED(RotationBlock);
};

class StateBlock {
 public:
  engine::Ref<GameplayObject> gameplayObject;
  bool isActive = true;
  bool isVisible = true;
  // The object stands in the block's states (false without an object).
  bool Passes() const;

 private:
  KEYHOLE_REFLECTED(StateBlock);
};

// Every block's object stands on one of its positions (within deltaDistance).
class PositionRule final : public WinRule {
 public:
  std::vector<PositionBlock> PositionBlocks;
  void StartCheck() override;
  std::vector<GameplayObject*> GetGameplayObjects() const override;
  void CheckWin();

 private:
  KEYHOLE_REFLECTED(PositionRule);
  // An evaluation on a change of `moved` (nullptr: none in particular).
  void CheckWinAfter(const GameplayObject* moved);
  bool BlockPasses(size_t index);
  // Each block's object's transform beside the object's id, and the rounded position last read
  // with the transform's world version at that read, so that an evaluation reads a position
  // without going through the object and rounds it only when the transform has changed: while
  // the id names a live object, its node, and so its transform, is the same. Filled, and
  // refreshed when a block names another object, by the evaluations; the block's positions are
  // compared on every evaluation.
  struct Place {
    engine::ObjectId id;
    const engine::Transform* transform = nullptr;
    uint64_t version = 0;  // none read yet (a transform's versions start at 1)
    Vector2i at;
  };
  std::vector<Place> _places;
  // The registry's lookup-change count when the places were last looked up.
  uint64_t _lookupChangesSeen = 0;
};

// Every block's object stands at one of its angles (within delta, no wrap-around at +-180).
class RotationRule final : public WinRule {
 public:
  std::vector<RotationBlock> RotationBlocks;
  void StartCheck() override;
  std::vector<GameplayObject*> GetGameplayObjects() const override;
  void CheckWin();

 private:
  KEYHOLE_REFLECTED(RotationRule);
};

// Every block's object is active and visible as the block says.
class StateRule final : public WinRule {
 public:
  std::vector<StateBlock> StateBlocks;
  void StartCheck() override;
  std::vector<GameplayObject*> GetGameplayObjects() const override;
  void CheckWin();

 private:
  KEYHOLE_REFLECTED(StateRule);
};

// The blocks' objects, in block order, with nullptr for a block without one.
template <class Block>
std::vector<GameplayObject*> BlockObjects(const std::vector<Block>& blocks) {
  std::vector<GameplayObject*> objects;
  objects.reserve(blocks.size());
  for (const Block& block : blocks)
    objects.push_back(block.gameplayObject.get());
  return objects;
}

}  // namespace keyhole
