// An in-level menu host for level texts (tests/game/locations/level_fixture.h): a node "Menus"
// with an InGameMenuController whose panels are inactive children named after their menus
// ("HelpMenu", "WinGameMenu", ...), the background "Background" and the rate prompt "RatePrompt".
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace keyhole::testing {

// Host field, panel node name.
inline const std::vector<std::pair<std::string, std::string>>& MenuHostPanels() {
  static const std::vector<std::pair<std::string, std::string>> panels = {
      {"helpMenuPanel", "HelpMenu"},
      {"gameplayOptionsMenu", "GameplayOptionsMenu"},
      {"howToPlayMenu", "HowToPlayMenu"},
      {"walkthroughsMenu", "WalkthroughsMenu"},
      {"moreGamesMenu", "MoreGamesMenu"},
      {"rateMenu", "RateMenu"},
      {"watchMenu", "WatchVideoMenu"},
      {"winGameMenu", "WinGameMenu"},
      {"secretRoomMenu", "ItemCollectionStatus"},
      {"scarabsStatus", "ScarabsStatus"},
      {"backgroundPanel", "Background"},
      {"blackRateMenu", "RatePrompt"},
  };
  return panels;
}

// The host node (a JSON array element). `id` prefixes the node ids, so two hosts may share a
// level; `skip` leaves one panel field unset.
inline std::string MenuHostNode(const std::string& id = "menus", const std::string& skip = "") {
  std::string fields, children;
  for (const auto& [field, name] : MenuHostPanels()) {
    if (field == skip) continue;
    fields += (fields.empty() ? "" : ", ") + ("\"" + field + "\": \"" + id + "-" + name + "\"");
    children +=
        (children.empty() ? "" : ", ") +
        ("{ \"id\": \"" + id + "-" + name + "\", \"name\": \"" + name + "\", \"active\": false }");
  }
  return "{ \"id\": \"" + id + "\", \"name\": \"Menus\", \"components\": [ " +
         "{ \"type\": \"InGameMenuController\", \"fields\": { " + fields + " } } ], " +
         "\"children\": [ " + children + " ] }";
}

}  // namespace keyhole::testing
