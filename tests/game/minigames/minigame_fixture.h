// Shared by the minigame tests: pieces, minigame nodes and their trace actions as content text,
// on top of the location level fixture.
#pragma once

#include <string>

#include "game/minigames/minigame.h"
#include "game/minigames/win_rule.h"
#include "tests/game/locations/level_fixture.h"

namespace keyhole::testing {

// A 60x60 gameplay object at (x, y) with a collider; `extra` adds components (JSON elements).
inline std::string PieceNode(const std::string& name, int x, int y, const std::string& extra = "") {
  return R"({ "id": ")" + name + R"(", "name": ")" + name + R"(", "layer": "UI",
      "transform": { "position": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(, 0] },
      "components": [ { "type": "Sprite", "fields": { "width": 60, "height": 60 } },
                      { "type": "BoxCollider", "fields": { "size": [60, 60, 1] } },
                      { "type": "GameplayObject", "fields": {} })" +
         (extra.empty() ? "" : ", " + extra) + " ] }";
}

// A minigame node whose five events trace "<event> <name>" (start, first, again, won, left).
// `flags` are extra minigame fields, `children` its pieces.
inline std::string MinigameNode(const std::string& name, const std::string& rule,
                                const std::string& flags, const std::string& children) {
  std::string ops;
  for (const char* event : {"RunMiniGame", "RunMiniGameFirstTime", "RunMiniGameNotFirstTime",
                            "WinMinigame", "LeaveMinigame"}) {
    if (!ops.empty()) ops += ", ";
    ops += R"({ "minigameEvent": ")" + std::string(event) + R"(", "minigameAction": ")" + event +
           "-" + name + R"(" })";
  }
  std::string fields = R"("_winRule": ")" + rule + R"(", "_minigameOperations": [ )" + ops + " ]";
  if (!flags.empty()) fields += ", " + flags;
  return R"({ "id": ")" + name + R"(", "name": ")" + name + R"(", "layer": "UI",
      "components": [ { "type": "Minigame", "fields": { )" +
         fields + R"( } } ], "children": [ )" + children + " ] }";
}

// The trace actions of MinigameNode: "start M", "first M", "again M", "won M", "left M".
inline std::string MinigameAssets(const std::string& name) {
  const std::pair<const char*, const char*> events[] = {{"RunMiniGame", "start"},
                                                        {"RunMiniGameFirstTime", "first"},
                                                        {"RunMiniGameNotFirstTime", "again"},
                                                        {"WinMinigame", "won"},
                                                        {"LeaveMinigame", "left"}};
  std::string assets;
  for (const auto& [event, word] : events) {
    if (!assets.empty()) assets += ", ";
    assets += R"({ "id": ")" + std::string(event) + "-" + name +
              R"(", "type": "TraceAction", "fields": { "Message": ")" + word + " " + name +
              R"(" } })";
  }
  return assets;
}

class MinigameTest : public LevelTest {
 protected:
  GameplayObject* Piece(const std::string& name) { return Find<GameplayObject>(name); }
  Minigame* Game(const std::string& name) { return Find<Minigame>(name); }
  template <class T = GameplayAction>
  T& Asset(const std::string& id) {
    for (const auto& asset : game_.scene().assets()) {
      auto* typed = dynamic_cast<T*>(asset.get());
      if (typed && typed->GetName() == id) return *typed;
    }
    throw std::runtime_error("no asset " + id);
  }
};

}  // namespace keyhole::testing
