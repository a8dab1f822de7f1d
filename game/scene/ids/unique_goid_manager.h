// UniqueGOIDManager: the level's registry of object IDs.
//
// The registry is a list of (ID, object) pairs stored with the level scene, so an authored
// object finds the same ID in every run; objects it does not know get a fresh random ID, drawn
// until no entry carries it. Entries of destroyed objects are dropped at the next look-up.
//
// Duplicate IDs in the stored list: the first entry that carries an ID keeps it, and every later
// entry with the same ID is dropped (its object is registered anew, with a fresh ID, when it is
// next asked for). The sweep runs when the registry is first fetched, before any object has
// answered an ID, so every object answers one ID for the whole run, and an authored object's
// first entry gives it the same ID from run to run.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/core/mono_singleton.h"
#include "game/scene/ids/goid.h"

namespace keyhole {

class UniqueGOIDManager final : public MonoSingleton<UniqueGOIDManager> {
 public:
  static constexpr const char* kTypeName = "UniqueGOIDManager";
  // New IDs are drawn uniformly from 0 to kMaxID inclusive.
  static constexpr int32_t kMaxID = 2147483645;

  struct IDContainder {
    int ID = 0;
    engine::Ref<engine::Object> Object;
    KEYHOLE_REFLECTED(IDContainder);
  };

  // The object's ID, registering it when unknown.
  int GetObjectID(const engine::Object* obj);
  // A new GOID of the node (authoring tools; the running game does not call it).
  static GOID CreateID(const engine::Node& node);

  // Re-seeds the current engine's generator, which its registries share (tests, repeatable runs).
  static void SeedGenerator(uint32_t seed);

  // Drops stored entries whose ID an earlier entry already carries.
  void Init() override;

  const std::vector<IDContainder>& entries() const { return idIDContainderList; }
  std::vector<IDContainder>& mutableEntries() { return idIDContainderList; }

 private:
  KEYHOLE_REFLECTED(UniqueGOIDManager);
  static std::mt19937& Generator();
  void Purge();
  int DrawUnusedID() const;
  bool Carries(int id) const;

  std::vector<IDContainder> idIDContainderList;
};

}  // namespace keyhole
