// Groups: named lists of gameplay objects that one action can act on at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"

namespace keyhole {

class GameplayObject;

class Group {
 public:
  const std::string& GroupName() const { return groupName; }
  // The list itself; members may have been destroyed (their Refs read as none).
  std::vector<engine::Ref<GameplayObject>>& Members() { return members; }

  std::string groupName;
  std::vector<engine::Ref<GameplayObject>> members;

 private:
  KEYHOLE_REFLECTED(Group);
};

// The level's groups. Not a singleton: each group action names the manager it uses.
class GroupManager final : public engine::Component {
 public:
  std::vector<Group>& GroupsList() { return groupsList; }
  // The first group with exactly this name; nullptr when none has it.
  Group* GetGroup(std::string_view groupName);

  const char* TypeName() const override { return "GroupManager"; }

  std::vector<Group> groupsList;

 private:
  KEYHOLE_REFLECTED(GroupManager);
};

}  // namespace keyhole
