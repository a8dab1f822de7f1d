/*
 * Checks the game's central manager from the outside: what start-up creates and in which order,
 * and how collected items, ads, the internet check, pausing and the object's lifetime behave. A
 * test that needs saved data builds a TestGame, writes the user files, and only then loads a scene
 * or touches GameManager::Instance(), because that first access reads them. Results are read from
 * return values, raised events, the log and the files written back. The ad tests swap in their own
 * video service and decide when the video closes. The final test builds no TestGame and covers a
 * singleton without an engine.
 */
#include "game/core/game_manager.h"

#include <gtest/gtest.h>

#include "engine/ads.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_constants.h"
#include "game/core/pack_config_manager.h"
#include "game/core/start_initializers.h"
#include "game/net/reachability_manager.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "tests/game/core/catalogue_fixture.h"
#include "tests/support/harness.h"
#include "toolkit/localization.h"

namespace keyhole {
namespace {

using testing::TestGame;
using testing::TestGameOptions;
using testing::UserFile;
namespace fs = std::filesystem;

// The order of the persistent roots stands in for the order in which the nodes became persistent,
// so comparing the whole vector checks the sequence of start-up as well as which nodes exist.
std::vector<std::string> PersistentRootNames(TestGame& game) {
  std::vector<std::string> names;
  for (const auto& root : game.engine().scenes().persistentScene().roots())
    names.push_back(root->name());
  return names;
}

// The monitor's default probe reads Reachable without asking the network.
using GameManagerTest = ::testing::Test;

TEST_F(GameManagerTest, StartUpRunsItsStepsInOrder) {
  TestGame game;
  // Level 2 is written before the scene loads so that a restored value can be told from the
  // shipped record, which gives -1.
  testing::WriteFile(UserFile(game.dataDir(), "UserData"),
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<UserData savedlevelindex=\"2\" collecteditemscount=\"1\" />\n");
  game.engine().scenes().RegisterBuilder("Boot", [](engine::Scene& scene) {
    scene.CreateNode("Start")->AddComponent<StartGameInitializerObject>();
  });
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Boot"));

  auto* start = game.engine().scenes().FindFirst<StartGameInitializerObject>();
  ASSERT_NE(start, nullptr);
  GameManager* manager = start->gameManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager, GameManager::Instance());
  EXPECT_EQ(start->packConfigManager(), PackConfigManager::Instance());

  // The initializer fetched the catalogue first; the manager then marked itself to survive,
  // made the audio nodes, and created the reachability monitor last.
  EXPECT_EQ(PersistentRootNames(game),
            (std::vector<std::string>{"PackConfigManager", "GameManager", "SoundObjectsPool",
                                      "ReachabilityManager"}));
  EXPECT_TRUE(game.log().Contains("System language: English; Localization language: English"));
  EXPECT_EQ(PackConfigManager::Instance()->ActualLevelIndex(), 2);  // restored
  // A saved level does not bring a pack with it: the pack index stays at -1, so there is no actual
  // pack yet.
  EXPECT_EQ(PackConfigManager::Instance()->ActualPackIndex(), -1);

  SoundHandler* background = manager->AudioManager().BackgroundPlayer();
  ASSERT_NE(background, nullptr);
  ASSERT_NE(background->Audio()->clip, nullptr);
  EXPECT_EQ(background->Audio()->clip->name(), GameConstants::BackgroundSound);
  EXPECT_TRUE(background->IsPlaying());
  EXPECT_TRUE(background->IsLooping());

  EXPECT_EQ(manager->lastTransition.size(), 5u);
  for (const auto& [menu, target] : manager->lastTransition)
    EXPECT_EQ(target, GameConstants::SceneStartMenu);
  EXPECT_EQ(manager->lastTransition.count(TransitionMenuType::transition_SecretRoom), 0u);
  EXPECT_EQ(ReachabilityManager::Instance()->History().size(), 1u);  // polled once at once
}

TEST_F(GameManagerTest, WithoutAnInitializerTheManagerLoadsTheCatalogueItself) {
  TestGame game;
  GameManager* manager = GameManager::Instance();
  ASSERT_NE(manager, nullptr);
  // Touching the manager first changes the order: it becomes persistent and makes the audio pool
  // before the catalogue appears, whereas the start-up test has the catalogue in front because the
  // initializer fetched it.
  EXPECT_EQ(PersistentRootNames(game),
            (std::vector<std::string>{"GameManager", "SoundObjectsPool", "PackConfigManager",
                                      "ReachabilityManager"}));
  EXPECT_EQ(PackConfigManager::Instance()->ActualLevelIndex(), -1);  // the shipped UserData
}

TEST_F(GameManagerTest, MutedMusicSetsTheTrackWithoutPlayingIt) {
  TestGame game;
  testing::WriteFile(UserFile(game.dataDir(), "UserPrefs"),
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<UserPrefs mutemusic=\"true\" mutesfx=\"true\" />\n");
  GameManager* manager = GameManager::Instance();
  class AudioManager& audio = manager->AudioManager();
  EXPECT_TRUE(audio.MuteMusic());
  EXPECT_TRUE(audio.MuteSFX());
  SoundHandler* background = audio.BackgroundPlayer();
  ASSERT_NE(background->Audio()->clip, nullptr);
  EXPECT_EQ(background->Audio()->clip->name(), GameConstants::BackgroundSound);
  EXPECT_FALSE(background->IsPlaying());
  EXPECT_FALSE(background->Audio()->isPlaying());
}

TEST_F(GameManagerTest, LanguageFollowsTheSystemOrFallsBackToTheFirstKnown) {
  struct Case {
    const char* system;
    const char* chosen;
  };
  // German and French are known and chosen as they are. Klingon and Unknown match no language, and
  // both end at English, the first known one.
  for (Case c : {Case{"German", "German"}, Case{"French", "French"}, Case{"Klingon", "English"},
                 Case{"Unknown", "English"}}) {
    SCOPED_TRACE(c.system);
    TestGameOptions options;
    options.language = c.system;
    // Each case needs a game of its own, since the language is settled while the manager is being
    // created and a second Instance() call would return the existing manager.
    TestGame game(options);
    GameManager::Instance();
    EXPECT_EQ(toolkit::Localization::Current().currentLanguage(), c.chosen);
    EXPECT_TRUE(game.log().Contains(std::string("System language: ") + c.system +
                                    "; Localization language: " + c.chosen));
  }
}

TEST_F(GameManagerTest, CollectedItemsCountClampsOnWriteAndRaisesEvents) {
  TestGame game;
  // The shipped game has 7 collectable items; a saved count above that is kept until written.
  testing::WriteFile(UserFile(game.dataDir(), "UserData"),
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<UserData savedlevelindex=\"0\" collecteditemscount=\"9\" />\n");
  GameManager* manager = GameManager::Instance();
  ASSERT_EQ(manager->MaxItemsCount(), 7);
  EXPECT_EQ(manager->CollectedItemsCount(), 9);
  EXPECT_TRUE(manager->IsItemCollected());

  std::vector<int> changes;
  int collected = 0;
  manager->onItemsCountChanged.Subscribe([&](int count) { changes.push_back(count); });
  manager->onItemsCollected.Subscribe([&] { ++collected; });

  // The writes 9, 7, -3 and 4 are stored as 7, 7, 0 and 4. The second write leaves the count at 7
  // and still raises onItemsCountChanged, so a subscriber cannot take the event as proof of a new
  // value.
  manager->SetCollectedItemsCount(9);
  manager->SetCollectedItemsCount(7);
  manager->SetCollectedItemsCount(-3);
  manager->SetCollectedItemsCount(4);
  EXPECT_EQ(changes, (std::vector<int>{7, 7, 0, 4}));
  EXPECT_EQ(collected, 2);  // reaching the maximum twice raises twice
  EXPECT_EQ(manager->MissingItemsCount(), 3);
  EXPECT_NE(
      testing::ReadFile(UserFile(game.dataDir(), "UserData")).find("collecteditemscount=\"4\""),
      std::string::npos);
}

TEST_F(GameManagerTest, SecretRoomNeedsEveryItemAndANewRequest) {
  TestGame game;
  GameManager* manager = GameManager::Instance();
  // Six of 7 items are too few: the request is judged against the count at the moment of the call,
  // not when IsSecretRoom is read later.
  manager->SetCollectedItemsCount(6);
  manager->SetIsSecretRoom(true);
  EXPECT_FALSE(manager->IsSecretRoom());

  manager->SetCollectedItemsCount(7);
  EXPECT_FALSE(manager->IsSecretRoom());  // the earlier request was not kept
  manager->SetIsSecretRoom(true);
  EXPECT_TRUE(manager->IsSecretRoom());
  manager->SetIsSecretRoom(false);
  EXPECT_FALSE(manager->IsSecretRoom());
}

TEST_F(GameManagerTest, AdsFlagSavesEveryWriteAndRaisesOnChange) {
  TestGame game;
  GameManager* manager = GameManager::Instance();
  int changes = 0;
  manager->OnAdChanged.Subscribe([&] { ++changes; });
  ASSERT_FALSE(manager->bIsAdsEnabled());

  // The file is removed first because its mere presence would prove nothing; it can only come back
  // if the setter writes it.
  fs::remove(UserFile(game.dataDir(), "UserPrefs"));
  manager->SetbIsAdsEnabled(false);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(fs::exists(UserFile(game.dataDir(), "UserPrefs")));  // saved all the same
  manager->SetbIsAdsEnabled(true);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(manager->bIsAdsEnabled());
  EXPECT_NE(testing::ReadFile(UserFile(game.dataDir(), "UserPrefs")).find("isadenable=\"true\""),
            std::string::npos);
}

// An ad service that has a video ready and closes it when the test says.
class ReadyVideoAds final : public engine::VideoAdService {
 public:
  bool IsReady(const std::string& placement) override { return placement == "rewardedVideo"; }
  void Show(const std::string& placement, std::function<void(ShowResult)> onClosed) override {
    shown.push_back(placement);
    pending = std::move(onClosed);
  }
  // The callback is taken out and cleared before it runs, so one that calls Show again keeps its
  // new pending callback, and a second Close does nothing. The explicit nullptr matters because a
  // moved-from std::function is left in an unspecified state.
  void Close(ShowResult result) {
    auto closed = std::move(pending);
    pending = nullptr;
    if (closed) closed(result);
  }
  std::vector<std::string> shown;
  std::function<void(ShowResult)> pending;
};

TEST_F(GameManagerTest, ShowAdVideoWaitsForAReadyVideoOnlyWhenAdsAreOn) {
  TestGame game;
  GameManager* manager = GameManager::Instance();
  int calls = 0;
  auto callback = [&] { ++calls; };

  manager->ShowAdVideo(callback);  // the default service has no video
  EXPECT_EQ(calls, 1);

  auto ads = std::make_unique<ReadyVideoAds>();
  ReadyVideoAds* service = ads.get();
  engine::SetVideoAdService(std::move(ads));
  manager->ShowAdVideo(callback);  // ads are off
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(service->shown.empty());

  manager->SetbIsAdsEnabled(true);
  // Skipped and failed videos continue the game just as finished ones do; the callback takes no
  // result and cannot tell them apart.
  for (auto result :
       {engine::VideoAdService::ShowResult::Finished, engine::VideoAdService::ShowResult::Skipped,
        engine::VideoAdService::ShowResult::Failed}) {
    int before = calls;
    manager->ShowAdVideo(callback);
    EXPECT_EQ(calls, before);  // not before the video closes
    service->Close(result);
    EXPECT_EQ(calls, before + 1);
  }
  EXPECT_EQ(service->shown, (std::vector<std::string>(3, "rewardedVideo")));
}

// The continuation of an ad runs exactly once whatever the service does: it never reports the
// close (the watchdog goes on after kAdWatchdogSeconds), reports it twice, reports it after the
// watchdog, or reports it inside Show.
TEST_F(GameManagerTest, TheAdContinuationRunsOnceBehindAWatchdog) {
  TestGameOptions options;
  options.renderFrames = false;
  TestGame game(options);
  GameManager* manager = GameManager::Instance();
  auto ads = std::make_unique<ReadyVideoAds>();
  ReadyVideoAds* service = ads.get();
  engine::SetVideoAdService(std::move(ads));
  manager->SetbIsAdsEnabled(true);
  const double watchdog = GameManager::kAdWatchdogSeconds;
  using Result = engine::VideoAdService::ShowResult;

  int calls = 0;
  manager->ShowAdVideo([&] { ++calls; });
  // With the 60 s watchdog this stops at 59 s, and the next step of 2 s carries the clock to 61 s,
  // so the limit is crossed between the two checks.
  game.StepSeconds(watchdog - 1);
  EXPECT_EQ(calls, 0) << "a long video is waited for";
  game.StepSeconds(2);
  EXPECT_EQ(calls, 1) << "a close that never comes is given up on";
  EXPECT_TRUE(game.log().Contains("did not close within 60 s"));
  // The service still holds its callback, since the watchdog did not go through Close; calling it
  // now must find the continuation already used.
  service->Close(Result::Finished);  // the late report
  EXPECT_EQ(calls, 1);

  calls = 0;
  manager->ShowAdVideo([&] { ++calls; });
  // Copied out of the service because Close clears the callback after one use and could not report
  // twice.
  std::function<void(Result)> report = service->pending;
  report(Result::Finished);
  report(Result::Failed);
  game.StepSeconds(watchdog + 1);
  EXPECT_EQ(calls, 1) << "a second report and the watchdog find the continuation gone";

  // A service that reports inside Show.
  class AtOnce final : public engine::VideoAdService {
   public:
    bool IsReady(const std::string&) override { return true; }
    // The callback runs before Show returns, so the manager must have everything the continuation
    // needs in place before it calls Show.
    void Show(const std::string&, std::function<void(ShowResult)> onClosed) override {
      onClosed(ShowResult::Skipped);
    }
  };
  engine::SetVideoAdService(std::make_unique<AtOnce>());
  calls = 0;
  manager->ShowAdVideo([&] { ++calls; });
  EXPECT_EQ(calls, 1);
  // Waits past the limit, since a watchdog started for this ad must not run the continuation a
  // second time.
  game.StepSeconds(watchdog + 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(GameManagerTest, InternetAvailabilityRunsExactlyOneHandlerAtOnce) {
  TestGame game;
  GameManager* manager = GameManager::Instance();
  auto* reachability = ReachabilityManager::Instance();
  for (auto status : {ReachabilityStatus::Reachable, ReachabilityStatus::NotReachable}) {
    reachability->SetCurrentReachabilityStatus(status);
    int success = 0, error = 0;
    manager->IsInternetAvailable([&] { ++success; }, [&] { ++error; });
    EXPECT_EQ(success, status == ReachabilityStatus::Reachable ? 1 : 0);
    EXPECT_EQ(error, status == ReachabilityStatus::Reachable ? 0 : 1);
    manager->IsInternetAvailable(nullptr, nullptr);  // no handler is fine
  }
}

TEST_F(GameManagerTest, PauseSavesTheActualLevelAndResumeDoesNothing) {
  TestGame game;
  GameManager::Instance();
  PackConfigManager::Instance()->SetActualLevelIndex(1);
  const fs::path userData = UserFile(game.dataDir(), "UserData");

  // SetActualLevelIndex has already written this file, so it is removed to make the save on pause
  // visible.
  fs::remove(userData);
  game.engine().app().SetPaused(true);
  ASSERT_TRUE(fs::exists(userData));
  EXPECT_NE(testing::ReadFile(userData).find("savedlevelindex=\"1\""), std::string::npos);

  fs::remove(userData);
  game.engine().app().SetPaused(false);
  EXPECT_FALSE(fs::exists(userData));
}

TEST_F(GameManagerTest, SingletonsSurviveSceneLoadsAndComeBackAfterDestruction) {
  TestGame game;
  game.engine().scenes().RegisterBuilder("Empty", [](engine::Scene&) {});
  GameManager* manager = GameManager::Instance();
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Empty"));
  EXPECT_EQ(GameManager::Instance(), manager);

  // The Ref turns false once its object is destroyed. The raw pointer does not, and must not be
  // followed after the Step below.
  engine::Ref<GameManager> old = manager;
  engine::Destroy(&manager->node());
  EXPECT_EQ(GameManager::Instance(), manager);  // until the end of the frame
  game.Step();
  EXPECT_FALSE(old);
  // HasInstance asks without creating; Instance() in its place would build a new manager and hide
  // that the old one was gone.
  EXPECT_FALSE(GameManager::HasInstance());
  GameManager* again = GameManager::Instance();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(game.engine().scenes().FindObjectsOfType<GameManager>().size(), 1u);
  // The old manager's audio nodes went with it.
  EXPECT_EQ(game.engine().scenes().FindObjectsOfType<SoundHandler>().size(), 5u);
}

TEST_F(GameManagerTest, AnInstanceBroughtByTheSceneIsInitialisedOnFirstAccess) {
  TestGame game;
  // The node order is part of the test. The catalogue stands before the initializer, the monitor
  // after it, and Room comes last, where a walk over a root list that shrinks as managers leave
  // would fall short.
  game.engine().scenes().RegisterBuilder("Level", [](engine::Scene& scene) {
    scene.CreateNode("Managers")->AddComponent<PackConfigManager>();
    scene.CreateNode("Start")->AddComponent<StartLevelInitializerObject>();
    // Placed after the initializer, and found by it before it woke up.
    scene.CreateNode("ReachabilityManager")->AddComponent<ReachabilityManager>();
    scene.CreateNode("Room")->AddComponent<SoundHandler>();
  });
  int locationCalls = 0;
  StartLevelInitializerObject::LocationManagerHook() = [&]() -> engine::Component* {
    ++locationCalls;
    return nullptr;
  };
  ASSERT_TRUE(game.engine().scenes().LoadSceneNow("Level"));

  PackConfigManager* catalogue = PackConfigManager::Instance();
  EXPECT_EQ(catalogue->node().name(), "Managers");  // found, not created
  EXPECT_EQ(catalogue->GetPacksCount(), 2);         // and initialised
  EXPECT_EQ(game.engine().scenes().FindObjectsOfType<PackConfigManager>().size(), 1u);
  EXPECT_NE(GameManager::Instance(), nullptr);
  EXPECT_EQ(locationCalls, 1);
  EXPECT_EQ(game.engine().scenes().FindObjectsOfType<ReachabilityManager>().size(), 1u);
  // The managers moved out of the scene as it woke up; every other node still woke.
  auto* room = game.engine().scenes().FindNode("Room");
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(room->GetComponent<SoundHandler>()->awakeCalled());
}

TEST_F(GameManagerTest, ShippedCatalogueNamesAreLocalised) {
  TestGame game;
  PackConfigManager* catalogue = PackConfigManager::Instance();
  toolkit::Localization& table = toolkit::Localization::Current();
  for (int p = 0; p < catalogue->GetPacksCount(); ++p) {
    // PackName and LevelName return keys into the localization table, so a renamed pack or level
    // needs a matching entry there.
    EXPECT_TRUE(table.HasKey(catalogue->GetPackByIndex(p)->PackName()));
  }
  for (const auto& level : catalogue->GetFullLevelList())
    EXPECT_TRUE(table.HasKey(level->LevelName())) << level->LevelName();
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

// Without a TestGame there is no engine to hold the node. Instance() then returns null instead of
// creating anything, so code that may run before or after the engine has to check the result.
TEST(MonoSingleton, WithoutAnEngineNothingIsCreatedAndTheFailureIsLogged) {
  engine::LogCapture log;
  EXPECT_EQ(PackConfigManager::Instance(), nullptr);
  EXPECT_TRUE(log.Contains("Problem during the creation of PackConfigManager"));
}

}  // namespace
}  // namespace keyhole
