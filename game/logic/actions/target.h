// The single-target-or-group pattern shared by the object actions.
//
// An action of this family acts either on its ActionObject or, with IsGroupAction, on every
// alive member of the group GroupName of LevelGroupManager (ActionObject is then ignored). For
// each target it writes the trace line "ACTION! <prefix><target's GOID name>" and applies its
// effect. Missing or destroyed targets are skipped silently; a group action whose manager or
// group is missing logs and does nothing. The result is true unless an effect returns false,
// which also ends a group walk (the remaining members are skipped).
#pragma once

#include <string>
#include <string_view>

#include "engine/log.h"
#include "engine/object.h"
#include "game/logic/gameplay_action.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/group.h"
#include "game/scene/interactive_object.h"

namespace keyhole {

// Where a group action finds its members.
struct GroupTargets {
  bool isGroupAction = false;
  const std::string& groupName;
  GroupManager* manager = nullptr;
};

// Alive: set, not destroyed and not about to be (a removed object goes at the end of the frame).
inline bool IsAlive(const InteractiveObject* object) {
  return object && !object->IsGone();
}

// Writes "ACTION! <prefix><name>" to the trace log.
inline void TraceTarget(std::string_view prefix, InteractiveObject& target) {
  engine::log::Info("ACTION! {}{}", prefix, target.ID().Name());
}

// Runs `effect` (bool(T&)) on the single target or on each alive group member, after its trace
// line. T is the target type the action names (a GameplayObject or an InteractiveObject).
template <class T, class Effect>
bool ForEachTarget(T* actionObject, const GroupTargets& group, std::string_view tracePrefix,
                   Effect&& effect) {
  if (!group.isGroupAction) {
    if (!IsAlive(actionObject)) return true;
    TraceTarget(tracePrefix, *actionObject);
    return effect(*actionObject);
  }
  if (!group.manager) {
    engine::log::Warning("Group action on {}: no group manager is set", group.groupName);
    return true;
  }
  Group* members = group.manager->GetGroup(group.groupName);
  if (!members) {
    engine::log::Warning("Group action: group {} not found", group.groupName);
    return true;
  }
  // A copy: an effect (a removal) may change the group while it is walked.
  auto list = members->Members();
  for (const auto& ref : list) {
    GameplayObject* member = ref.get();
    if (!IsAlive(member)) continue;
    TraceTarget(tracePrefix, *member);
    if (!effect(static_cast<T&>(*member))) return false;
  }
  return true;
}

// The data element at `index`, as T, or nullptr when the data is shorter or holds another kind.
template <class T>
T* DataElement(const ActionData& data, size_t index) {
  return index < data.size() ? dynamic_cast<T*>(data[index]) : nullptr;
}

}  // namespace keyhole
