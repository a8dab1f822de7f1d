// Two games in one process keep apart: singletons, settings, level hooks, the probe factory and
// the log are each game's own, and one game ending leaves the other running.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/core/start_initializers.h"
#include "game/net/reachability_manager.h"
#include "game/scene/level_links.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "tests/game/core/catalogue_fixture.h"
#include "tests/support/harness.h"

namespace keyhole {
namespace {

using testing::TestGame;

class NeverReachable final : public ReachabilityProbe {
 public:
  ReachabilityStatus Check() override { return ReachabilityStatus::NotReachable; }
};

TEST(TwoGames, SingletonsSettingsHooksAndLogsAreEachGamesOwn) {
  TestGame a;
  TestGame b;

  a.engine().MakeCurrent();
  ReachabilityManager::SetProbeFactory([] { return std::make_unique<NeverReachable>(); });
  StartLevelInitializerObject::LocationManagerHook() = [] { return nullptr; };
  GameManager* managerA = GameManager::Instance();
  auto prefsA = UserSettings::Get<UserPrefs>();
  prefsA->MuteMusic = true;
  UserSettings::Set(prefsA);
  engine::log::Info("only in a");

  b.engine().MakeCurrent();
  EXPECT_FALSE(GameManager::HasInstance());
  // b has the hook its location subsystem installed, not a's replacement.
  ASSERT_TRUE(StartLevelInitializerObject::LocationManagerHook());
  EXPECT_NE(StartLevelInitializerObject::LocationManagerHook()(), nullptr);
  GameManager* managerB = GameManager::Instance();
  ASSERT_NE(managerB, nullptr);
  EXPECT_NE(managerB, managerA);
  EXPECT_EQ(b.engine().scenes().FindObjectsOfType<GameManager>().size(), 1u);
  EXPECT_NE(UserSettings::Get<UserPrefs>(), prefsA);
  EXPECT_FALSE(UserSettings::Get<UserPrefs>()->MuteMusic);
  EXPECT_EQ(ReachabilityManager::Instance()->CurrentReachabilityStatus(),
            ReachabilityStatus::Reachable);  // the default probe, not a's
  EXPECT_FALSE(b.log().Contains("only in a"));
  EXPECT_TRUE(a.log().Contains("only in a"));

  a.engine().MakeCurrent();
  EXPECT_EQ(GameManager::Instance(), managerA);
  EXPECT_EQ(ReachabilityManager::Instance()->CurrentReachabilityStatus(),
            ReachabilityStatus::NotReachable);
  // Each store wrote to its own game's data folder.
  auto muted = [](const TestGame& game) {
    std::string text = testing::ReadFile(testing::UserFile(game.dataDir(), "UserPrefs"));
    return text.find("mutemusic=\"true\"") != std::string::npos;
  };
  EXPECT_TRUE(muted(a));
  EXPECT_FALSE(muted(b));
}

TEST(TwoGames, OneGameEndingLeavesTheOtherRunning) {
  auto a = std::make_unique<TestGame>();
  GameManager* managerA = GameManager::Instance();
  PackConfigManager::Instance()->SetActualLevelIndex(1);
  bool bLinkAsked = false;
  {
    TestGame b;
    GameManager::Instance();
    b.Step(3);
    LevelLinks::Current().findInventory = [&bLinkAsked]() -> InventoryLink* {
      bLinkAsked = true;
      return nullptr;
    };
  }
  // b was current when it ended; a takes over with its singletons and links as they were.
  EXPECT_EQ(engine::Engine::TryGet(), &a->engine());
  EXPECT_EQ(GameManager::Instance(), managerA);
  EXPECT_EQ(PackConfigManager::Instance()->ActualLevelIndex(), 1);
  InventoryLink::Current();
  EXPECT_FALSE(bLinkAsked);
  a->Step(3);
  EXPECT_EQ(a->engine().scenes().FindObjectsOfType<GameManager>().size(), 1u);
}

}  // namespace
}  // namespace keyhole
