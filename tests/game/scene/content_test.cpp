// Scene objects authored in a content file: the loader builds them with their operations, and
// the stored registry gives an authored object its stored ID.
#include <gtest/gtest.h>

#include "engine/content/loader.h"
#include "engine/engine.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/ids/unique_goid_manager.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

// Checks authored gameplay objects along two routes. The first test loads a scene from the fixture
// directory into a running game and reads operations and IDs from the live components. The second
// parses a scene text held in memory into a scene of its own, where the load must fail and the
// diagnostics must describe the mistakes. Neither test renders frames.
TEST(SceneContent, AuthoredObjectsLoadWithOperationsAndStoredIDs) {
  TestGameOptions options;
  options.content = FixtureDir("scene");
  options.renderFrames = false;
  TestGame game(options);
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Playground"));
  engine::Node* lamp = game.engine().scenes().FindNode("Lamp");
  ASSERT_NE(lamp, nullptr);
  auto* object = lamp->GetComponent<GameplayObject>();
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->OperationsList().size(), 2u);
  EXPECT_EQ(object->OperationsList()[1].GameEvent(), GameplayEvent::FirstClick);
  EXPECT_TRUE(object->OperationsList()[1].IsOnlyOnce());
  EXPECT_EQ(object->OperationsList()[0].GameAction()->ClassName(), "TraceAction");

  EXPECT_EQ(object->ID().ID(), 4242);
  EXPECT_EQ(object->ID().ToString(), "[Gameplay] Lamp, ID: 4242");
  // The registration message must be absent for Lamp, whose ID comes from the registry, and
  // present for Box below.
  EXPECT_FALSE(game.log().Contains("for obj Lamp"));
  // An object the registry does not know is registered at run time.
  auto* box = game.engine().scenes().FindNode("Box")->GetComponent<GameplayObject>();
  EXPECT_NE(box->ID().ID(), -1);
  EXPECT_TRUE(game.log().Contains("for obj Box (Node)"));
}

TEST(SceneContent, AuthoringMistakesInOperationsAreReported) {
  TestGameOptions options;
  options.content = FixtureDir("scene");
  options.renderFrames = false;
  TestGame game(options);
  // One mistake per operation: the first names no held object, the second names the node "a",
  // which is a gameplay object and not an inventory one, and the third has no gameAction.
  const char* text = R"({
    "nodes": [
      { "id": "a", "components": [ { "type": "Sprite", "fields": {} },
          { "type": "GameplayObject", "fields": { "operationsList": [
              { "gameEvent": "ClickWithInventoryObject", "gameAction": "act" },
              { "gameEvent": "ClickWithInventoryObject", "gameAction": "act",
                "holdingInventoryObject": "a" },
              { "gameEvent": "SimpleClick" } ] } } ] } ],
    "assets": [ { "id": "act", "type": "TraceAction", "fields": { "Message": "hi" } } ]
  })";
  engine::Scene scene("Mistakes");
  engine::content::Diagnostics diagnostics;
  // The load returns false, but it must not stop at the first mistake, since all three are looked
  // up in the same summary.
  EXPECT_FALSE(engine::content::LoadSceneText(text, "Scenes/Mistakes.json", scene, diagnostics));
  std::string summary = diagnostics.Summary();
  EXPECT_NE(summary.find("operationsList[0]: a ClickWithInventoryObject operation names no"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("operationsList[1]: holdingInventoryObject names a gameplay object"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("gameAction"), std::string::npos) << summary;
}

}  // namespace
}  // namespace keyhole::testing
