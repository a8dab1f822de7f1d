// GameplayAction: the base of the scripted actions that operations run.
//
// An action is a data asset of the level (stored with the scene, referenced by operations, not
// attached to a node). Each action class overrides one of the two Invoke forms: the plain one,
// or the one that takes data from its owner (the tapped object, the held object, a node); a
// class of the second kind says which data it takes by overriding Input(), so the owners that
// run actions decide by that declaration, never by class name.
// The result says whether the action could be done: false stops an object's operation run and
// leaves the operation pending.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/scene/ids/goid.h"

namespace keyhole {

// The data handed to an action: untyped references for the duration of one call (none is
// nullptr). Which elements an action gets is decided by the owner that runs it.
using ActionData = std::vector<engine::Object*>;

// The data an action class takes from the owner that runs it. An owner that cannot supply a
// kind runs the plain Invoke().
enum class ActionInput : uint8_t {
  // Invoke().
  None,
  // Invoke({the tapped object, or none outside a tap; the selected gameplay object, or none}).
  ObjectPair,
  // Invoke({the owner's node}), after the owner switched off the inventory's sorting: the
  // actions that put an object into the inventory.
  NodeToStore,
};

class GameplayAction : public engine::Object {
 public:
  ~GameplayAction() override = default;

  // The stored identity when it has a name, otherwise a new one of this action, kept.
  const GOID& ID();

  // Returns true and does nothing unless the action class overrides it.
  virtual bool Invoke() { return true; }
  virtual bool Invoke(const ActionData& /*data*/) { return true; }

  // What the action takes from its owner; the classes that override Invoke(data) override it.
  virtual ActionInput Input() const { return ActionInput::None; }

  // The registered class name of the action ("ExchangePosition", "AddObjectToInventory", ...).
  const std::string& ClassName() const;
  // The text form: its name and its class, "open-drawer (SwitchLocationAction)".
  std::string ToString() const;

 private:
  KEYHOLE_REFLECTED(GameplayAction);
  GOID _goid;
};

}  // namespace keyhole
