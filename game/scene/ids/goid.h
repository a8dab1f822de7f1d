// GOID: the identity of an interactive object, location, minigame, touch tunnel or action.
//
// A GOID names its object with a kind prefix ("[Gameplay] Drawer") and answers its integer ID
// from the level's UniqueGOIDManager, which keeps the authored pairs so that an object has the
// same ID in every run. The trace log prints objects by their GOID.
//
// Components that give their node a kind implement GOIDKindSource; the prefix of a node's GOID
// follows the kinds present on the node.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/node.h"
#include "engine/object.h"

namespace keyhole {

enum class GOIDKind { Gameplay, Inventory, Minigame, Location, TouchTonnel };

// Implemented by the components that identify their node: GameplayObject, InventoryObject,
// Location (and Minigame, which is a location of kind Minigame) and TouchTonnelObject.
class GOIDKindSource {
 public:
  virtual ~GOIDKindSource() = default;
  virtual GOIDKind IdentityKind() const = 0;
};

// Authoring errors met while naming a node.
class NotSupportedError : public std::logic_error {
  using std::logic_error::logic_error;
};
class NotImplementedError : public std::logic_error {
  using std::logic_error::logic_error;
};

// The prefix of a node's GOID by the kinds on it. Throws NotSupportedError for a gameplay
// object, an inventory object and a minigame together, NotImplementedError for a node of no
// known kind.
std::string GOIDPrefixOf(const engine::Node& node);

// The text form of an engine object in trace lines: "Drawer (Node)", "open-drawer
// (SwitchLocationAction)".
std::string ObjectText(const engine::Object* object);

class GOID {
 public:
  static constexpr const char* kActionPrefix = "[GameplayAction] ";

  GOID() = default;
  // Identifies an action (a GameplayAction; identities sit below the operations, so they know
  // it as an engine object) and registers it.
  static GOID OfAction(const engine::Object& action);
  // Identifies a node (prefix by its kind) and registers it. Throws for nodes of no known kind.
  explicit GOID(const engine::Node& node);

  // Prefix and the node's name or the action's text form; empty when nothing (alive) is set.
  std::string Name() const;
  // The registry's ID of the node or action; -1 when nothing (alive) is set.
  int ID() const;
  // "{Name}, ID: {ID}"
  std::string ToString() const;

  engine::Node* node() const { return _go.get(); }
  engine::Object* action() const { return _ga.get(); }

 private:
  KEYHOLE_REFLECTED(GOID);
  std::string _id;  // kept in stored data; never read
  std::string _prefix;
  engine::Ref<engine::Node> _go;
  engine::Ref<engine::Object> _ga;
};

// The lazily made identity that components keep: the stored GOID when its Name is not empty,
// otherwise a new GOID of `node`, stored and returned.
const GOID& CachedNodeGOID(GOID& stored, const engine::Node& node);

// A stand-alone identity for a node.
class GOIDComponent final : public engine::Component {
 public:
  const GOID& ID() { return CachedNodeGOID(_goid, node()); }
  const char* TypeName() const override { return "GOIDComponent"; }

 private:
  KEYHOLE_REFLECTED(GOIDComponent);
  GOID _goid;
};

}  // namespace keyhole
