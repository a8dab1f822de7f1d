/*
 * Registers the group types with the content system and finds groups by name; the returned pointer
 * leads into groupsList, so resizing that list can invalidate it.
 */
#include "game/scene/group.h"

#include "engine/content/reflect.h"
#include "game/scene/gameplay_object.h"

namespace keyhole {

KEYHOLE_RECORD(Group).Field("groupName", &Group::groupName).Field("members", &Group::members);

KEYHOLE_COMPONENT(GroupManager).Field("groupsList", &GroupManager::groupsList);

Group* GroupManager::GetGroup(std::string_view groupName) {
  for (Group& group : groupsList) {
    if (group.groupName == groupName) return &group;
  }
  return nullptr;
}

}  // namespace keyhole
