// Shared by the location, navigation, action and mentor tests: a headless game that loads a
// level written as content text (a UI root with an event camera, then the nodes a test gives),
// and reads back the trace lines the level's actions wrote.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/loader.h"
#include "engine/engine.h"
#include "game/locations/location.h"
#include "game/locations/location_manager.h"
#include "tests/support/harness.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::testing {

// A GameLocation node whose EnterLocation and LeaveLocation operations trace "enter <id>" and
// "leave <id>". `flags` are extra location fields ("\"_isRoot\": true"), `operations` extra
// location operations, `children` the node's children (JSON array elements).
struct RoomText {
  std::string id;
  std::string flags;
  std::string operations;
  std::string children;
};

inline std::string RoomNode(const RoomText& room) {
  std::string fields = room.flags.empty() ? "" : room.flags + ", ";
  std::string ops = R"({ "locationEvent": "EnterLocation", "locationAction": "enter-)" + room.id +
                    R"(" }, { "locationEvent": "LeaveLocation", "locationAction": "leave-)" +
                    room.id + R"(" })";
  if (!room.operations.empty()) ops += ", " + room.operations;
  return R"({ "id": ")" + room.id + R"(", "name": ")" + room.id + R"(", "layer": "UI",
      "components": [ { "type": "GameLocation", "fields": { )" +
         fields + R"("operationsList": [ )" + ops + R"( ] } } ],
      "children": [ )" +
         room.children + R"( ] })";
}

inline std::string RoomAssets(const RoomText& room) {
  return R"({ "id": "enter-)" + room.id +
         R"(", "type": "TraceAction", "fields": { "Message": "enter )" + room.id +
         R"(" } }, { "id": "leave-)" + room.id +
         R"(", "type": "TraceAction", "fields": { "Message": "leave )" + room.id + R"(" } })";
}

// A level: the interface root (720 units high, one unit a pixel on 1280x720) with its camera,
// the rooms under it, `nodes` beside them, and the rooms' trace actions plus `assets`.
inline std::string LevelText(const std::vector<RoomText>& rooms, const std::string& nodes = "",
                             const std::string& assets = "") {
  std::string children = R"({ "id": "camera", "name": "Camera", "layer": "UI",
      "components": [ { "type": "Camera", "fields": {} }, { "type": "EventCamera", "fields": {} } ] })";
  std::string assetList;
  for (const RoomText& room : rooms) {
    children += ", " + RoomNode(room);
    assetList += (assetList.empty() ? "" : ", ") + RoomAssets(room);
  }
  if (!nodes.empty()) children += ", " + nodes;
  if (!assets.empty()) assetList += (assetList.empty() ? "" : ", ") + assets;
  return R"({ "nodes": [ { "id": "ui", "name": "UI Root", "layer": "UI",
      "components": [ { "type": "Root", "fields": { "designHeight": 720 } } ],
      "children": [ )" +
         children + R"( ] } ], "assets": [ )" + assetList + " ] }";
}

class LevelTest : public ::testing::Test {
 protected:
  LevelTest() : game_(Options()) {}
  explicit LevelTest(TestGameOptions options) : game_(std::move(options)) {}

  static TestGameOptions Options() {
    TestGameOptions options;
    options.renderFrames = false;
    return options;
  }

  // Loads the text as the active scene "Level" and fetches the location manager (which starts
  // the level). Fails the test on a loading error.
  LocationManager* Load(const std::string& text) {
    game_.engine().scenes().RegisterBuilder("Level", [text](engine::Scene& scene) {
      engine::content::Diagnostics diagnostics;
      bool loaded = engine::content::LoadSceneText(text, "Scenes/Level.json", scene, diagnostics);
      EXPECT_TRUE(loaded) << diagnostics.Summary();
    });
    EXPECT_TRUE(game_.engine().scenes().LoadSceneNow("Level"));
    return LocationManager::Instance();
  }

  engine::Node* Node(const std::string& name) { return game_.engine().scenes().FindNode(name); }
  // Finds inactive nodes too.
  template <class T>
  T* Find(const std::string& name) {
    for (T* component : game_.engine().scenes().FindObjectsOfType<T>(true)) {
      if (component->node().name() == name) return component;
    }
    ADD_FAILURE() << "no " << name;
    return nullptr;
  }
  Location* Room(const std::string& name) { return Find<Location>(name); }

  // Taps the screen over a node through the touch dispatcher.
  void TapNode(const std::string& name) {
    engine::Node* node = Node(name);
    ASSERT_NE(node, nullptr) << name;
    auto point = toolkit::ScreenPointOf(*node);
    ASSERT_TRUE(point.has_value()) << name;
    game_.Tap(*point);
  }

  // The trace lines written since the last call: action lines without "ACTION! ", and the
  // mentor actions' lines ("Show mentor", "Show message: ...", "Hide mentor") as they are.
  std::vector<std::string> Trace() {
    std::vector<std::string> lines;
    for (const std::string& message : game_.log().Messages()) {
      if (message.rfind("ACTION! ", 0) == 0) {
        lines.push_back(message.substr(8));
      } else if (message.rfind("Show message: ", 0) == 0 || message == "Show mentor" ||
                 message == "Show right mentor" || message == "Show left mentor" ||
                 message == "Hide mentor") {
        lines.push_back(message);
      }
    }
    game_.log().Clear();
    return lines;
  }

  TestGame game_;
};

}  // namespace keyhole::testing
