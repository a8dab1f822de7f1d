/*
 * Changes scene objects through small effects passed to shared target helpers. An action's Invoke
 * gives ForEach or ForTarget a trace prefix and a lambda; these hand both to ForEachTarget
 * together with the single target and the group settings. ForTarget always passes settings with
 * the group turned off, so its actions work on one object. ExchangePosition stands apart: it picks
 * its two objects from its own fields or from the action data and writes its own trace line.
 */
#include "game/logic/actions/object_actions.h"

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"

namespace keyhole {

namespace {

// A group action names a group its manager has; a single-target action names its target.
template <class Action>
void CheckTargets(const Action& action, std::vector<std::string>& problems) {
  if (!action.IsGroupAction) {
    // The test looks at the stored id and not at the object, so a reference that names something
    // passes even if get() would yield null.
    if (action.ActionObject.id().IsNone()) problems.push_back("ActionObject: no target is set");
    return;
  }
  GroupManager* manager = action.LevelGroupManager.get();
  // The manager must be ruled out as null before the group lookup in the next branch uses it.
  if (!manager) {
    problems.push_back("LevelGroupManager: a group action needs the level's group manager");
  } else if (!manager->GetGroup(action.GroupName)) {
    problems.push_back("GroupName: the group manager has no group '" + action.GroupName + "'");
  }
}

}  // namespace

// The validator replaces a plain Required on ActionObject, because a group action may leave that
// field unset.
KEYHOLE_ASSET(InteractiveObjectGroupAction)
    .Abstract()
    .Base<GameplayAction>()
    .Field("ActionObject", &InteractiveObjectGroupAction::ActionObject)
    .Field("IsGroupAction", &InteractiveObjectGroupAction::IsGroupAction)
    .Field("GroupName", &InteractiveObjectGroupAction::GroupName)
    .Field("LevelGroupManager", &InteractiveObjectGroupAction::LevelGroupManager)
    .Validate(CheckTargets<InteractiveObjectGroupAction>);

KEYHOLE_ASSET(GameplayObjectGroupAction)
    .Abstract()
    .Base<GameplayAction>()
    .Field("ActionObject", &GameplayObjectGroupAction::ActionObject)
    .Field("IsGroupAction", &GameplayObjectGroupAction::IsGroupAction)
    .Field("GroupName", &GameplayObjectGroupAction::GroupName)
    .Field("LevelGroupManager", &GameplayObjectGroupAction::LevelGroupManager)
    .Validate(CheckTargets<GameplayObjectGroupAction>);

KEYHOLE_ASSET(GameplayObjectTargetAction)
    .Abstract()
    .Base<GameplayAction>()
    .Field("ActionObject", &GameplayObjectTargetAction::ActionObject)
    .Required();

// These types add no fields; their target and group fields, and the validation of them, are
// declared on the bases above.
KEYHOLE_ASSET(ActivateInteractiveObjectAction).Base<InteractiveObjectGroupAction>();
KEYHOLE_ASSET(DeactivateInteractiveObjectAction).Base<InteractiveObjectGroupAction>();
KEYHOLE_ASSET(RemoveAction).Base<InteractiveObjectGroupAction>();
KEYHOLE_ASSET(ShowAction).Base<GameplayObjectGroupAction>();
KEYHOLE_ASSET(HideAction).Base<GameplayObjectGroupAction>();
KEYHOLE_ASSET(ShowAndActivateAction).Base<GameplayObjectGroupAction>();
KEYHOLE_ASSET(HideAndDeactivateAction).Base<GameplayObjectGroupAction>();
KEYHOLE_ASSET(ChangeGameplayObjectPositionByAction)
    .Base<GameplayObjectTargetAction>()
    .Field("Position", &ChangeGameplayObjectPositionByAction::Position);
KEYHOLE_ASSET(ChangeGameplayObjectPositionToAction)
    .Base<GameplayObjectTargetAction>()
    .Field("Position", &ChangeGameplayObjectPositionToAction::Position);
KEYHOLE_ASSET(ChangeGameplayObjectRotationByAction)
    .Base<GameplayObjectGroupAction>()
    .Field("RotationDegrees", &ChangeGameplayObjectRotationByAction::RotationDegrees);
KEYHOLE_ASSET(ChangeGameplayObjectRotationToAction)
    .Base<GameplayObjectGroupAction>()
    .Field("RotationDegrees", &ChangeGameplayObjectRotationToAction::RotationDegrees);
KEYHOLE_ASSET(ChangeGameplayObjectColorAction)
    .Base<GameplayObjectTargetAction>()
    .Field("Colour", &ChangeGameplayObjectColorAction::Colour);
// Neither field is required, since an unset one is filled from the action data in Invoke.
KEYHOLE_ASSET(ExchangePosition)
    .Base<GameplayAction>()
    .Field("ActionObject1", &ExchangePosition::ActionObject1)
    .Field("ActionObject2", &ExchangePosition::ActionObject2);

bool ActivateInteractiveObjectAction::Invoke() {
  return ForEach("Activate object: ", [](InteractiveObject& target) {
    target.SetIsActive(true);
    return true;
  });
}

bool DeactivateInteractiveObjectAction::Invoke() {
  return ForEach("Deactivate object: ", [](InteractiveObject& target) {
    target.SetIsActive(false);
    return true;
  });
}

bool RemoveAction::Invoke() {
  return ForEach("Remove: ", [](InteractiveObject& target) {
    target.Remove();
    return true;
  });
}

bool ShowAction::Invoke() {
  return ForEach("Show: ", [](GameplayObject& target) {
    target.SetIsVisible(true);
    return true;
  });
}

bool HideAction::Invoke() {
  return ForEach("Hide: ", [](GameplayObject& target) {
    target.SetIsVisible(false);
    return true;
  });
}

bool ShowAndActivateAction::Invoke() {
  return ForEach("Show & Activate: ", [](GameplayObject& target) {
    target.SetIsVisible(true);
    target.SetIsActive(true);
    return true;
  });
}

bool HideAndDeactivateAction::Invoke() {
  return ForEach("Hide & Deactivate: ", [](GameplayObject& target) {
    target.SetIsVisible(false);
    target.SetIsActive(false);
    return true;
  });
}

bool ChangeGameplayObjectPositionByAction::Invoke() {
  return ForTarget("Change position by: ", [this](GameplayObject& target) {
    // The offset is added to where the object stands now, so repeated calls add up: from (10, 5)
    // with Position (3, -2) it goes to (13, 3) and then to (16, 1).
    target.SetPosition(target.Position() + Position);
    return true;
  });
}

bool ChangeGameplayObjectPositionToAction::Invoke() {
  return ForTarget("Change position to: ", [this](GameplayObject& target) {
    // Position is an absolute place here, so running the action again leaves the object where it
    // is.
    target.SetPosition(Position);
    return true;
  });
}

int ReduceDegrees(int64_t degrees) {
  // The % operator keeps the sign of its left side, so the first remainder lies in -359..359;
  // adding 360 and taking the remainder again gives 0..359. Reducing before adding also keeps the
  // sum from overflowing near the 64-bit limits. For example, -450 becomes -90, then 270, and the
  // next line returns -90. Both 180 and -180 end as 180.
  int64_t reduced = ((degrees % 360) + 360) % 360;
  return static_cast<int>(reduced > 180 ? reduced - 360 : reduced);
}

bool ChangeGameplayObjectRotationByAction::Invoke() {
  return ForEach("Change rotation by: ", [this](GameplayObject& target) {
    // Both sides are widened before the addition, because the sum of two large ints could overflow
    // an int. A turn of 20 from 170 gives 190, stored as -170.
    target.SetRotation(ReduceDegrees(static_cast<int64_t>(target.Rotation()) +
                                     static_cast<int64_t>(RotationDegrees)));
    return true;
  });
}

bool ChangeGameplayObjectRotationToAction::Invoke() {
  return ForEach("Change rotation to: ", [this](GameplayObject& target) {
    // The authored angle is reduced as well, so 270 is stored as -90, the same form that the
    // relative action produces.
    target.SetRotation(ReduceDegrees(RotationDegrees));
    return true;
  });
}

bool ChangeGameplayObjectColorAction::Invoke() {
  // The effect leaves the object untouched; the call is made for the trace line that ForEachTarget
  // writes.
  return ForTarget("Change color: ", [](GameplayObject&) { return true; });
}

// Each place is settled on its own, so one object may be authored and the other come from the
// data. Data element 1 always belongs to the second place, even when the first is authored and
// element 0 goes unused.
bool ExchangePosition::Invoke(const ActionData& data) {
  // An authored reference counts as set even when its object is gone (then nothing happens).
  GameplayObject* first =
      ActionObject1.id().IsNone() ? DataElement<GameplayObject>(data, 0) : ActionObject1.get();
  GameplayObject* second =
      ActionObject2.id().IsNone() ? DataElement<GameplayObject>(data, 1) : ActionObject2.get();
  // This test comes before the trace line, which reads both nodes, so a refused exchange logs
  // nothing.
  if (!IsAlive(first) || !IsAlive(second)) return false;
  engine::log::Info("ACTION! ExchangePosition: {} <-> {}", first->node().name(),
                    second->node().name());
  first->ExchangePosition(*second);
  return true;
}

}  // namespace keyhole
