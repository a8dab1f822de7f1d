/*
 * Keeps the process-wide table that turns an ObjectId into a live object. The Object constructor
 * takes a slot and the destructor gives it back, so ids follow object lifetime without help from
 * derived classes. Suspend and Resume hide and restore an object in between, leaving its slot and
 * generation alone.
 */
#include "engine/object.h"

#include <cassert>
#include <thread>

#include "engine/assert.h"

namespace keyhole::engine {
namespace {

// The thread that made the first object: objects are made on that thread only.
[[maybe_unused]] std::thread::id RegistryOwner() {
  static const std::thread::id owner = std::this_thread::get_id();
  return owner;
}

}  // namespace

Object::Object() : id_(ObjectRegistry::Register(this)) {}

Object::~Object() {
  ObjectRegistry::Unregister(id_);
}

ObjectId ObjectRegistry::Register(Object* object) {
  auto& map = Slots();
  KEYHOLE_ASSERT(RegistryOwner() == std::this_thread::get_id(),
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

// The generation moves on as the index is freed, so a reused slot can't answer to old ids: after
// {3, 1} is destroyed, the next object placed there gets {3, 2}.
void ObjectRegistry::Unregister(ObjectId id) {
  auto& map = Slots();
  assert(id.index < map.slots.size());
  Slot& slot = map.slots[id.index];
  slot.object = nullptr;
  slot.suspended = false;
  // Generation 0 means "none", so skip it when the counter wraps.
  if (++slot.generation == 0) slot.generation = 1;
  map.freeList.push_back(id.index);
  --map.live;
  ++map.lookupChanges;
}

void ObjectRegistry::Suspend(Object& object) {
  Slot& slot = Slots().slots[object.GetObjectId().index];
  slot.object = nullptr;
  slot.suspended = true;
  ++Slots().lookupChanges;
}

void ObjectRegistry::Resume(Object& object) {
  Slot& slot = Slots().slots[object.GetObjectId().index];
  slot.object = &object;
  slot.suspended = false;
  ++Slots().lookupChanges;
}

}  // namespace keyhole::engine
