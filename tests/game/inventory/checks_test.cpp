// What the content checker says about a level's inventory: a second inventory and an item
// without a picture are named with their nodes; a cell count below 1 and a replacement of an
// object by itself do not load.
#include <gtest/gtest.h>

#include "engine/content/check.h"
#include "engine/content/loader.h"
#include "tests/game/inventory/inventory_fixture.h"

namespace keyhole::testing {
namespace {

// Loads the text into a scene of its own, runs only the inventory check on it and returns each
// problem as "node path: message", in the order reported.
std::vector<std::string> InventoryProblems(const std::string& text) {
  engine::Scene scene("Level");
  engine::content::Diagnostics loading;
  // An `EXPECT` and not an `ASSERT`, because gtest's fatal assertions return without a value and
  // so do not compile in a function that returns one.
  EXPECT_TRUE(engine::content::LoadSceneText(text, "Scenes/Level.json", scene, loading))
      << loading.Summary();
  engine::content::CheckedFile file{"Scenes/Level.json", {}};
  // The file holds plain pointers to nodes the scene owns, so `scene` has to live until the check
  // has run.
  for (const auto& root : scene.roots())
    file.roots.push_back(root.get());
  engine::content::Diagnostics out;
  // Problems from other checks are left out. If no check had this name the list would be empty,
  // and a test that expects messages would fail.
  for (const auto& check : engine::content::ContentChecks()) {
    if (check.name == "game.inventory") check.run(file, out);
  }
  std::vector<std::string> messages;
  for (const auto& item : out.items)
    messages.push_back(item.path + ": " + item.message);
  return messages;
}

// Only the second inventory is reported, not the first. `Key` has a sprite and passes; `Rope` has
// no widget and is named.
TEST_F(InventoryTest, TheCheckerNamesASecondInventoryAndAnItemWithoutAPicture) {
  std::string text = R"({ "nodes": [
      { "id": "a", "name": "InventoryA", "components": [ { "type": "Inventory", "fields": {} } ] },
      { "id": "b", "name": "InventoryB", "components": [ { "type": "Inventory", "fields": {} } ] },
      { "id": "k", "name": "Key", "components": [
          { "type": "Sprite", "fields": {} }, { "type": "InventoryObject", "fields": {} } ] },
      { "id": "r", "name": "Rope", "components": [ { "type": "InventoryObject", "fields": {} } ] } ] })";
  EXPECT_EQ(InventoryProblems(text),
            (std::vector<std::string>{"InventoryB: a level has one inventory; this is another one",
                                      "Rope: an inventory item needs a widget (its picture) on "
                                      "its node"}));
}

// These faults stop the load itself, so no content check is run. The first case asks for 0 cells,
// the second gives the ID `k` as both the removed and the added object.
TEST_F(InventoryTest, BadPanelAndReplacementFieldsDoNotLoad) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({ "nodes": [ { "id": "p", "name": "Panel", "components": [
           { "type": "InventoryCellBuilder", "fields": { "cellCount": 0, "cellPrefab": "UI/InventoryCell" } } ] } ] })",
       "cellCount must be at least 1"},
      {R"({ "nodes": [ { "id": "k", "name": "Key", "components": [
           { "type": "Sprite", "fields": {} }, { "type": "InventoryObject", "fields": {} } ] } ],
         "assets": [ { "id": "swap", "type": "RemoveObjectAndAddObjectToInventory",
           "fields": { "RemoveObject": "k", "AddObject": "k" } } ] })",
       "RemoveObject and AddObject name the same object"},
  };
  // Each case gets a new scene and new diagnostics, so a message from one cannot satisfy the
  // other.
  for (const auto& [text, problem] : cases) {
    engine::Scene scene("Bad");
    engine::content::Diagnostics diagnostics;
    EXPECT_FALSE(engine::content::LoadSceneText(text, "Scenes/Bad.json", scene, diagnostics))
        << problem;
    // Looks for the message as a part of the summary, which leaves room for other text such as a
    // file name.
    EXPECT_NE(diagnostics.Summary().find(problem), std::string::npos) << diagnostics.Summary();
  }
}

}  // namespace
}  // namespace keyhole::testing
