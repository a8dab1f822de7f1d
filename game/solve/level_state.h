// Level states: everything a player's future in a level depends on, captured as bytes and
// written back without loading the scene again.
//
//   LevelStatePlan plan(engine);        // once, after the level's first frames
//   std::string start;
//   plan.Capture(start);
//   ... play ...
//   plan.Restore(start);                // outside frames: the level is as it was
//
// What a state holds, and where it comes from:
//   - every node of the active scene: its active flag, and whether it was removed (a removed
//     object's node is set aside by the engine instead of destroyed while the plan lives, see
//     Engine::SetKeeper, so it can come back);
//   - the position and rotation of every node that carries an interactive object;
//   - the play state that the reflection registry lists for each component and data asset
//     (TypeBuilder::State in engine/content/reflect.h): enabled flags, visibility and activity,
//     the inventory's contents and selection, the current location and the back stack, a
//     minigame's running and won flags, the operations not yet retired, win rules that check;
//   - the touch dispatcher's inverse-touch switch.
// Runtime objects made after the plan (particles, flights' signs) are not part of a state.
//
// Layout: the removed flags, then a block of fixed size (node flags and transforms, values of
// fixed size, the masks of lists that only shrink), then the lists and texts, each with its
// length. Restore compares the target with the level's current bytes and writes back only what
// differs, in an order that keeps the level consistent: removed objects come back first, then
// nodes, then components and assets in scene order (a win rule's checking flag before its
// progress), then the lists, and objects removed in the target go aside last. Values are
// written through the restore code the registry names (a node's SetActive, a component's
// SetEnabled, re-subscriptions), else byte for byte. None of it raises the game's change events,
// so no win rule sees a half-restored puzzle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/reflect.h"
#include "engine/object.h"

namespace keyhole::engine {
class Engine;
class Node;
}  // namespace keyhole::engine

namespace keyhole {
class ItemSettings;
class Settings;
class UserData;
}  // namespace keyhole

namespace keyhole::toolkit {
class TouchDispatcher;
}  // namespace keyhole::toolkit

namespace keyhole::solve {

class LevelStatePlan {
 public:
  // The plan of the engine's active scene as it is now. Installs the engine's keeper (removed
  // objects of the level are set aside from now on); the destructor removes it.
  explicit LevelStatePlan(engine::Engine& engine);
  ~LevelStatePlan();
  LevelStatePlan(const LevelStatePlan&) = delete;
  LevelStatePlan& operator=(const LevelStatePlan&) = delete;

  // Replaces `out` with the state's bytes.
  void Capture(std::string& out);
  // Writes a state of this plan back. Outside frames. `current`, when given, is the caller's
  // word that the level holds exactly that state now (its last Capture, with no frame or call
  // since), which spares reading the level first.
  void Restore(std::string_view state, const std::string* current = nullptr);

  // The form of a state in which states with the same future are equal (entries with a
  // canonical form, TypeBuilder::StateCanonical, in that form). Replaces `out`.
  void Canonical(std::string_view state, std::string& out);
  bool HasCanonicalForms() const { return !canonical_.empty(); }

  // What differs between two states of this plan, one line per entry ("UI Root/Hall/Chest:
  // GameplayObject _isClicked"), for messages and tests.
  std::vector<std::string> Differences(std::string_view a, std::string_view b) const;

  // Whether a play-state list was found to have grown or changed order where play only shortens
  // it (a state then does not describe it exactly); logged once.
  bool Inexact() const { return inexact_; }
  size_t NodeCount() const { return nodes_.size(); }
  size_t EntryCount() const { return entries_.size(); }
  // Whether a node of the plan is removed (set aside) now.
  bool IsRemoved(const engine::Node& node) const;

 private:
  struct NodeSlot {
    engine::Node* node = nullptr;
    int parent = -1;                        // index in nodes_, -1 for a root
    uint32_t active = 0;                    // offset of the active flag
    uint32_t transform = 0;                 // offset of position and angles, 0 when none is kept
    uint32_t firstEntry = 0, endEntry = 0;  // the entries of its components
    uint32_t subtreeEnd = 0;                // the end of the entries of its subtree
    bool aside = false;                     // set aside itself
  };
  // One play state value of one object.
  struct Entry {
    const engine::content::FieldInfo* field = nullptr;
    void* owner = nullptr;                  // the object as the registering type
    void* address = nullptr;                // the member, or nullptr for a property
    int node = -1;                          // the owning node's index, -1 for an asset
    uint32_t object = 0;                    // index in objects_
    uint32_t offset = 0;                    // in the fixed block
    uint32_t size = 0;                      // bytes in the fixed block
    bool fixed = false;                     // false for lists and texts
    const engine::Object* named = nullptr;  // for messages only
    void* scratch = nullptr;  // a value of the entry's type, for properties and restores
    const char* typeName = "";
    // A list that only shrinks: its value when the plan was made, and the mask last seen.
    std::shared_ptr<void> initial;
    uint32_t lastSize = UINT32_MAX;
    std::string lastMask;
  };
  // An entry's fields that the restore's loops read, side by side in plan order.
  struct Hot {
    void* address = nullptr;  // the member, when `direct`
    uint32_t offset = 0;
    uint32_t size = 0;
    int node = -1;
    uint32_t object = 0;
    bool fixed = false;
    bool direct = false;  // a member of fixed size that no restore code writes: copied back
    bool engine = false;  // a component's enabled flag (Engine::stateSerial counts its changes)
  };
  // A plain member of fixed size: copied straight out of the object.
  struct Plain {
    const void* from;
    uint32_t offset;
    uint32_t size;
    uint32_t entry;
  };
  // An object whose entries the plan holds; it may be destroyed on its own (a component).
  struct ObjectSlot {
    engine::ObjectId id;
    bool dead = false;
    uint32_t entryEnd = 0;  // the end of its entries
  };

  void AddNode(engine::Node& node, int parent);
  void AddObject(engine::Object& object, const engine::content::TypeInfo& type, int node);
  void Lay();
  bool Keep(const engine::Object& object);
  // Whether a node or one of its ancestors is aside, by the removed flags of a state.
  void ComputeGone(std::string_view state, std::vector<uint8_t>& gone) const;
  bool Live(const Entry& entry, const std::vector<uint8_t>& gone) const {
    return !objects_[entry.object].dead &&
           (entry.node < 0 || !gone[static_cast<size_t>(entry.node)]);
  }
  bool Live(const Hot& hot, const std::vector<uint8_t>& gone) const {
    return !objects_[hot.object].dead && (hot.node < 0 || !gone[static_cast<size_t>(hot.node)]);
  }

  void EncodeFixed(Entry& entry, char* out);
  void EncodeVariable(Entry& entry, std::string& out);
  // Writes an entry back; with `checkLevel` only when the level holds another value. True when
  // it wrote.
  bool ApplyFixed(Entry& entry, const char* target, bool checkLevel);
  void ApplyVariable(Entry& entry, std::string_view target);
  // True when the node's active flag changed.
  bool ApplyNode(NodeSlot& slot, std::string_view state);
  // Entries whose bytes in the level's current state may no longer say what the level holds
  // (code ran that may have changed them): a restore compares them with the level itself.
  void Force(uint32_t from, uint32_t to);
  static size_t SkipVariable(std::string_view state, size_t at, const Entry& entry);
  void ShrinkMask(Entry& entry, std::string& mask);
  void* Scratch(const engine::content::ValueType& type);

  engine::Engine& engine_;
  toolkit::TouchDispatcher& dispatcher_;
  std::vector<NodeSlot> nodes_;
  std::unordered_map<const engine::Object*, int> nodeIndex_;
  std::unordered_map<const engine::Object*, uint32_t> objectIndex_;
  std::vector<ObjectSlot> objects_;
  std::vector<Entry> entries_;
  std::vector<Hot> hot_;              // by entry
  std::vector<Plain> plain_;          // members of the game's own types
  std::vector<Plain> plainEngine_;    // components' enabled flags
  std::vector<uint32_t> otherFixed_;  // entries of the fixed block that are not plain
  std::vector<uint32_t> variable_;    // list and text entries, in plan order
  std::vector<uint32_t> canonical_;   // entries with a canonical form (lists)
  // For every byte of the fixed block: the node (below nodes_.size()) or the entry (above) it
  // belongs to, so a restore maps a differing byte to what to write back.
  std::vector<uint32_t> owners_;
  size_t asideBytes_ = 0;
  size_t fixedEnd_ = 0;  // the inverse-touch flag's offset; the variable part follows it
  size_t nodesEnd_ = 0;  // the end of the nodes' part of the fixed block
  // The level's bytes last captured or restored: while the engine reports no change of
  // activity, enabled flags or transforms since then (Engine::stateSerial), and nothing came or
  // went, those parts are copied from here instead of read from every object.
  std::string cache_;
  uint64_t cacheSerial_ = 0;
  uint64_t cacheStructure_ = 0;
  uint64_t structure_ = 0;  // counts objects set aside, put back and destroyed
  bool cacheValid_ = false;
  void Remember(std::string_view state);
  // What the current set of removed objects decides, worked out again only when structure_
  // moved: the removed flags as bytes, the nodes gone (removed or below a removed one), and the
  // fixed values and lists split into those of live objects (read) and of gone ones (zero).
  void RefreshLive();
  bool liveValid_ = false;
  uint64_t liveStructure_ = 0;
  std::string asideBits_;
  std::vector<uint8_t> gone_;
  std::vector<Plain> livePlain_, gonePlain_;
  std::vector<Plain> livePlainEngine_, gonePlainEngine_;
  std::vector<uint32_t> liveOther_, goneOther_;
  std::vector<uint8_t> liveVariable_;  // by position in variable_
  // The collectables' saved records when the plan was made, set back by every restore: a
  // collectable taken on one path must not count as taken on another (an item already recorded
  // is not taken again), and a state that took one has its object removed already. The store's
  // own records, which the game changes in place (a collect saves the object it read).
  std::shared_ptr<ItemSettings> items_;
  std::shared_ptr<UserData> userData_;
  std::vector<int> collectedIds_;
  int collectedCount_ = 0;
  void ResetRecords();
  // The user records' writes are held while the plan lives (and set back as they were after).
  Settings* userStore_ = nullptr;
  bool heldWrites_ = false;
  size_t asideCount_ = 0;
  size_t deadCount_ = 0;
  bool inexact_ = false;
  // Scratch values for properties and lists, by value type.
  std::unordered_map<const engine::content::ValueType*, std::shared_ptr<void>> scratch_;
  std::vector<uint8_t> goneTarget_;
  std::vector<uint8_t> goneNow_;
  // Entries a restore compares with the level itself (a bit each), and the range marked
  // (cleared after); the fixed values among all entries, and the components' enabled flags.
  std::vector<uint64_t> force_;
  std::vector<uint64_t> forcedFixed_;
  std::vector<uint64_t> forcedEngine_;
  bool Forced(uint32_t index) const { return (force_[index / 64] >> (index % 64)) & 1; }
  uint32_t forceLo_ = UINT32_MAX;
  uint32_t forceHi_ = 0;
  // Whether code a restore ran changed activity, enabled flags or transforms that it did not
  // write itself (then enabled flags are compared with the level too).
  bool engineTouched_ = false;
  std::string temp_;
  std::string current_;
};

}  // namespace keyhole::solve
