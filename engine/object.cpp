#include "engine/object.h"

#include <cassert>
#include <thread>

#include "engine/assert.h"

namespace keyhole::engine {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

struct SlotMap {
  std::vector<Slot> slots;
  std::vector<uint32_t> freeList;
  size_t live = 0;
  std::thread::id owner = std::this_thread::get_id();
};

// One for the process, on purpose: see ObjectRegistry in object.h.
SlotMap& Slots() {
  static SlotMap map;
  return map;
}

}  // namespace

Object::Object() : id_(ObjectRegistry::Register(this)) {}

Object::~Object() {
  ObjectRegistry::Unregister(id_);
}

Object* ObjectRegistry::Lookup(ObjectId id) {
  if (id.IsNone()) return nullptr;
  auto& map = Slots();
  if (id.index >= map.slots.size()) return nullptr;
  const Slot& slot = map.slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

size_t ObjectRegistry::LiveCount() {
  return Slots().live;
}

ObjectId ObjectRegistry::Register(Object* object) {
  auto& map = Slots();
  KEYHOLE_ASSERT(map.owner == std::this_thread::get_id(),
                 "an object was created off the main thread; post the work to the main thread");
  uint32_t index;
  if (!map.freeList.empty()) {
    index = map.freeList.back();
    map.freeList.pop_back();
  } else {
    index = static_cast<uint32_t>(map.slots.size());
    map.slots.push_back({});
  }
  map.slots[index].object = object;
  ++map.live;
  return {index, map.slots[index].generation};
}

void ObjectRegistry::Unregister(ObjectId id) {
  auto& map = Slots();
  assert(id.index < map.slots.size());
  Slot& slot = map.slots[id.index];
  slot.object = nullptr;
  // Generation 0 means "none", so skip it when the counter wraps.
  if (++slot.generation == 0) slot.generation = 1;
  map.freeList.push_back(id.index);
  --map.live;
}

}  // namespace keyhole::engine
