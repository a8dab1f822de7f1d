/*
 * Answers an object's ID from a list of pairs, and adds a pair with a random ID when the object is
 * unknown. Init and GetObjectID both call Purge first, so the loops that follow meet only entries
 * whose object still resolves. The list is the sole record of which IDs are taken, whereas the
 * generator belongs to the engine.
 */
#include "game/scene/ids/unique_goid_manager.h"

#include <chrono>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace keyhole {

KEYHOLE_RECORD_NAMED(UniqueGOIDManager::IDContainder, "IDContainder")
    .Field("ID", &UniqueGOIDManager::IDContainder::ID)
    .Field("Object", &UniqueGOIDManager::IDContainder::Object);

KEYHOLE_COMPONENT(UniqueGOIDManager)
    .Field("idIDContainderList", &UniqueGOIDManager::idIDContainderList);

namespace {

// The generator of one engine, seeded from the clock when the engine first draws.
struct IdGenerator {
  std::mt19937 rnd{
      static_cast<uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count())};
};

}  // namespace

std::mt19937& UniqueGOIDManager::Generator() {
  return engine::engine().State<IdGenerator>().rnd;
}

void UniqueGOIDManager::SeedGenerator(uint32_t seed) {
  Generator().seed(seed);
}

void UniqueGOIDManager::Purge() {
  // Runs from the back so that an erase shifts only entries already examined; an empty list never
  // enters the body.
  for (size_t i = idIDContainderList.size(); i-- > 0;) {
    if (!idIDContainderList[i].Object.get()) {
      idIDContainderList.erase(idIDContainderList.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void UniqueGOIDManager::Init() {
  Purge();
  for (size_t first = 0; first < idIDContainderList.size(); ++first) {
    // With IDs 5, 7, 5, 5 and first at 0, index 3 and then index 2 are erased, which leaves 5, 7.
    for (size_t later = idIDContainderList.size(); later-- > first + 1;) {
      if (idIDContainderList[later].ID != idIDContainderList[first].ID) continue;
      engine::log::Info("duplicate found for obj {}",
                        ObjectText(idIDContainderList[first].Object.get()));
      idIDContainderList.erase(idIDContainderList.begin() + static_cast<std::ptrdiff_t>(later));
    }
  }
}

bool UniqueGOIDManager::Carries(int id) const {
  for (const IDContainder& entry : idIDContainderList) {
    if (entry.ID == id) return true;
  }
  return false;
}

int UniqueGOIDManager::DrawUnusedID() const {
  std::uniform_int_distribution<int32_t> draw(0, kMaxID);
  int id = draw(Generator());
  // Ends only when a free ID turns up, so the list must stay small against the range of kMaxID + 1
  // values.
  while (Carries(id))
    id = draw(Generator());
  return id;
}

int UniqueGOIDManager::GetObjectID(const engine::Object* obj) {
  // Drawn IDs start at 0, so -1 cannot be mistaken for one of them.
  if (!obj) return -1;
  Purge();

  for (size_t i = 0; i < idIDContainderList.size(); ++i) {
    if (idIDContainderList[i].Object.get() != obj) continue;
    int candidate = idIDContainderList[i].ID;
    size_t last = i;
    // Stops at the first match from the back, so one call removes at most one later entry; last ==
    // i means there was none.
    for (size_t j = idIDContainderList.size(); j-- > i + 1;) {
      if (idIDContainderList[j].ID == candidate) {
        last = j;
        break;
      }
    }
    if (last != i) {
      // The earlier entry keeps the ID, so the asking object keeps the ID it is stored with.
      engine::log::Info("duplicate found for obj {}", ObjectText(obj));
      idIDContainderList.erase(idIDContainderList.begin() + static_cast<std::ptrdiff_t>(last));
    }
    return candidate;
  }

  int id = DrawUnusedID();
  idIDContainderList.push_back({id, engine::Ref<engine::Object>(obj)});
  engine::log::Info("new id {} for obj {}", id, ObjectText(obj));
  return id;
}

GOID UniqueGOIDManager::CreateID(const engine::Node& node) {
  return GOID(node);
}

}  // namespace keyhole
