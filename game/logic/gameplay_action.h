// GameplayAction: the base of the scripted actions that operations run.
//
// An action is a data asset of the level (stored with the scene, referenced by operations, not
// attached to a node). Each action class overrides one of the two Invoke forms: the plain one,
// or the one that takes data from its owner (the tapped object, the held object, a node).
// The result says whether the action could be done: false stops an object's operation run and
// leaves the operation pending.
#pragma once

#include <string>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/scene/goid.h"

namespace keyhole {

// The data handed to an action: untyped references for the duration of one call (none is
// nullptr). Which elements an action gets is decided by the owner that runs it.
using ActionData = std::vector<engine::Object*>;

class GameplayAction : public engine::Object {
 public:
  ~GameplayAction() override = default;

  // The stored identity when it has a name, otherwise a new one of this action, kept.
  const GOID& ID();

  // Returns true and does nothing unless the action class overrides it.
  virtual bool Invoke() { return true; }
  virtual bool Invoke(const ActionData& /*data*/) { return true; }

  // The registered class name of the action ("ExchangePosition", "AddObjectToInventory", ...),
  // which owners use to decide what data it gets.
  virtual const std::string& ClassName() const;
  // The text form: its name and its class, "open-drawer (SwitchLocationAction)".
  std::string ToString() const;

 private:
  KEYHOLE_REFLECTED(GameplayAction);
  GOID _goid;
};

}  // namespace keyhole
