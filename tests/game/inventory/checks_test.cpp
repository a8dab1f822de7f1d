// What the content checker says about a level's inventory and collectables: a second inventory
// and an item without a picture are named with their nodes; a cell count below 1 and a
// replacement of an object by itself do not load; the cell template, the panel against the
// settings, the flight times, the collectables' IDs and total, and the sign's template are
// checked across a content folder.
#include <gtest/gtest.h>

#include <map>

#include "engine/content/check.h"
#include "engine/content/loader.h"
#include "tests/game/inventory/inventory_fixture.h"

namespace keyhole::testing {
namespace {

// Loads a scene from text and runs just the inventory check on it, returning each finding as
// "path: message". The text must load without errors; faults that stop a load are tested
// separately below.
std::vector<std::string> InventoryProblems(const std::string& text) {
  engine::Scene scene("Level");
  engine::content::Diagnostics loading;
  EXPECT_TRUE(engine::content::LoadSceneText(text, "Scenes/Level.json", scene, loading))
      << loading.Summary();
  // The checked file holds plain pointers to the scene's roots, so the scene has to stay alive
  // until the check has run.
  engine::content::CheckedFile file{"Scenes/Level.json", {}};
  for (const auto& root : scene.roots())
    file.roots.push_back(root.get());
  engine::content::Diagnostics out;
  // Checks are registered by name. Filtering keeps the findings of other checks out of the result;
  // if the name no longer matched, nothing would run and the list would come back empty.
  for (const auto& check : engine::content::ContentChecks()) {
    if (check.name == "game.inventory") check.run(file, out);
  }
  std::vector<std::string> messages;
  for (const auto& item : out.items)
    messages.push_back(item.path + ": " + item.message);
  return messages;
}

// InventoryA and Key are the accepted counterparts: the first inventory is not reported, and Key
// has a Sprite as its picture. Rope lacks a widget, while Door has one but shares its node with a
// GameplayObject. The findings are expected in the order of the nodes.
TEST_F(InventoryTest, TheCheckerNamesASecondInventoryAndItemsWithoutAPictureOrANodeOfTheirOwn) {
  std::string text = R"({ "nodes": [
      { "id": "a", "name": "InventoryA", "components": [ { "type": "Inventory", "fields": {} } ] },
      { "id": "b", "name": "InventoryB", "components": [ { "type": "Inventory", "fields": {} } ] },
      { "id": "k", "name": "Key", "components": [
          { "type": "Sprite", "fields": {} }, { "type": "InventoryObject", "fields": {} } ] },
      { "id": "r", "name": "Rope", "components": [ { "type": "InventoryObject", "fields": {} } ] },
      { "id": "d", "name": "Door", "components": [ { "type": "Sprite" },
          { "type": "GameplayObject" }, { "type": "InventoryObject" } ] } ] })";
  EXPECT_EQ(InventoryProblems(text),
            (std::vector<std::string>{"InventoryB: a level has one inventory; this is another one",
                                      "Rope: an inventory item needs a widget (its picture) on "
                                      "its node",
                                      "Door: an inventory item cannot share its node with a "
                                      "GameplayObject"}));
}

// These faults are caught while the fields are read, so the load itself must fail; no check gets
// to run. A cellCount of 0 is the nearest value below the allowed range.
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
  // Each case gets a scene and diagnostics of its own, so a problem from one cannot satisfy the
  // next. The message is searched for inside the summary, which leaves the text around it open.
  for (const auto& [text, problem] : cases) {
    engine::Scene scene("Bad");
    engine::content::Diagnostics diagnostics;
    EXPECT_FALSE(engine::content::LoadSceneText(text, "Scenes/Bad.json", scene, diagnostics))
        << problem;
    EXPECT_NE(diagnostics.Summary().find(problem), std::string::npos) << diagnostics.Summary();
  }
}

// A small clean folder: one level with the inventory, its panel and one collectable of an
// authored ID; the settings, the cell template and the sign. Each case replaces some files.
using Files = std::map<std::string, std::string>;

// The values are passed as text and not as numbers so that a case can also write something like
// "six" or "nan" into the file.
std::string AppSettingsXml(const std::string& cells, const std::string& to, const std::string& in,
                           const std::string& sign) {
  return "<AppSettings cellsInInventory=\"" + cells + "\" animationToInventoryTime=\"" + to +
         "\" animationInInventoryTime=\"" + in + "\" specialSignAnimationTime=\"" + sign + "\" />";
}

// Both cellCount and registry are pasted in as raw JSON. The registry is a comma-separated run of
// entries without the surrounding brackets, and an empty string gives an empty list.
std::string LevelJson(const std::string& cellCount, const std::string& registry,
                      const std::string& coin = "coin") {
  return R"({ "nodes": [
      { "id": "inventory", "name": "Inventory", "components": [ { "type": "Inventory" } ] },
      { "id": "panel", "name": "Panel", "components": [ { "type": "InventoryCellBuilder",
          "fields": { "cellPrefab": "UI/Cell", "cellCount": )" +
         cellCount + R"( } } ] },
      { "id": "coin", "name": "Coin", "components": [ { "type": "GameplayObject" } ] },
      { "id": "ids", "name": "Ids", "components": [ { "type": "UniqueGOIDManager",
          "fields": { "idIDContainderList": [ )" +
         registry + R"( ] } } ] } ],
    "assets": [ { "id": "take", "type": "AddItemAndRemoveObject",
                  "fields": { "ActionObject": ")" +
         coin + R"(" } } ] })";
}

// The files agree with one another: 6 cells in the settings and on the panel, and an itemsCount of
// 1 for the one collectable with ID 7. A change to either side of such a pair needs the other
// changed too, or the first case below, which expects no problems, will fail.
Files CleanFolder() {
  return {
      {"Resources/ApplicationSettings/AppSettings.xml", AppSettingsXml("6", "0.6", "0.25", "1.2")},
      {"Resources/UserSettings/CollectedItems.xml",
       R"(<Items itemsCount="1"><CollectedIDs /></Items>)"},
      {"Resources/UI/Cell.json", R"({ "nodes": [ { "id": "cell", "name": "Cell", "components": [
           { "type": "Sprite" }, { "type": "UICellItemController", "fields": { "cellSprite": "cell" } },
           { "type": "BoxCollider" } ] } ] })"},
      {"Resources/GamePrefabs/ItemSignPrefab.json",
       R"({ "nodes": [ { "id": "s", "name": "Sign" } ] })"},
      {"Scenes/Level.json", LevelJson("6", R"({ "ID": 7, "Object": "coin" })")},
  };
}

TEST_F(InventoryTest, TheCheckerNamesPanelSettingsAndCollectableFaultsAcrossAFolder) {
  // The prefixes carry the file, and for the cell the node and template as well, so the expected
  // lines below spell out just what differs.
  const std::string cell = "Scenes/Level.json: Panel: cellPrefab 'UI/Cell': ";
  const std::string app = "Resources/ApplicationSettings/AppSettings.xml: ";
  const std::string items = "Resources/UserSettings/CollectedItems.xml: ";
  const std::string noId = "Scenes/Level.json: Coin: a collectable needs an authored ID";
  // The catalogue lists two levels, but the folder has a scene for "Level" and none for "Later".
  // That makes it a game with a level still to come.
  const char* kCatalogue = R"(<Packs><Pack packNameKey="p" IsHostedContent="False"><PackLevelsList>
      <Level localizationNameKey="l1" sceneName="Level" iconName="i" currentLevelState="Level_Open" />
      <Level localizationNameKey="l2" sceneName="Later" iconName="i" currentLevelState="Level_Close" />
      </PackLevelsList></Pack></Packs>)";
  struct Case {
    Files changed;
    std::vector<std::string> problems;  // the start of each line reported, in order
  };
  // Cases list just the files they change, and an empty change must give no findings. Where a bare
  // prefix or field name is expected, as for "nan" and "six", the rest of the wording is left
  // open. When Other.json repeats ID 7, the duplicate is the one finding: the two coins count as a
  // single ID, which still matches the itemsCount of 1.
  const Case cases[] = {
      {{}, {}},
      {{{"Resources/UI/Cell.json", R"({ "nodes": [ { "id": "c", "name": "Cell" } ] })"}},
       {cell + "the cell template needs a UICellItemController on its root",
        cell + "the cell template needs a BoxCollider on its root"}},
      {{{"Resources/UI/Cell.json", R"({ "nodes": [ { "id": "c", "name": "Cell", "components": [
           { "type": "UICellItemController" }, { "type": "BoxCollider" } ] } ] })"}},
       {cell + "the cell's UICellItemController names no cellSprite"}},
      {{{"Scenes/Level.json", LevelJson("4", R"({ "ID": 7, "Object": "coin" })")}},
       {"Scenes/Level.json: Panel: cellCount 4 differs from cellsInInventory 6"}},
      {{{"Resources/ApplicationSettings/AppSettings.xml", AppSettingsXml("0", "0", "-1", "nan")}},
       {app + "cellsInInventory is 0; the inventory must hold at least one item",
        app + "animationToInventoryTime is 0; a flight time must be a positive number",
        app + "animationInInventoryTime is -1; a flight time must be a positive number", app}},
      {{{"Resources/ApplicationSettings/AppSettings.xml", AppSettingsXml("six", "1", "1", "1")}},
       {app + "cellsInInventory"}},
      // No entry of the registry names the coin; the entry of another object with its ID comes
      // first, so the registry would drop the coin's.
      {{{"Scenes/Level.json", LevelJson("6", "")}},
       {noId, items + "itemsCount is 1, but the levels hold 0 collectables"}},
      {{{"Scenes/Level.json",
         LevelJson("6", R"({ "ID": 7, "Object": "panel" }, { "ID": 7, "Object": "coin" })")}},
       {noId, items + "itemsCount is 1, but the levels hold 0 collectables"}},
      {{{"Scenes/Other.json", LevelJson("6", R"({ "ID": 7, "Object": "coin" })")}},
       {"Scenes/Other.json: Coin: the collectable ID 7 is also that of Coin in Scenes/Level.json"}},
      {{{"Resources/UserSettings/CollectedItems.xml", R"(<Items itemsCount="3" />)"}},
       {items + "itemsCount is 3, but the levels hold 1 collectable with IDs of their own: the "
                "all-collected event would never come"}},
      // While the catalogue names a level still to be built, a total above the collectables
      // found may be theirs; one below is wrong all the same.
      {{{"Resources/UserSettings/CollectedItems.xml", R"(<Items itemsCount="3" />)"},
        {"Resources/UserSettings/PackConfig.xml", kCatalogue}},
       {}},
      {{{"Resources/UserSettings/CollectedItems.xml", R"(<Items itemsCount="0" />)"},
        {"Resources/UserSettings/PackConfig.xml", kCatalogue}},
       {items + "itemsCount is 0, but the levels hold 1 collectable with IDs of their own: the "
                "all-collected event would come before the last one is found"}},
      {{{"Resources/GamePrefabs/ItemSignPrefab.json", ""}},
       {"Scenes/Level.json: missing template 'GamePrefabs/ItemSignPrefab'"}},
  };
  for (const Case& c : cases) {
    // A new folder for each case keeps files added by one, such as Other.json, from reaching the
    // next.
    TempDir content;
    Files files = CleanFolder();
    // Assigning by path either replaces a clean file or adds a new one.
    for (const auto& [path, text] : c.changed)
      files[path] = text;
    for (const auto& [path, text] : files) {
      // Empty text means that the file is not written at all. This is how the last case takes the
      // sign's template away.
      if (!text.empty()) WriteFile(content.path() / path, text);
    }
    engine::content::CheckReport report = engine::content::CheckContent(content.path());
    std::vector<std::string> lines;
    for (const auto& item : report.problems.items) {
      // The menus' own checks of the catalogue (pictures, names, scenes, walkthrough links)
      // are not this test's.
      if (item.file == "Resources/UserSettings/PackConfig.xml" ||
          item.file == "Resources/ApplicationSettings/WalkthroughLinks.xml")
        continue;
      lines.push_back(item.ToString());
    }
    // The sizes must match before the loop below indexes both lists with one counter. As an ASSERT
    // this ends the whole test, so the cases after a mismatch do not run.
    ASSERT_EQ(lines.size(), c.problems.size()) << report.problems.Summary();
    // Calling rfind with position 0 can match at the very start alone, so this tests for a prefix:
    // the expected text must open the line, and whatever follows is not compared.
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].rfind(c.problems[i], 0), 0u) << lines[i];
  }
}

}  // namespace
}  // namespace keyhole::testing
