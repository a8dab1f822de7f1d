/*
 * Registers the win rules and their blocks for reflection, then decides on each watched change
 * whether a puzzle is solved. A concrete rule's StartCheck hands its blocks' objects to Watch,
 * which subscribes a handler on each distinct object; a change event runs that handler, the
 * handler calls the rule's evaluation, and the verdict leaves through OnCheckWinCompleted.
 * _checking and _generation decide whether a handler may still evaluate, and Unwatch changes both.
 * Position rules keep a cached place per block, checked against the registry's lookup count and
 * the transform's version, while rotation and state rules read their objects afresh.
 */
#include "game/minigames/win_rule.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "engine/content/reflect.h"
#include "engine/log.h"

namespace keyhole {

namespace {

// Gives the prefix of a validation message: the third rotation block reads RotationBlocks[2], as
// the index counts from 0.
std::string BlockName(const char* list, size_t index) {
  return std::string(list) + "[" + std::to_string(index) + "]";
}

void CheckAngle(int angle, const std::string& where, std::vector<std::string>& problems) {
  // The range holds 360 whole degrees, each direction once, so -180 is reported while 180 is
  // accepted.
  if (angle < -179 || angle > 180) {
    problems.push_back(where + ": angle " + std::to_string(angle) +
                       " lies outside -179..180 and can never match");
  }
}

}  // namespace

// Whether the rule checks is play state; a rule that starts checking again starts afresh (its
// subclasses' progress is restored after it).
KEYHOLE_ASSET(WinRule).Abstract().StateProperty<bool>(
    "checking", [](const WinRule& rule) { return rule.IsChecking(); },
    [](WinRule& rule, const bool& checking) {
      // Goes through the virtual calls instead of writing the flag, because checking also means
      // holding subscriptions, and those have to be made or removed with it.
      if (checking) {
        rule.StartCheck();
      } else {
        rule.EndCheck();
      }
    });

KEYHOLE_RECORD(PositionBlock)
    .Field("gameplayObject", &PositionBlock::gameplayObject)
    .Required()
    .Field("deltaDistance", &PositionBlock::deltaDistance)
    .Field("positions", &PositionBlock::positions);
KEYHOLE_RECORD(RotationBlock)
    .Field("gameplayObject", &RotationBlock::gameplayObject)
    .Required()
    .Field("delta", &RotationBlock::delta)
    .Field("angles", &RotationBlock::angles);
KEYHOLE_RECORD(StateBlock)
    .Field("gameplayObject", &StateBlock::gameplayObject)
    .Required()
    .Field("isActive", &StateBlock::isActive)
    .Field("isVisible", &StateBlock::isVisible);

KEYHOLE_ASSET(PositionRule)
    .Base<WinRule>()
    .Field("PositionBlocks", &PositionRule::PositionBlocks)
    .Validate([](const PositionRule& rule, std::vector<std::string>& problems) {
      if (rule.PositionBlocks.empty()) problems.push_back("PositionBlocks: a rule needs blocks");
      for (size_t i = 0; i < rule.PositionBlocks.size(); ++i) {
        const PositionBlock& block = rule.PositionBlocks[i];
        std::string where = BlockName("PositionBlocks", i);
        if (block.positions.empty()) problems.push_back(where + ": a block needs positions");
        // The negated comparison catches negative values and also NaN, which fails every ordered
        // comparison; isfinite then catches infinity.
        if (!(block.deltaDistance >= 0.0f) || !std::isfinite(block.deltaDistance)) {
          problems.push_back(where + ": deltaDistance must be a finite value of 0 or more");
        }
      }
    });
KEYHOLE_ASSET(RotationRule)
    .Base<WinRule>()
    .Field("RotationBlocks", &RotationRule::RotationBlocks)
    .Validate([](const RotationRule& rule, std::vector<std::string>& problems) {
      // Each problem is appended and validation goes on, so a block with no angles and a negative
      // delta yields two messages.
      if (rule.RotationBlocks.empty()) problems.push_back("RotationBlocks: a rule needs blocks");
      for (size_t i = 0; i < rule.RotationBlocks.size(); ++i) {
        const RotationBlock& block = rule.RotationBlocks[i];
        std::string where = BlockName("RotationBlocks", i);
        if (block.angles.empty()) problems.push_back(where + ": a block needs angles");
        if (!(block.delta >= 0.0f) || !std::isfinite(block.delta)) {
          problems.push_back(where + ": delta must be a finite value of 0 or more");
        }
        for (int angle : block.angles)
          CheckAngle(angle, where, problems);
      }
    });
KEYHOLE_ASSET(StateRule)
    .Base<WinRule>()
    .Field("StateBlocks", &StateRule::StateBlocks)
    .Validate([](const StateRule& rule, std::vector<std::string>& problems) {
      if (rule.StateBlocks.empty()) problems.push_back("StateBlocks: a rule needs blocks");
    });

// --- WinRule --------------------------------------------------------------------------------

void WinRule::OnCheckWinCompleted(bool isWin) {
  CheckWinCompleted.Raise(this, CheckWinArgs(isWin));
}

// Expects `objects` in block order with nullptr kept for empty blocks, since LogEmptyBlocks
// reports the position in this list as the block number. No evaluation happens here; the first one
// comes with the first event.
void WinRule::Watch(const std::vector<GameplayObject*>& objects, Watched what, Evaluate evaluate) {
  // Has to come before the generation is read below: Unwatch raises it, and the new handlers must
  // capture the raised value or they would ignore their own events.
  Unwatch();
  LogEmptyBlocks(objects);
  _checking = true;
  uint64_t generation = _generation;
  auto handler = [this, evaluate, generation](GameplayObject* sender) {
    // The flag alone would not do: after a restart inside a raise it is true again, and an old
    // handler still due in that raise would evaluate. Its captured generation, say 4 against the
    // current 5, stops it.
    if (_checking && generation == _generation) evaluate(*this, sender);
  };
  for (GameplayObject* object : objects) {
    if (!object) continue;
    bool seen = std::any_of(_subscriptions.begin(), _subscriptions.end(),
                            [&](const Subscription& s) { return s.object.get() == object; });
    // With blocks naming A, B and A, the third entry is skipped, so one change of A leads to one
    // evaluation and one report instead of two.
    if (seen) continue;
    Subscription subscription;
    subscription.object = object;
    subscription.what = what;
    switch (what) {
      case Watched::Position:
        subscription.first = object->PositionChanged.Subscribe(
            [handler](GameplayObject* sender, const PositionChangedArgs&) { handler(sender); });
        break;
      case Watched::Rotation:
        subscription.first = object->RotationChanged.Subscribe(
            [handler](GameplayObject* sender, const RotationChangedArgs&) { handler(sender); });
        break;
      case Watched::State:
        // The state events pass an InteractiveObject, so the handlers capture the GameplayObject
        // to hand on as sender. Two events are watched here, which is why a subscription has room
        // for a second token.
        subscription.first = object->IsActiveChanged.Subscribe(
            [handler, object](InteractiveObject*, bool) { handler(object); });
        subscription.second = object->IsVisibleChanged.Subscribe(
            [handler, object](InteractiveObject*, bool) { handler(object); });
        break;
    }
    _subscriptions.push_back(subscription);
  }
}

void WinRule::Unwatch() {
  _checking = false;
  // Outdates every handler made so far, including those a running raise has yet to call after they
  // are unsubscribed.
  ++_generation;
  for (const Subscription& subscription : _subscriptions) {
    GameplayObject* object = subscription.object.get();
    // A reference that no longer resolves has no event to unsubscribe from; its entry still goes
    // with the clear below.
    if (!object) continue;
    switch (subscription.what) {
      case Watched::Position:
        object->PositionChanged.Unsubscribe(subscription.first);
        break;
      case Watched::Rotation:
        object->RotationChanged.Unsubscribe(subscription.first);
        break;
      case Watched::State:
        object->IsActiveChanged.Unsubscribe(subscription.first);
        object->IsVisibleChanged.Unsubscribe(subscription.second);
        break;
    }
  }
  _subscriptions.clear();
}

void WinRule::LogEmptyBlocks(const std::vector<GameplayObject*>& blockObjects) const {
  for (size_t i = 0; i < blockObjects.size(); ++i) {
    if (!blockObjects[i]) {
      engine::log::Error("Win rule {}: block {} has no object; the rule can never be won",
                         GetName(), i);
    }
  }
}

// --- Blocks ---------------------------------------------------------------------------------

bool PositionBlock::Passes() const {
  // Reads the position directly, without the cached places; PositionRule's own evaluation goes
  // through BlockPasses instead.
  const GameplayObject* object = gameplayObject.get();
  if (!object) return false;
  // Position(), read through the node's own transform: every evaluation reads each block.
  return PassesAt(Vector2i::FromVector3(object->node().transform().localPosition()));
}

bool RotationBlock::Passes() const {
  GameplayObject* object = gameplayObject.get();
  if (!object) return false;
  // A playing animation only counts when the object reports during it.
  if (object->HasAnimationComponent()) {
    // Applies to any object with an animation component. With only the end-frame flag set, the
    // block fails while the animation plays and can pass once it has stopped; with none of the
    // three flags set it fails even when nothing plays.
    bool reports = object->AnimationNotifyEveryFrame || object->AnimationNotifyOnBeginFrame ||
                   (object->AnimationNotifyOnEndFrame && !object->AnimationIsPlaying());
    if (!reports) return false;
  }
  int at = object->Rotation();
  return std::any_of(angles.begin(), angles.end(), [&](int a) {
    // The tolerance is inclusive: with delta 3 and angle 45, a rotation of 42 passes and 41 fails.
    // The difference is a plain subtraction, so 179 and -179 are 358 apart, not 2.
    if (delta == 0.0f) return at == a;
    return static_cast<float>(std::abs(at - a)) <= delta;
  });
}

bool StateBlock::Passes() const {
  GameplayObject* object = gameplayObject.get();
  return object && object->IsActive() == isActive && object->IsVisible() == isVisible;
}

// --- Rules ----------------------------------------------------------------------------------

namespace {

// Stops at the first block that fails. An empty list passes, so a rule without blocks would report
// a win if evaluated directly.
template <class Block>
bool AllPass(const std::vector<Block>& blocks) {
  return std::all_of(blocks.begin(), blocks.end(), [](const Block& b) { return b.Passes(); });
}

}  // namespace

void PositionRule::StartCheck() {
  // The lambda captures nothing, so it converts to the plain function pointer Evaluate. The cast
  // holds because Watch passes the rule that registered the lambda, here a PositionRule.
  Watch(BlockObjects(PositionBlocks), Watched::Position, [](WinRule& rule, GameplayObject* sender) {
    static_cast<PositionRule&>(rule).CheckWinAfter(sender);
  });
}

std::vector<GameplayObject*> PositionRule::GetGameplayObjects() const {
  auto objects = BlockObjects(PositionBlocks);
  // Drops the empty entries only; an object named by two blocks stays in the list twice.
  std::erase(objects, nullptr);
  return objects;
}

void PositionRule::CheckWin() {
  CheckWinAfter(nullptr);
}

namespace {

// An id as one word: an evaluation compares one per block.
uint64_t IdWord(engine::ObjectId id) {
  // bit_cast compiles only while an id is exactly 64 bits wide, so a change of its size shows up
  // at build time.
  return std::bit_cast<uint64_t>(id);
}

}  // namespace

// Walks the blocks in two passes. For blocks on A, B and C with C moved, the order is C, A, B;
// with no moved object the first pass is skipped and the second takes A, B, C. Either pass ends at
// the first failure.
void PositionRule::CheckWinAfter(const GameplayObject* moved) {
  const size_t count = PositionBlocks.size();
  // A changed block count drops the whole cache, which also keeps every index passed to
  // BlockPasses within _places.
  if (_places.size() != count) _places.assign(count, Place{});
  // A kept transform is read only while its object can be looked up: when anything was
  // destroyed, set aside or put back since the last evaluation, each place looks its object up
  // again.
  uint64_t lookupChanges = engine::ObjectRegistry::LookupChangeCount();
  if (lookupChanges != _lookupChangesSeen) {
    _lookupChangesSeen = lookupChanges;
    for (Place& place : _places)
      place = Place{};
  }
  // The moved piece's blocks first: a piece that has just left its place decides at once.
  // Reading a position has no effects, so the order changes nothing else.
  // Ids compare as one word (a live object's id is never 0).
  uint64_t first = moved ? IdWord(moved->GetObjectId()) : 0;
  bool win = true;
  if (first != 0) {
    for (size_t i = 0; win && i < count; ++i) {
      if (IdWord(PositionBlocks[i].gameplayObject.id()) == first) win = BlockPasses(i);
    }
  }
  for (size_t i = 0; win && i < count; ++i) {
    if (first == 0 || IdWord(PositionBlocks[i].gameplayObject.id()) != first) win = BlockPasses(i);
  }
  // Reporting comes last, so a listener that ends or restarts the check does so after the blocks
  // and places have been read.
  OnCheckWinCompleted(win);
}

bool PositionRule::BlockPasses(size_t index) {
  const PositionBlock& block = PositionBlocks[index];
  Place& place = _places[index];
  engine::ObjectId id = block.gameplayObject.id();
  // Compares ids first, so a block whose object is unchanged since the last evaluation skips the
  // lookup.
  if (IdWord(place.id) != IdWord(id)) {
    // An object that cannot be looked up leaves the place without a transform until the block
    // names another object or the registry's lookups change again.
    const GameplayObject* object = block.gameplayObject.get();
    place.id = id;
    place.transform = object ? &object->node().transform() : nullptr;
    // Version 0 matches no transform, so the position is read below and a value left from the
    // previous object is not used.
    place.version = 0;
  }
  if (!place.transform) return false;
  // Every write of the local position (through any setter) raises the world version, with or
  // without a change event, so an equal version means the rounded position still holds.
  uint64_t version = place.transform->worldVersion();
  // Only the rounding is skipped on an equal version. The comparison with the block's positions
  // still runs, so edited positions or a new deltaDistance count at once.
  if (version != place.version) {
    place.version = version;
    place.at = Vector2i::FromVector3(place.transform->localPosition());
  }
  return block.PassesAt(place.at);
}

void RotationRule::StartCheck() {
  Watch(BlockObjects(RotationBlocks), Watched::Rotation,
        [](WinRule& rule, GameplayObject*) { static_cast<RotationRule&>(rule).CheckWin(); });
}

std::vector<GameplayObject*> RotationRule::GetGameplayObjects() const {
  auto objects = BlockObjects(RotationBlocks);
  std::erase(objects, nullptr);
  return objects;
}

// Needs no sender: each evaluation walks the blocks from the first, whichever object turned.
void RotationRule::CheckWin() {
  OnCheckWinCompleted(AllPass(RotationBlocks));
}

void StateRule::StartCheck() {
  Watch(BlockObjects(StateBlocks), Watched::State,
        [](WinRule& rule, GameplayObject*) { static_cast<StateRule&>(rule).CheckWin(); });
}

std::vector<GameplayObject*> StateRule::GetGameplayObjects() const {
  auto objects = BlockObjects(StateBlocks);
  std::erase(objects, nullptr);
  return objects;
}

// Activity and visibility raise separate events, so an object that changes both can cause two
// evaluations, the first seeing a half-changed state.
void StateRule::CheckWin() {
  OnCheckWinCompleted(AllPass(StateBlocks));
}

}  // namespace keyhole
