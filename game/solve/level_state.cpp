/*
 * Turns the state of the active scene into a flat byte string and sets the level back to such a
 * string. The constructor walks the scene once and lists nodes, objects and state fields in one
 * fixed order, then Lay gives them byte offsets, so states of one plan can be compared byte by
 * byte. Capture writes a state; Restore writes only what differs between the target and the
 * current state, plus what its own writes may have disturbed. Keep records nodes as they are
 * removed, so that Restore can put them back. Two counters, the engine's state serial and
 * structure_, tell when remembered bytes and live lists are still valid.
 */
#include "game/solve/level_state.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "game/scene/interactive_object.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::solve {

namespace content = engine::content;
using Codec = content::FieldInfo::StateCodec;

namespace {

// Two vectors of three 4-byte floats, 24 bytes: the local position first, then the local Euler
// angles. Capture and ApplyNode both rely on this order.
constexpr uint32_t kTransformBytes = 2 * sizeof(glm::vec3);
// Marks bytes that belong to no node or entry: the removed flags at the front and the
// inverse-touch flag at fixedEnd_. Restore's walk over the fixed block starts after the first and
// stops before the second.
constexpr uint32_t kNoOwner = UINT32_MAX;

// The four bytes go out in the machine's own order, so GetU32 reads them back correctly only on a
// machine with the same byte order.
void PutU32(std::string& out, uint32_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Gives 0 when fewer than four bytes are left, so a count past the end of a state reads as an
// empty value. The copy is needed because texts of odd length leave later counts unaligned.
uint32_t GetU32(std::string_view in, size_t at) {
  uint32_t value = 0;
  if (at + sizeof value <= in.size()) std::memcpy(&value, in.data() + at, sizeof value);
  return value;
}

// Small values are copied with constant lengths (nearly every entry is one of these).
inline void CopySmall(char* to, const void* from, uint32_t size) {
  switch (size) {
    case 1:
      std::memcpy(to, from, 1);
      return;
    case 4:
      std::memcpy(to, from, 4);
      return;
    case 8:
      std::memcpy(to, from, 8);
      return;
    default:
      std::memcpy(to, from, size);
  }
}

// Bits are numbered from the lowest up: node 10 is bit 2 of byte 1. There is no range check, so
// the state must hold at least the removed flags of the plan.
bool Bit(std::string_view state, size_t i) {
  return (static_cast<unsigned char>(state[i / 8]) >> (i % 8)) & 1;
}

// Whether two values of a reflected type are equal, field by field.
bool ValuesEqual(const content::ValueType& declared, const void* a, const void* b) {
  const content::ValueType& type = declared.Resolved();
  switch (type.kind) {
    case content::ValueKind::Bool:
      return type.getBool(a) == type.getBool(b);
    case content::ValueKind::Int:
    case content::ValueKind::Enum:
      return type.getInt(a) == type.getInt(b);
    case content::ValueKind::Float:
      return type.getFloat(a) == type.getFloat(b);
    case content::ValueKind::String:
      return *type.string(const_cast<void*>(a)) == *type.string(const_cast<void*>(b));
    case content::ValueKind::IntVector2: {
      int x[2], y[2];
      type.getInts(a, x);
      type.getInts(b, y);
      return x[0] == y[0] && x[1] == y[1];
    }
    case content::ValueKind::Vector2:
    case content::ValueKind::Vector3:
    case content::ValueKind::Color: {
      // Both arrays start at zero, so components a shorter vector does not have compare equal. The
      // comparison is by bytes: 0.0 and -0.0 differ here, while the single Float above treats them
      // as equal.
      float x[4] = {}, y[4] = {};
      type.getFloats(a, x);
      type.getFloats(b, y);
      return std::memcmp(x, y, sizeof x) == 0;
    }
    case content::ValueKind::NodeRef:
    case content::ValueKind::ComponentRef:
    case content::ValueKind::AssetRef:
      // Compared by what they hold, not by what they find: an object set aside still counts.
      return std::memcmp(a, b, type.byteSize) == 0;
    case content::ValueKind::List:
    case content::ValueKind::Array: {
      size_t n = type.size(a);
      if (n != type.size(b)) return false;
      for (size_t i = 0; i < n; ++i) {
        if (!ValuesEqual(*type.element, type.at(const_cast<void*>(a), i),
                         type.at(const_cast<void*>(b), i)))
          return false;
      }
      return true;
    }
    case content::ValueKind::Record: {
      const content::TypeInfo* record = type.Record();
      if (!record) return false;
      for (const auto& flat : record->AllFields()) {
        void* fa = flat.Address(const_cast<void*>(a));
        void* fb = flat.Address(const_cast<void*>(b));
        // A field without an address on either side is passed over, so two records that differ
        // only in such a field count as equal.
        if (fa && fb && !ValuesEqual(*flat.field->type, fa, fb)) return false;
      }
      return true;
    }
    // A type that is still deferred after Resolved offers no way to compare, so its values count
    // as different, even a value and itself.
    case content::ValueKind::Deferred:
      return false;
  }
  return false;
}

// A value of a reflected type made on the heap, for the plan's own copies.
std::shared_ptr<void> MakeValue(const content::ValueType& type) {
  void* memory = ::operator new(type.byteSize, std::align_val_t(type.alignment));
  type.construct(memory);
  // The deleter holds a plain pointer to the type description, so the description must outlive the
  // value. Memory from the aligned new has to go back through the aligned delete with the same
  // alignment.
  const content::ValueType* kept = &type;
  return std::shared_ptr<void>(memory, [kept](void* p) {
    kept->destruct(p);
    ::operator delete(p, std::align_val_t(kept->alignment));
  });
}

// Climbs to the root and puts each parent's name in front: a node c under b under a gives "a/b/c".
std::string NodePath(const engine::Node& node) {
  std::string path = node.name();
  for (const engine::Node* n = node.parent(); n; n = n->parent())
    path = n->name() + "/" + path;
  return path;
}

}  // namespace

// --- Building the plan ----------------------------------------------------------------------

LevelStatePlan::LevelStatePlan(engine::Engine& engine)
    : engine_(engine), dispatcher_(engine.State<toolkit::TouchDispatcher>()) {
  // The plan also works without these records. When either Get throws, userStore_ stays null and
  // writes are not held, and ResetRecords does nothing because it needs both records.
  try {
    items_ = UserSettings::Get<ItemSettings>();
    userData_ = UserSettings::Get<UserData>();
    collectedIds_ = items_->itemIDList;
    collectedCount_ = userData_->CollectedItems;
    // A state's saved records are set back by every restore: the paths explored are no player's
    // and write nothing to the data folder (a collectable taken saved its record durably on
    // every path, two fsyncs a take).
    userStore_ = &UserSettings::Store();
    // The earlier setting is remembered so that the destructor puts back what it found, also when
    // writes were already held before this plan.
    heldWrites_ = userStore_->writesHeld();
    userStore_->HoldWrites(true);
  } catch (const std::exception& error) {
    engine::log::Warning("Level state: the collectables' records are not kept: {}", error.what());
  }
  if (engine::Scene* scene = engine.scenes().activeScene()) {
    for (const auto& root : scene->roots())
      AddNode(*root, -1);
    for (const auto& asset : scene->assets()) {
      if (const content::TypeInfo* type = content::TypeOf(*asset)) AddObject(*asset, *type, -1);
    }
  }
  // Offsets can be given only now: the size of the removed flags depends on the final number of
  // nodes, and everything else lies behind them.
  Lay();
  // The lambda holds this plan's address, so the destructor has to take the keeper out before the
  // plan is gone.
  engine.SetKeeper([this](const engine::Object& object) { return Keep(object); });
}

LevelStatePlan::~LevelStatePlan() {
  engine_.SetKeeper(nullptr);
  if (userStore_) userStore_->HoldWrites(heldWrites_);
}

void LevelStatePlan::AddNode(engine::Node& node, int parent) {
  // Nodes are numbered parent first, then each child's whole subtree. ComputeGone needs a parent
  // to have a lower index than its children, and Restore uses the order to put parents back first
  // and to remove children first.
  int index = static_cast<int>(nodes_.size());
  NodeSlot slot;
  slot.node = &node;
  slot.parent = parent;
  // Kept for interactive objects: their positions and angles are what rules and taps read.
  slot.transform = node.GetComponent<InteractiveObject>() ? 1 : 0;
  slot.firstEntry = static_cast<uint32_t>(entries_.size());
  // The vector receives a copy and may move while the children are added, so from here on the slot
  // is reached by its index and not through a reference.
  nodes_.push_back(slot);
  nodeIndex_.emplace(&node, index);
  static const content::TypeInfo* componentType =
      content::Registry::Get().Find(std::type_index(typeid(engine::Component)));
  for (const auto& component : node.components()) {
    const content::TypeInfo* type = content::TypeOf(*component);
    // A component whose own type is not registered is still recorded through the base component
    // type, with the state fields that type has.
    if (!type) type = componentType;
    if (type) AddObject(*component, *type, index);
  }
  // Entries of a node and of its descendants lie together. A node that starts at entry 5 with 3
  // entries of its own, and children with 4 in all, gets firstEntry 5, endEntry 8 and subtreeEnd
  // 12.
  nodes_[static_cast<size_t>(index)].endEntry = static_cast<uint32_t>(entries_.size());
  for (const auto& child : node.children())
    AddNode(*child, index);
  nodes_[static_cast<size_t>(index)].subtreeEnd = static_cast<uint32_t>(entries_.size());
}

void LevelStatePlan::AddObject(engine::Object& object, const content::TypeInfo& type, int node) {
  const auto& state = type.AllStateFields();
  // An object without state fields gets no slot, so Keep does not notice when it is destroyed.
  if (state.empty()) return;
  auto objectIndex = static_cast<uint32_t>(objects_.size());
  objects_.push_back({object.GetObjectId(), false});
  objectIndex_.emplace(&object, objectIndex);
  void* self = type.fromObject ? type.fromObject(&object) : &object;
  for (const auto& flat : state) {
    Entry entry;
    entry.field = flat.field;
    entry.owner = flat.Owner(self);
    // Asked once, while the plan is made: a field turned down here is missing from all states of
    // this plan, even if its answer would change later.
    if (flat.field->keep && !flat.field->keep(entry.owner)) continue;
    entry.address = flat.field->address ? flat.field->address(*flat.field, entry.owner) : nullptr;
    entry.node = node;
    entry.object = objectIndex;
    entry.named = &object;
    entry.typeName = type.name.c_str();
    // The list as it is now is copied, and states then store only which of its elements are left.
    // The plan therefore has to be made before the level starts to shorten the list.
    if (flat.field->onlyShrinks && entry.address) {
      const content::ValueType& listType = flat.field->type->Resolved();
      entry.initial = MakeValue(listType);
      listType.copy(entry.initial.get(), entry.address);
    }
    // Needed where the value has no address or where restore or canonical works on a copy. Entries
    // of the same type share one buffer, so its content must be used up before the next such entry
    // is handled.
    if (!entry.address || flat.field->restore || flat.field->canonical)
      entry.scratch = Scratch(flat.field->type->Resolved());
    entries_.push_back(std::move(entry));
  }
  // The entries of one object are contiguous, and this end is how far Restore rechecks after a
  // write to one of them has run code.
  objects_[objectIndex].entryEnd = static_cast<uint32_t>(entries_.size());
}

// Offsets: removed flags, the fixed block (nodes, then fixed entries in plan order), the
// inverse-touch flag, then the lists and texts.
void LevelStatePlan::Lay() {
  // The enabled flag every component has: it changes only through SetEnabled.
  const content::FieldInfo* enabledField = nullptr;
  if (const content::TypeInfo* component =
          content::Registry::Get().Find(std::type_index(typeid(engine::Component)))) {
    for (const content::FieldInfo& field : component->stateFields) {
      if (field.name == "enabled") enabledField = &field;
    }
  }
  // One bit per node, rounded up to whole bytes: 10 nodes take 2 bytes, so the first node's active
  // flag is at offset 2.
  asideBytes_ = (nodes_.size() + 7) / 8;
  uint32_t at = static_cast<uint32_t>(asideBytes_);
  owners_.assign(asideBytes_, kNoOwner);
  auto own = [this](uint32_t owner, uint32_t bytes) {
    // One owner number per byte lets Restore go straight from the first differing byte to the node
    // or entry it belongs to.
    owners_.insert(owners_.end(), bytes, owner);
  };
  for (size_t i = 0; i < nodes_.size(); ++i) {
    NodeSlot& slot = nodes_[i];
    slot.active = at++;
    own(static_cast<uint32_t>(i), 1);
    // Up to here transform is a mark of 0 or 1; now it becomes the offset. The active flag always
    // lies in front of it, so a kept transform never gets offset 0 and the field still works as a
    // yes or no.
    if (slot.transform) {
      slot.transform = at;
      at += kTransformBytes;
      own(static_cast<uint32_t>(i), kTransformBytes);
    }
  }
  nodesEnd_ = at;
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    const content::FieldInfo& field = *entry.field;
    if (field.codec == Codec::Raw) {
      entry.size = field.stateSize;
    } else if (field.onlyShrinks && entry.initial) {
      // One bit for each element of the first list: 10 elements take 2 bytes, however many are
      // left later.
      entry.size =
          static_cast<uint32_t>((field.type->Resolved().size(entry.initial.get()) + 7) / 8);
    } else {
      // Values of changing length get no offset. They follow the fixed block in plan order and are
      // found by walking over those before them. canonical_ is filled in the same order, which
      // Canonical relies on.
      variable_.push_back(static_cast<uint32_t>(i));
      if (field.canonical && field.codec == Codec::List)
        canonical_.push_back(static_cast<uint32_t>(i));
      continue;
    }
    entry.fixed = true;
    entry.offset = at;
    at += entry.size;
    // Entries are numbered behind the nodes: with 10 nodes, the bytes of entry 3 carry the owner
    // 13.
    own(static_cast<uint32_t>(nodes_.size() + i), entry.size);
    if (field.codec == Codec::Raw && entry.address && !field.onlyShrinks) {
      // Values at a known address are copied without looking at the field description. The enabled
      // flags get their own list because Capture can skip them while the engine's serial stands
      // still.
      auto& list = &field == enabledField ? plainEngine_ : plain_;
      list.push_back({entry.address, entry.offset, entry.size, static_cast<uint32_t>(i)});
    } else {
      otherFixed_.push_back(static_cast<uint32_t>(i));
    }
  }
  fixedEnd_ = at;
  owners_.push_back(kNoOwner);
  const size_t words = (entries_.size() + 63) / 64;
  force_.assign(words, 0);
  forcedFixed_.assign(words, 0);
  forcedEngine_.assign(words, 0);
  hot_.clear();
  for (const Entry& entry : entries_) {
    const content::FieldInfo& field = *entry.field;
    Hot hot;
    hot.offset = entry.offset;
    hot.size = entry.size;
    hot.node = entry.node;
    hot.object = entry.object;
    hot.fixed = entry.fixed;
    // Direct entries are the ones Restore may overwrite in place with a plain copy. A field with a
    // restore function is left out, since its function has to run.
    hot.direct = entry.fixed && field.codec == Codec::Raw && entry.address && !field.onlyShrinks &&
                 !field.restore && entry.size <= 64;
    hot.address = hot.direct ? entry.address : nullptr;
    hot.engine = &field == enabledField;
    const size_t i = hot_.size();
    // Two masks, one for the enabled flags and one for the other fixed entries, let Restore's
    // second pass leave the flags out unless something may have changed them.
    if (hot.fixed) (hot.engine ? forcedEngine_ : forcedFixed_)[i / 64] |= 1ull << (i % 64);
    hot_.push_back(hot);
  }
}

// True is returned for a node of the plan, which stays available for a later restore; other
// objects get false. Both changes raise structure_, which makes the live lists and the remembered
// bytes out of date. The check of aside keeps a node from being counted twice.
bool LevelStatePlan::Keep(const engine::Object& object) {
  if (auto it = nodeIndex_.find(&object); it != nodeIndex_.end()) {
    NodeSlot& slot = nodes_[static_cast<size_t>(it->second)];
    if (!slot.aside) ++asideCount_;
    slot.aside = true;
    ++structure_;
    return true;
  }
  // A component or an asset of the plan destroyed on its own cannot come back.
  if (auto it = objectIndex_.find(&object); it != objectIndex_.end()) {
    objects_[it->second].dead = true;
    ++deadCount_;
    ++structure_;
    objectIndex_.erase(it);
  }
  return false;
}

bool LevelStatePlan::IsRemoved(const engine::Node& node) const {
  auto it = nodeIndex_.find(&node);
  return it != nodeIndex_.end() && nodes_[static_cast<size_t>(it->second)].aside;
}

// Entries hold the plain pointer; the buffer lives as long as its place in scratch_. The key is
// the address of the type description, so two descriptions of the same type get separate buffers.
void* LevelStatePlan::Scratch(const content::ValueType& type) {
  auto& slot = scratch_[&type];
  if (!slot) slot = MakeValue(type);
  return slot.get();
}

void LevelStatePlan::ComputeGone(std::string_view state, std::vector<uint8_t>& gone) const {
  gone.assign(nodes_.size(), 0);
  // One pass is enough, because the parent's answer is already known when its child is reached. A
  // node is gone when its own flag is set or when an ancestor is gone.
  for (size_t i = 0; i < nodes_.size(); ++i) {
    int parent = nodes_[i].parent;
    gone[i] = Bit(state, i) || (parent >= 0 && gone[static_cast<size_t>(parent)]);
  }
}

// --- Capture --------------------------------------------------------------------------------

void LevelStatePlan::ShrinkMask(Entry& entry, std::string& mask) {
  const content::ValueType& listType = entry.field->type->Resolved();
  const void* initial = entry.initial.get();
  size_t first = listType.size(initial);
  size_t now = listType.size(entry.address);
  mask.assign((first + 7) / 8, '\0');
  // An unchanged length is taken to mean an unchanged list, so no element is compared. For 10
  // elements the mask is 0xFF, 0x03.
  if (now == first) {
    for (size_t i = 0; i < first; ++i)
      mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
    return;
  }
  // The current list as a subsequence of the first one.
  size_t j = 0;
  // Each remaining element is matched with the earliest equal one not yet passed. With A, B, C, D
  // at first and B, D now, bits 1 and 3 are set and the mask is 0x0A. For duplicates the earliest
  // match may not be the element that really stayed, but the rebuilt list has equal values.
  for (size_t i = 0; i < first && j < now; ++i) {
    if (ValuesEqual(*listType.element, listType.at(const_cast<void*>(initial), i),
                    listType.at(entry.address, j))) {
      mask[i / 8] = static_cast<char>(mask[i / 8] | (1 << (i % 8)));
      ++j;
    }
  }
  // Elements left unmatched were added, changed or reordered, and a mask cannot express that. The
  // flag also limits the warning to once per plan.
  if (j != now && !inexact_) {
    inexact_ = true;
    engine::log::Warning("Level state: {} {} changed other than by shortening", entry.typeName,
                         entry.field->name);
  }
}

void LevelStatePlan::EncodeFixed(Entry& entry, char* out) {
  const content::FieldInfo& field = *entry.field;
  if (field.onlyShrinks) {
    auto now = static_cast<uint32_t>(field.type->Resolved().size(entry.address));
    // The mask is worked out again only when the length has changed, which spares the comparisons
    // on most captures of a list at rest. It rests on the list only ever losing elements: a
    // replacement that keeps the length goes unseen.
    if (now != entry.lastSize) {
      ShrinkMask(entry, entry.lastMask);
      entry.lastSize = now;
    }
    std::memcpy(out, entry.lastMask.data(), entry.size);
    return;
  }
  const void* value = entry.address;
  if (!value) {
    void* scratch = entry.scratch;
    field.get(entry.owner, scratch);
    value = scratch;
  }
  CopySmall(out, value, entry.size);
}

// Appends a count and then the content. SkipVariable and ApplyVariable must follow the same form:
// a text of 4 characters takes 8 bytes, and the text list "ab", "c" takes 4 + 6 + 5 = 15.
void LevelStatePlan::EncodeVariable(Entry& entry, std::string& out) {
  const content::FieldInfo& field = *entry.field;
  const content::ValueType& type = field.type->Resolved();
  const void* value = entry.address;
  if (!value) {
    field.get(entry.owner, entry.scratch);
    value = entry.scratch;
  }
  switch (field.codec) {
    case Codec::Raw:
      return;
    case Codec::List: {
      auto n = static_cast<uint32_t>(type.size(value));
      PutU32(out, n);
      // The elements are copied as one block from the address of the first, which an empty list
      // does not have.
      if (n > 0) {
        out.append(static_cast<const char*>(type.at(const_cast<void*>(value), 0)),
                   static_cast<size_t>(n) * field.stateSize);
      }
      return;
    }
    case Codec::Text: {
      const std::string& text = *static_cast<const std::string*>(value);
      PutU32(out, static_cast<uint32_t>(text.size()));
      out += text;
      return;
    }
    case Codec::TextList: {
      const auto& texts = *static_cast<const std::vector<std::string>*>(value);
      PutU32(out, static_cast<uint32_t>(texts.size()));
      for (const std::string& text : texts) {
        PutU32(out, static_cast<uint32_t>(text.size()));
        out += text;
      }
      return;
    }
  }
}

// Returns the offset just behind the entry's value. A list of 3 elements of 4 bytes that starts at
// 100 ends at 116.
size_t LevelStatePlan::SkipVariable(std::string_view state, size_t at, const Entry& entry) {
  const content::FieldInfo& field = *entry.field;
  switch (field.codec) {
    case Codec::Raw:
      return at;
    case Codec::List:
      return at + 4 + static_cast<size_t>(GetU32(state, at)) * field.stateSize;
    case Codec::Text:
      return at + 4 + GetU32(state, at);
    case Codec::TextList: {
      uint32_t n = GetU32(state, at);
      at += 4;
      // The check against the size ends the loop early when the count is larger than the state can
      // hold.
      for (uint32_t i = 0; i < n && at < state.size(); ++i)
        at += 4 + GetU32(state, at);
      return at;
    }
  }
  return at;
}

void LevelStatePlan::RefreshLive() {
  // The split into live and gone entries depends only on which objects are removed or dead, so it
  // is kept until structure_ moves on.
  if (liveValid_ && liveStructure_ == structure_) return;
  asideBits_.assign(asideBytes_, '\0');
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (nodes_[i].aside) asideBits_[i / 8] = static_cast<char>(asideBits_[i / 8] | (1 << (i % 8)));
  }
  ComputeGone(asideBits_, gone_);
  auto split = [this](const std::vector<Plain>& all, std::vector<Plain>& live,
                      std::vector<Plain>& gone) {
    live.clear();
    gone.clear();
    for (const Plain& plain : all)
      (Live(entries_[plain.entry], gone_) ? live : gone).push_back(plain);
  };
  split(plain_, livePlain_, gonePlain_);
  split(plainEngine_, livePlainEngine_, gonePlainEngine_);
  liveOther_.clear();
  goneOther_.clear();
  for (uint32_t index : otherFixed_)
    (Live(entries_[index], gone_) ? liveOther_ : goneOther_).push_back(index);
  liveVariable_.resize(variable_.size());
  for (size_t v = 0; v < variable_.size(); ++v)
    liveVariable_[v] = Live(entries_[variable_[v]], gone_) ? 1 : 0;
  liveStructure_ = structure_;
  liveValid_ = true;
}

void LevelStatePlan::Capture(std::string& out) {
  RefreshLive();
  // Cuts off or adds bytes so that the variable values can be appended behind the fixed part.
  // Those appends may move the buffer, so p must not be used after the first of them.
  out.resize(fixedEnd_ + 1);
  char* p = out.data();
  std::memcpy(p, asideBits_.data(), asideBytes_);
  // The remembered bytes may stand in for a fresh reading only if the engine has counted no change
  // and no object was removed or put back since Remember.
  const bool reuse =
      cacheValid_ && cacheSerial_ == engine_.stateSerial() && cacheStructure_ == structure_;
  if (reuse) {
    // The nodes and the components' enabled flags as last seen; every other fixed value is read
    // again below.
    std::memcpy(p + asideBytes_, cache_.data() + asideBytes_, fixedEnd_ - asideBytes_);
  } else {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      const NodeSlot& slot = nodes_[i];
      // Gone nodes and entries are written as zeros, so leftover values in a removed object cannot
      // make two otherwise equal states differ.
      if (gone_[i]) {
        p[slot.active] = 0;
        if (slot.transform) std::memset(p + slot.transform, 0, kTransformBytes);
        continue;
      }
      p[slot.active] = slot.node->activeSelf() ? 1 : 0;
      if (slot.transform) {
        const engine::Transform& t = slot.node->transform();
        glm::vec3 position = t.localPosition();
        glm::vec3 angles = t.localEulerAngles();
        std::memcpy(p + slot.transform, &position, sizeof position);
        std::memcpy(p + slot.transform + sizeof position, &angles, sizeof angles);
      }
    }
    for (const Plain& plain : livePlainEngine_)
      CopySmall(p + plain.offset, plain.from, plain.size);
    for (const Plain& plain : gonePlainEngine_)
      std::memset(p + plain.offset, 0, plain.size);
  }
  for (const Plain& plain : livePlain_)
    CopySmall(p + plain.offset, plain.from, plain.size);
  for (const Plain& plain : gonePlain_)
    std::memset(p + plain.offset, 0, plain.size);
  for (uint32_t index : liveOther_) {
    Entry& entry = entries_[index];
    EncodeFixed(entry, p + entry.offset);
  }
  for (uint32_t index : goneOther_) {
    const Entry& entry = entries_[index];
    std::memset(p + entry.offset, 0, entry.size);
  }
  p[fixedEnd_] = dispatcher_.IsInverseTouchActive ? 1 : 0;
  for (size_t v = 0; v < variable_.size(); ++v) {
    if (liveVariable_[v]) {
      EncodeVariable(entries_[variable_[v]], out);
    } else {
      // A zero count is a complete empty value for lists, texts and text lists alike, so
      // SkipVariable can still walk past it.
      PutU32(out, 0);
    }
  }
  Remember(out);
}

// To be called only when the level holds exactly this state, since the next Capture may copy the
// node bytes and enabled flags from it.
void LevelStatePlan::Remember(std::string_view state) {
  cache_.assign(state);
  cacheSerial_ = engine_.stateSerial();
  cacheStructure_ = structure_;
  cacheValid_ = true;
}

// --- Restore --------------------------------------------------------------------------------

bool LevelStatePlan::ApplyNode(NodeSlot& slot, std::string_view state) {
  const uint64_t before = engine_.stateSerial();
  uint64_t writes = 0;
  bool active = state[slot.active] != 0;
  bool changed = slot.node->activeSelf() != active;
  if (changed) {
    slot.node->SetActive(active);
    ++writes;
  }
  if (slot.transform) {
    glm::vec3 position, angles;
    std::memcpy(&position, state.data() + slot.transform, sizeof position);
    std::memcpy(&angles, state.data() + slot.transform + sizeof position, sizeof angles);
    engine::Transform& t = slot.node->transform();
    // Only differing values are written. A needless write would raise the engine's serial and
    // could run code for nothing.
    if (t.localPosition() != position) {
      t.SetLocalPosition(position);
      ++writes;
    }
    if (t.localEulerAngles() != angles) {
      t.SetLocalEulerAngles(angles);
      ++writes;
    }
  }
  // Each write counts once; more means code it ran changed activity, enabled flags or
  // transforms elsewhere.
  if (engine_.stateSerial() - before > writes) engineTouched_ = true;
  // Only a change of activity is reported, and the caller then rechecks the entries of the whole
  // subtree. Other effects of the writes show up through engineTouched_.
  return changed;
}

// Marks the entries from `from` up to but not including `to` for a check against the level itself.
// For 70 to 130, word 1 gets bits 6 to 63 and word 2 gets bits 0 and 1.
void LevelStatePlan::Force(uint32_t from, uint32_t to) {
  if (from >= to) return;
  for (uint32_t w = from / 64; w <= (to - 1) / 64; ++w) {
    uint64_t bits = ~0ull;
    if (w == from / 64) bits &= ~0ull << (from % 64);
    // When `to` is a multiple of 64 the last word is used in full; the shift would then be by 64
    // bits, which is undefined.
    if (w == (to - 1) / 64 && to % 64 != 0) bits &= ~0ull >> (64 - to % 64);
    force_[w] |= bits;
  }
  // The bounds limit both the second pass of Restore and the clearing at its end to the part of
  // the mask in use.
  forceLo_ = std::min(forceLo_, from);
  forceHi_ = std::max(forceHi_, to);
}

// Returns whether something was written, which the caller needs to decide on further checks. With
// checkLevel the value is first read from the level, because the bytes of the current state may be
// out of date.
bool LevelStatePlan::ApplyFixed(Entry& entry, const char* target, bool checkLevel) {
  const content::FieldInfo& field = *entry.field;
  const content::ValueType& type = field.type->Resolved();
  if (checkLevel) {
    alignas(std::max_align_t) char held[64];
    // A mask over 64 bytes, from a first list of more than 512 elements, does not fit the buffer
    // and is written without a comparison.
    if (entry.size <= sizeof held) {
      EncodeFixed(entry, held);
      if (std::memcmp(held, target, entry.size) == 0) return false;
    }
  }
  if (field.onlyShrinks) {
    const void* initial = entry.initial.get();
    size_t first = type.size(initial);
    // The set bits are counted first to size the list, then the chosen elements are copied from
    // the first list in their old order. This also lets a shortened list grow again, up to its
    // first length.
    size_t kept = 0;
    for (size_t i = 0; i < first; ++i)
      kept += (static_cast<unsigned char>(target[i / 8]) >> (i % 8)) & 1;
    void* list = field.restore ? entry.scratch : entry.address;
    type.resize(list, kept);
    const content::ValueType& element = type.element->Resolved();
    size_t k = 0;
    for (size_t i = 0; i < first; ++i) {
      if ((static_cast<unsigned char>(target[i / 8]) >> (i % 8)) & 1)
        element.copy(type.at(list, k++), type.at(const_cast<void*>(initial), i));
    }
    if (field.restore) field.restore(entry.owner, list);
    // Length and mask are noted together, so the next EncodeFixed finds the length unchanged and
    // need not compare the elements again.
    entry.lastSize = static_cast<uint32_t>(kept);
    entry.lastMask.assign(target, entry.size);
    return true;
  }
  alignas(std::max_align_t) unsigned char value[64];
  std::memcpy(value, target, entry.size);
  if (field.restore) {
    field.restore(entry.owner, value);
  } else if (!entry.address) {
    // Without an address the bytes go into the shared buffer first, and the field's own set
    // function takes the value from there.
    std::memcpy(entry.scratch, value, entry.size);
    field.set(entry.owner, entry.scratch);
  } else {
    std::memcpy(entry.address, value, entry.size);
  }
  return true;
}

void LevelStatePlan::ApplyVariable(Entry& entry, std::string_view target) {
  const content::FieldInfo& field = *entry.field;
  const content::ValueType& type = field.type->Resolved();
  // The value is built in place only when it has an address and no restore function; otherwise it
  // is built in the buffer and handed over below. `target` is this entry's part of the state
  // alone, with its count at offset 0.
  void* value = entry.address && !field.restore ? entry.address : entry.scratch;
  switch (field.codec) {
    case Codec::Raw:
      return;
    case Codec::List: {
      uint32_t n = GetU32(target, 0);
      type.resize(value, n);
      if (n > 0) {
        std::memcpy(type.at(value, 0), target.data() + 4, static_cast<size_t>(n) * field.stateSize);
      }
      break;
    }
    case Codec::Text:
      static_cast<std::string*>(value)->assign(target.substr(4, GetU32(target, 0)));
      break;
    case Codec::TextList: {
      auto& texts = *static_cast<std::vector<std::string>*>(value);
      uint32_t n = GetU32(target, 0);
      texts.assign(n, std::string());
      size_t p = 4;
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t length = GetU32(target, p);
        texts[i].assign(target.substr(p + 4, length));
        p += 4 + length;
      }
      break;
    }
  }
  if (field.restore) {
    field.restore(entry.owner, value);
  } else if (!entry.address) {
    field.set(entry.owner, value);
  }
}

// Sets both records to their values from the time the plan was made, whichever state is being
// restored. They are the settings store's shared objects, so the game sees the change at once.
void LevelStatePlan::ResetRecords() {
  if (!items_ || !userData_) return;
  // The comparison avoids copying the whole list when nothing was collected since the last
  // restore.
  if (items_->itemIDList != collectedIds_) items_->itemIDList = collectedIds_;
  userData_->CollectedItems = collectedCount_;
}

// `current`, when given, must be what Capture would return at this moment: differences are looked
// for against it, and a stale one would leave wrong values in the level. Without it the state is
// captured here.
void LevelStatePlan::Restore(std::string_view state, const std::string* current) {
  ResetRecords();
  if (!current) {
    Capture(current_);
    current = &current_;
  }
  std::string_view now = *current;
  // The removed objects as the level has them now: when the target has the same, nothing comes
  // back or goes aside, and what is gone is what is gone now.
  RefreshLive();
  // Compared with the flags kept up to date by Keep. When they match, anyTarget stays false, and
  // the steps that put nodes back and set them aside are skipped.
  const bool sameAside = std::memcmp(state.data(), asideBits_.data(), asideBytes_) == 0;
  const std::vector<uint8_t>* goneTarget = &gone_;
  forceLo_ = UINT32_MAX;
  forceHi_ = 0;
  engineTouched_ = false;
  bool anyTarget = false;
  if (!sameAside) {
    for (size_t i = 0; i < asideBytes_; ++i)
      anyTarget = anyTarget || state[i] != 0;
    bool anyNow = false;
    for (size_t i = 0; i < asideBytes_; ++i)
      anyNow = anyNow || now[i] != 0;
    // Objects that come back first (parents before children), so every reference resolves
    // while the rest is written.
    if (asideCount_ > 0) {
      for (size_t i = 0; i < nodes_.size(); ++i) {
        // A node that comes back is one that is aside now and has no removed flag in the target.
        // One that fails to come back stays marked as aside and the restore goes on.
        if (!nodes_[i].aside || Bit(state, i)) continue;
        if (engine_.PutBack(*nodes_[i].node)) {
          nodes_[i].aside = false;
          --asideCount_;
          ++structure_;
        } else {
          engine::log::Warning("Level state: {} could not be put back", NodePath(*nodes_[i].node));
        }
      }
    }
    if (anyTarget) {
      ComputeGone(state, goneTarget_);
    } else {
      goneTarget_.assign(nodes_.size(), 0);
    }
    goneTarget = &goneTarget_;
    // What comes back is written whole: its bytes in `now` say nothing of the object.
    if (anyNow) {
      // Capture wrote zeros for these objects, so a target value of zero would look unchanged
      // although the object holds something else. Forcing their entries, and the enabled flags
      // through this mark, compares them with the object itself.
      engineTouched_ = true;
      ComputeGone(now, goneNow_);
      for (size_t i = 0; i < nodes_.size(); ++i) {
        if (!goneNow_[i] || goneTarget_[i]) continue;
        ApplyNode(nodes_[i], state);
        // Only the node's own entries are forced, since each returning descendant gets its own
        // turn in this loop.
        Force(nodes_[i].firstEntry, nodes_[i].endEntry);
      }
    }
  }
  const std::vector<uint8_t>& gone = *goneTarget;

  // The fixed block, in plan order: a word at a time while nothing differs, then straight to
  // the first byte that does. Code run by a write (a node's activity, a restore such as a
  // rule's StartCheck) may change what follows, which is then checked against the level itself.
  const size_t nodeCount = nodes_.size();
  for (size_t at = asideBytes_; at < fixedEnd_;) {
    if (at + 8 <= fixedEnd_) {
      uint64_t a = 0, b = 0;
      std::memcpy(&a, now.data() + at, 8);
      std::memcpy(&b, state.data() + at, 8);
      if (a == b) {
        at += 8;
        continue;
      }
      if constexpr (std::endian::native == std::endian::little) {
        // In little-endian order the lowest differing bit lies in the first differing byte: if it
        // is bit 19, the walk moves on 19 / 8 = 2 bytes.
        at += static_cast<size_t>(std::countr_zero(a ^ b)) / 8;
      } else {
        while (now[at] == state[at])
          ++at;
      }
    } else if (now[at] == state[at]) {
      ++at;
      continue;
    }
    uint32_t owner = owners_[at];
    if (owner < nodeCount) {
      NodeSlot& slot = nodes_[owner];
      // A change of activity may have run code in the subtree, so all its entries are checked
      // again in the second pass.
      if (!gone[owner] && ApplyNode(slot, state)) Force(slot.firstEntry, slot.subtreeEnd);
      // From the active flag the walk moves on by one byte, to a transform if there is one; from
      // inside a transform it jumps to its end. ApplyNode may thus run twice for a node, and the
      // second time finds nothing to write.
      at = at == slot.active ? at + 1 : slot.transform + kTransformBytes;
      continue;
    }
    uint32_t index = owner - static_cast<uint32_t>(nodeCount);
    const Hot& hot = hot_[index];
    if (Live(hot, gone)) {
      const char* target = state.data() + hot.offset;
      if (hot.direct) {
        CopySmall(static_cast<char*>(hot.address), target, hot.size);
      } else {
        Entry& entry = entries_[index];
        const uint64_t before = engine_.stateSerial();
        if (ApplyFixed(entry, target, false) && (entry.field->restore || entry.field->set)) {
          // A restore or set function may have changed other fields of its object. Only later
          // entries are rechecked, so a field that such a function alters has to come after it in
          // plan order.
          Force(index + 1, objects_[entry.object].entryEnd);
        }
        // An enabled flag's own write counts once.
        if (engine_.stateSerial() - before > (hot.engine ? 1u : 0u)) engineTouched_ = true;
      }
    }
    // Moves past the whole entry, also when it is gone, so an entry that differs in several bytes
    // is handled once.
    at = hot.offset + hot.size;
  }
  // Forcing only reaches further on (an object's later entries), so one pass in plan order, a
  // word of the mask at a time (read again after every write, which may force more). Only
  // fixed values are compared here; an enabled flag differs from `now` only where this restore
  // wrote it, unless code it ran enabled or disabled components (the engine counts every such
  // change).
  for (uint32_t index = forceLo_; index < forceHi_;) {
    const uint32_t w = index / 64;
    // The last factor drops entries already handled: at index 70, word 1 is read without its bits
    // 0 to 5. Enabled flags join in only once engineTouched_ is set.
    uint64_t bits = force_[w] & (forcedFixed_[w] | (engineTouched_ ? forcedEngine_[w] : 0)) &
                    (~0ull << (index % 64));
    if (bits == 0) {
      index = (w + 1) * 64;
      continue;
    }
    index = w * 64 + static_cast<uint32_t>(std::countr_zero(bits));
    if (index >= forceHi_) break;
    const uint32_t at = index++;
    const Hot& hot = hot_[at];
    if (!Live(hot, gone)) continue;
    const char* target = state.data() + hot.offset;
    if (hot.direct) {
      if (std::memcmp(hot.address, target, hot.size) != 0)
        CopySmall(static_cast<char*>(hot.address), target, hot.size);
      continue;
    }
    Entry& entry = entries_[at];
    const uint64_t before = engine_.stateSerial();
    if (ApplyFixed(entry, target, true) && (entry.field->restore || entry.field->set)) {
      Force(at + 1, objects_[entry.object].entryEnd);
    }
    if (engine_.stateSerial() - before > (hot.engine ? 1u : 0u)) engineTouched_ = true;
  }

  // The lists and texts: nothing to do when they are the same as now and none is forced.
  bool variableWork = now.substr(fixedEnd_ + 1) != state.substr(fixedEnd_ + 1);
  if (!variableWork && forceLo_ < forceHi_) {
    for (uint32_t index : variable_)
      variableWork = variableWork || Forced(index);
  }
  // Two offsets are needed because a list or text can have a different length in each state. Both
  // move on for gone entries too, or the next values would be read from the wrong place.
  size_t a = fixedEnd_ + 1, b = fixedEnd_ + 1;
  for (size_t v = 0; v < variable_.size() && variableWork; ++v) {
    const uint32_t index = variable_[v];
    Entry& entry = entries_[index];
    size_t endA = SkipVariable(now, a, entry);
    size_t endB = SkipVariable(state, b, entry);
    std::string_view target = state.substr(b, endB - b);
    if (Live(hot_[index], gone)) {
      bool differs;
      if (Forced(index)) {
        // Code run earlier in this restore may have changed the value since `now` was taken, so it
        // is read from the level again.
        temp_.clear();
        EncodeVariable(entry, temp_);
        differs = temp_ != target;
      } else {
        differs = now.substr(a, endA - a) != target;
      }
      if (differs) ApplyVariable(entry, target);
    }
    a = endA;
    b = endB;
  }
  if (forceLo_ < forceHi_) {
    // Leaves the mask all zero for the next restore by clearing only the words used: bounds 70 and
    // 130 clear words 1 and 2, 16 bytes.
    std::memset(force_.data() + forceLo_ / 64, 0,
                ((forceHi_ - 1) / 64 - forceLo_ / 64 + 1) * sizeof(uint64_t));
  }

  dispatcher_.IsInverseTouchActive = state[fixedEnd_] != 0;
  // Touches are not part of a state, so none may carry over from the level as it was before.
  dispatcher_.ResetTouches();
  // Objects removed in the target go last, children before their parents.
  if (anyTarget) {
    for (size_t i = nodes_.size(); i-- > 0;) {
      if (!Bit(state, i) || nodes_[i].aside) continue;
      engine_.SetAsideNow(*nodes_[i].node);
      nodes_[i].aside = true;
      ++asideCount_;
      ++structure_;
    }
  }
  // The level now holds the target, so a Capture that follows directly can take the node bytes and
  // enabled flags from it.
  Remember(state);
}

// --- Canonical form -------------------------------------------------------------------------

void LevelStatePlan::Canonical(std::string_view state, std::string& out) {
  // No field has a canonical form to apply, so the state is its own canonical form.
  if (canonical_.empty()) {
    out.assign(state);
    return;
  }
  out.assign(state.substr(0, fixedEnd_ + 1));
  size_t at = fixedEnd_ + 1;
  size_t nextCanonical = 0;
  for (uint32_t index : variable_) {
    Entry& entry = entries_[index];
    size_t end = SkipVariable(state, at, entry);
    // Both lists are in plan order, so one position in canonical_ that only moves forward finds
    // every match.
    if (nextCanonical < canonical_.size() && canonical_[nextCanonical] == index) {
      ++nextCanonical;
      const content::FieldInfo& field = *entry.field;
      const content::ValueType& type = field.type->Resolved();
      void* value = entry.scratch;
      uint32_t n = GetU32(state, at);
      type.resize(value, n);
      if (n > 0) {
        std::memcpy(type.at(value, 0), state.data() + at + 4,
                    static_cast<size_t>(n) * field.stateSize);
      }
      // The function works on the copy in the buffer, so the level is not touched. Lists that fold
      // to the same value come out with the same bytes.
      field.canonical(value);
      // The count is read again after folding because the function may have changed the length.
      auto folded = static_cast<uint32_t>(type.size(value));
      PutU32(out, folded);
      if (folded > 0) {
        out.append(static_cast<const char*>(type.at(value, 0)),
                   static_cast<size_t>(folded) * field.stateSize);
      }
    } else {
      out.append(state.substr(at, end - at));
    }
    at = end;
  }
}

// --- Differences ----------------------------------------------------------------------------

std::vector<std::string> LevelStatePlan::Differences(std::string_view a, std::string_view b) const {
  std::vector<std::string> out;
  // Both strings must reach the inverse-touch flag at fixedEnd_, or the fixed offsets below would
  // read past their end.
  if (a.size() <= fixedEnd_ || b.size() <= fixedEnd_) return {"not states of this plan"};
  for (size_t i = 0; i < nodes_.size(); ++i) {
    if (Bit(a, i) != Bit(b, i)) out.push_back(NodePath(*nodes_[i].node) + ": removed");
  }
  for (const NodeSlot& slot : nodes_) {
    if (a[slot.active] != b[slot.active]) out.push_back(NodePath(*slot.node) + ": active");
    if (slot.transform &&
        a.substr(slot.transform, kTransformBytes) != b.substr(slot.transform, kTransformBytes))
      out.push_back(NodePath(*slot.node) + ": transform");
  }
  auto name = [this](const Entry& entry) {
    // Entries of assets carry the node index -1 and are named by the asset instead of by a path.
    std::string owner = entry.node >= 0 ? NodePath(*nodes_[static_cast<size_t>(entry.node)].node)
                                        : "asset " + entry.named->GetName();
    return owner + ": " + entry.typeName + " " + entry.field->name;
  };
  for (const Entry& entry : entries_) {
    if (entry.fixed && a.substr(entry.offset, entry.size) != b.substr(entry.offset, entry.size))
      out.push_back(name(entry));
  }
  if (a[fixedEnd_] != b[fixedEnd_]) out.push_back("inverse touch");
  // As in Restore, each state has its own offset, so a list that differs in length does not make
  // the entries behind it look different.
  size_t at = fixedEnd_ + 1, atB = fixedEnd_ + 1;
  for (uint32_t index : variable_) {
    const Entry& entry = entries_[index];
    size_t endA = SkipVariable(a, at, entry);
    size_t endB = SkipVariable(b, atB, entry);
    if (a.substr(at, endA - at) != b.substr(atB, endB - atB)) out.push_back(name(entry));
    at = endA;
    atB = endB;
  }
  return out;
}

}  // namespace keyhole::solve
