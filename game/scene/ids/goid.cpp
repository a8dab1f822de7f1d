/*
 * Builds the identities of nodes and actions and turns them into text and numbers. A node's prefix
 * is worked out once, from the kinds its components report, and stored; its name and ID are looked
 * up anew at each call. Making an identity also asks the level's registry for the ID, which
 * registers the object. The references do not keep their object alive, so an identity whose object
 * is gone has an empty name and ID -1.
 */
#include "game/scene/ids/goid.h"

#include <fmt/format.h>

#include <map>
#include <typeindex>

#include "engine/content/reflect.h"
#include "game/scene/ids/unique_goid_manager.h"

namespace keyhole {

KEYHOLE_RECORD(GOID)
    .Field("_id", &GOID::_id)
    .Field("_prefix", &GOID::_prefix)
    .Field("_go", &GOID::_go)
    .Field("_ga", &GOID::_ga);

KEYHOLE_COMPONENT(GOIDComponent).Field("_goid", &GOIDComponent::_goid);

namespace {

// Several flags can be set at once, as each component on the node reports its own kind;
// GOIDPrefixOf settles which one counts.
struct KindsPresent {
  bool gameplay = false, inventory = false, minigame = false, location = false, tunnel = false;
};

KindsPresent KindsOn(const engine::Node& node) {
  KindsPresent kinds;
  for (const auto& component : node.components()) {
    const auto* source = engine::CachedCast<const GOIDKindSource>(component.get());
    if (!source) continue;
    switch (source->IdentityKind()) {
      case GOIDKind::Gameplay:
        kinds.gameplay = true;
        break;
      case GOIDKind::Inventory:
        kinds.inventory = true;
        break;
      case GOIDKind::Minigame:
        kinds.minigame = true;
        break;
      case GOIDKind::Location:
        kinds.location = true;
        break;
      case GOIDKind::TouchTonnel:
        kinds.tunnel = true;
        break;
    }
  }
  return kinds;
}

// The registered content name of an object's type, looked up once per C++ type.
std::string TypeNameOf(const engine::Object& object) {
  static std::map<std::type_index, std::string> cache;
  // Keyed by the dynamic type, so objects of one derived class share an entry. The map has no
  // lock, so calls must not overlap on several threads.
  std::type_index key = typeid(object);
  auto it = cache.find(key);
  if (it == cache.end()) {
    std::string name;
    if (dynamic_cast<const engine::Node*>(&object)) {
      name = "Node";
    } else if (const auto* info = engine::content::TypeOf(object)) {
      name = info->name;
    } else {
      name = "Object";
    }
    it = cache.emplace(key, std::move(name)).first;
  }
  return it->second;
}

}  // namespace

std::string GOIDPrefixOf(const engine::Node& node) {
  KindsPresent kinds = KindsOn(node);
  if (kinds.gameplay && kinds.inventory && kinds.minigame) {
    throw NotSupportedError(fmt::format(
        "Node {}: GameplayObject, InventoryObject and Minigame components on one node are not "
        "supported",
        node.name()));
  }
  // The order decides when a node has more than one kind: gameplay with inventory gives
  // "[Gameplay] ". Only the full trio is refused above.
  if (kinds.gameplay) return "[Gameplay] ";
  if (kinds.inventory) return "[Inventory] ";
  if (kinds.minigame) return "[Minigame] ";
  if (kinds.location) return "[Location] ";
  if (kinds.tunnel) return "[TouchTonnel] ";
  throw NotImplementedError(
      fmt::format("Node {}: a node without a GameplayObject, InventoryObject or Minigame "
                  "component is not handled",
                  node.name()));
}

std::string ObjectText(const engine::Object* object) {
  if (!object) return "null";
  return fmt::format("{} ({})", object->GetName(), TypeNameOf(*object));
}

GOID GOID::OfAction(const engine::Object& action) {
  GOID id;
  id._prefix = kActionPrefix;
  id._ga = &action;
  // Called for its registering effect; the number is dropped because ID() asks again.
  if (auto* registry = UniqueGOIDManager::Instance()) registry->GetObjectID(&action);
  return id;
}

// The prefix is computed first, so a node of no known kind throws before anything is registered.
GOID::GOID(const engine::Node& node) : _prefix(GOIDPrefixOf(node)), _go(&node) {
  if (auto* registry = UniqueGOIDManager::Instance()) registry->GetObjectID(&node);
}

std::string GOID::Name() const {
  if (const engine::Node* node = _go.get()) return _prefix + node->name();
  // An action's text form, as GameplayAction::ToString writes it.
  if (const engine::Object* action = _ga.get()) return _prefix + ObjectText(action);
  return {};
}

int GOID::ID() const {
  const engine::Object* object = _go.get();
  if (!object) object = _ga.get();
  if (!object) return -1;
  auto* registry = UniqueGOIDManager::Instance();
  // Without a registry the answer is also -1, even for a living object.
  return registry ? registry->GetObjectID(object) : -1;
}

std::string GOID::ToString() const {
  // An identity with nothing alive prints as ", ID: -1".
  return fmt::format("{}, ID: {}", Name(), ID());
}

const GOID& CachedNodeGOID(GOID& stored, const engine::Node& node) {
  // The name is empty both before first use and after the stored node was destroyed, so either
  // case makes a new identity. If that throws, `stored` keeps its old content. The returned
  // reference is to `stored` itself and lasts only as long as it does.
  if (stored.Name().empty()) stored = GOID(node);
  return stored;
}

}  // namespace keyhole
