// The game's singleton check, run through the content checker's registration hook.
#include <gtest/gtest.h>

#include "engine/content/check.h"
#include "tests/support/harness.h"

namespace keyhole {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(SingletonCheck, ReportsASecondActiveInstanceInAFile) {
  TempDir content;
  // Two active GameManagers, one more under an inactive parent (never found by the game, so no
  // problem), and one PackConfigManager next to them (a different singleton).
  WriteFile(content.path() / "Scenes" / "Level.json", R"({ "nodes": [
    { "id": "managers", "name": "Managers", "children": [
      { "id": "a", "name": "A", "components": [ { "type": "GameManager" } ] },
      { "id": "b", "name": "B", "components": [ { "type": "GameManager" },
                                                { "type": "PackConfigManager" } ] } ] },
    { "id": "off", "name": "Off", "active": false, "children": [
      { "id": "c", "name": "C", "components": [ { "type": "GameManager" } ] } ] } ] })");
  // A template is checked on its own: one instance there is fine.
  WriteFile(
      content.path() / "Resources" / "Managers.json",
      R"({ "nodes": [ { "id": "m", "name": "M", "components": [ { "type": "GameManager" } ] } ] })");

  testing::TestGameOptions options;
  options.content = content.path();
  options.renderFrames = false;
  testing::TestGame game(options);
  engine::content::CheckReport report = engine::content::CheckContent(content.path());
  ASSERT_EQ(report.problems.items.size(), 1u) << report.problems.Summary();
  EXPECT_EQ(report.problems.items[0].ToString(),
            "Scenes/Level.json: Managers/B: a second GameManager (the first is on Managers/A); "
            "the game uses one instance, so this one is ignored");
}

}  // namespace
}  // namespace keyhole
