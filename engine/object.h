// Objects, the registry and Ref handles.
//
// Everything that can be destroyed (nodes, components, data assets) derives from Object and is
// registered in one slot map. An ObjectId is {index, generation}; generation 0 is "none".
// Destroying an object bumps the generation of its slot, so every Ref to it reads as none from
// then on. Destruction requested through Destroy() is deferred to the end of the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/assert.h"

namespace keyhole::engine {

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;

  bool IsNone() const { return generation == 0; }
  friend bool operator==(ObjectId, ObjectId) = default;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId GetObjectId() const { return id_; }
  // True once Destroy() was called; the object still works until the end of the frame.
  bool IsDestroyRequested() const { return destroyRequested_; }

  // Name shown in logs; nodes and assets have authored names.
  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

 private:
  friend class Engine;
  ObjectId id_;
  bool destroyRequested_ = false;
  std::string name_;
};

// The slot map of live objects, one for the process, shared by every engine in it. It holds no
// game state (nothing is ever found through it but by an id handed out for that very object),
// and its ids are unique across engines: a slot's generation only grows, so a Ref taken in one
// engine can never resolve to an object of another, and Ref::get() needs no engine at hand.
// Single-threaded: the thread that registers the first object owns it, and registering from
// another thread is a programmer mistake (post the work to the main thread instead).
class ObjectRegistry {
 public:
  // Inline: every Ref::get() comes here, so a lookup costs a few loads, not a call.
  static Object* Lookup(ObjectId id) {
    if (id.IsNone()) return nullptr;
    const std::vector<Slot>& slots = Slots().slots;
    if (id.index >= slots.size()) return nullptr;
    const Slot& slot = slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
  }
  static size_t LiveCount() { return Slots().live; }
  // Whether the id names an object that is set aside (Engine::SetAsideNow): alive, but every
  // lookup reads none until it is put back.
  static bool IsSuspended(ObjectId id) {
    const std::vector<Slot>& slots = Slots().slots;
    return !id.IsNone() && id.index < slots.size() && slots[id.index].generation == id.generation &&
           slots[id.index].suspended;
  }
  // How many times an object has left the lookups (destroyed, or set aside) or come back (put
  // back). A cache of pointers to objects it has looked up stays sound while this count stands
  // still, so it need not look them up again until the count moves.
  static uint64_t LookupChangeCount() { return Slots().lookupChanges; }

 private:
  friend class Object;
  friend class Engine;
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    bool suspended = false;
  };
  struct SlotMap {
    std::vector<Slot> slots;
    std::vector<uint32_t> freeList;
    size_t live = 0;
    uint64_t lookupChanges = 0;  // see LookupChangeCount
  };
  // One for the process, on purpose (see above).
  static SlotMap& Slots() {
    static SlotMap map;
    return map;
  }
  static ObjectId Register(Object* object);
  static void Unregister(ObjectId id);
  // Lookups of the object read none until it is resumed; its id stays its own.
  static void Suspend(Object& object);
  static void Resume(Object& object);
};

// A weak handle: get() yields the object or nullptr once it has been destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(const T* object) : id_(object ? object->GetObjectId() : ObjectId{}) {}  // NOLINT: implicit

  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : Ref(other.get()) {}  // NOLINT: implicit upcast

  T* get() const { return static_cast<T*>(ObjectRegistry::Lookup(id_)); }
  // Dereferencing a Ref that reads none is a programmer mistake; test it (or use get()) first.
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { id_ = {}; }
  ObjectId id() const { return id_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* Checked() const {
    T* object = get();
    KEYHOLE_ASSERT(object, "dereferenced a Ref that reads none");
    return object;
  }

  ObjectId id_;
};

// Requests destruction at the end of the current frame (nodes take their children and
// components with them). Safe to call twice and on nullptr.
void Destroy(Object* object);
// Destroys at once, outside any frame (tests and tear-down); inside a frame it is a programmer
// mistake (use Destroy). Lifecycle calls still run.
void DestroyImmediate(Object* object);

}  // namespace keyhole::engine
