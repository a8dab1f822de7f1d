// What the owners of operations hand the actions that take data (GameplayAction::Input).
//
// Each owner knows the objects around a run: a gameplay object hands (itself, the object its
// location holds selected) and its node; a location hands (none, its selected object) and no
// node; a minigame hands (none, its selected object) and its node. Before a NodeToStore action
// the inventory's sorting is switched off. The action classes declare what they take, so no
// owner grows with the catalogue.
//
//   RunLocationOperations(location.operationsList, LocationEvent::EnterLocation,
//                         LocationInvoker(location.SelectedObject()));
#pragma once

#include "game/logic/operations.h"

namespace keyhole::engine {
class Node;
}

namespace keyhole {

class GameplayObject;

struct ActionSources {
  GameplayObject* tapped = nullptr;    // first of an ObjectPair
  GameplayObject* selected = nullptr;  // second of an ObjectPair
  engine::Node* node = nullptr;        // what a NodeToStore action stores; none: plain Invoke()
};

// Runs the action with the data its Input() asks for.
bool InvokeWithSources(GameplayAction& action, const ActionSources& sources);

// The hand-off of a location's runs and of a minigame's runs.
InvokeAction LocationInvoker(GameplayObject* selectedObject);
InvokeAction MinigameInvoker(engine::Node* minigameNode, GameplayObject* selectedObject);

}  // namespace keyhole
