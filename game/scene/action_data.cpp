/*
 * Chooses the form of Invoke that an action asks for through Input and fills it from the objects
 * its owner knows, while the two invoker functions bind those objects into a callable for a run of
 * operations.
 */
#include "game/scene/action_data.h"

#include "game/scene/gameplay_object.h"
#include "game/scene/level_links.h"

namespace keyhole {

bool InvokeWithSources(GameplayAction& action, const ActionSources& sources) {
  switch (action.Input()) {
    case ActionInput::ObjectPair:
      return action.Invoke(ActionData{sources.tapped, sources.selected});
    case ActionInput::NodeToStore:
      if (!sources.node) break;
      if (InventoryLink* inventory = InventoryLink::Current()) inventory->SetNeedSorting(false);
      return action.Invoke(ActionData{sources.node});
    case ActionInput::None:
      break;
  }
  return action.Invoke();
}

// The selected object is captured now, so a later change of selection does not reach this invoker.
InvokeAction LocationInvoker(GameplayObject* selectedObject) {
  return [selectedObject](GameplayAction& action) {
    return InvokeWithSources(action, {nullptr, selectedObject, nullptr});
  };
}

InvokeAction MinigameInvoker(engine::Node* minigameNode, GameplayObject* selectedObject) {
  return [minigameNode, selectedObject](GameplayAction& action) {
    return InvokeWithSources(action, {nullptr, selectedObject, minigameNode});
  };
}

}  // namespace keyhole
