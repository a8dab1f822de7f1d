// The start-up components as a scene file authors them.
#include <gtest/gtest.h>

#include "game/core/build_date_component.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/core/start_initializers.h"
#include "game/net/reachability_manager.h"
#include "tests/support/harness.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;

TEST(AuthoredScene, AStartSceneFileStartsTheGame) {
  // The demo's resources with a scene file of the test's own.
  testing::TempDir content;
  fs::create_directory_symlink(testing::DemoContentDir() / "Resources",
                               content.path() / "Resources");
  testing::WriteFile(content.path() / "Scenes" / "Boot.json", R"({
    // The first scene of a game: the start-up object and the build date.
    "nodes": [
      { "id": "start", "name": "Start",
        "components": [ { "type": "StartGameInitializerObject" }, { "type": "BuildDateComponent" } ] },
      { "id": "net", "name": "ReachabilityManager",
        "components": [ { "type": "ReachabilityManager", "fields": { "sendingInterval": 10 } } ] }
    ]
  })");
  testing::TestGameOptions options;
  options.content = content.path();
  testing::TestGame game(options);
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Boot"));

  auto* start = game.engine().scenes().FindFirst<StartGameInitializerObject>();
  ASSERT_NE(start, nullptr);
  EXPECT_NE(start->gameManager(), nullptr);
  EXPECT_EQ(start->packConfigManager()->GetPacksCount(), 2);
  // The monitor the scene brought is the one the game uses, with the authored interval.
  EXPECT_EQ(ReachabilityManager::Instance()->node().name(), "ReachabilityManager");
  EXPECT_EQ(ReachabilityManager::Instance()->sendingInterval, 10.0f);
  EXPECT_EQ(game.engine().scenes().FindObjectsOfType<ReachabilityManager>().size(), 1u);
  game.Step();
  // The shipped build date record hides the date.
  EXPECT_EQ(game.engine().scenes().FindFirst<BuildDateComponent>(), nullptr);
}

}  // namespace
}  // namespace keyhole
