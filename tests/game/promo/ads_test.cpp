// Advertising: the objects that make room for the banner, per screen shape and both ways; the
// banner's start-up with its bounded retries; the house banner and video as the game shows them.
#include <gtest/gtest.h>

#include "engine/ads.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "game/core/game_manager.h"
#include "game/promo/ads.h"
#include "tests/support/harness.h"

namespace keyhole::testing {
namespace {

TEST(UISizeWithAd, TheScreenShapeChoosesTheFactorAndTheScaleIsUndoneExactlyOnce) {
  struct Case {
    int width, height;
    float factor;
  };
  const Case cases[] = {
      {1024, 768, 1.2f},  {2048, 1536, 1.2f}, {1920, 1200, 1.05f},
      {1920, 1080, 1.0f}, {2160, 1080, 1.0f}, {1550, 1000, 1.15f},
  };
  for (const Case& c : cases) {
    TestGame game(TestGameOptions{.width = c.width, .height = c.height});
    game.Step();
    GameManager* manager = GameManager::Instance();
    // Ads are off before the component is added, so the node starts unscaled at y 20, while the
    // factor must be chosen all the same.
    manager->SetbIsAdsEnabled(false);
    engine::Node* node = game.scene().CreateNode("Board");
    node->transform().SetLocalPosition({10, 20, 0});
    auto* sizing = node->AddComponent<UISizeWithAdController>();
    game.Step();
    EXPECT_FLOAT_EQ(sizing->scaleFactor, c.factor) << c.width << "x" << c.height;
    if (c.width != 1024) continue;
    manager->SetbIsAdsEnabled(true);
    EXPECT_NEAR(node->transform().localScale().x, 1.08f, 1e-5f);
    // The node moves up by 60 units, from 20 to 80. Adding the shift again on the repeated switch
    // below would give 140.
    EXPECT_NEAR(node->transform().localPosition().y, 80.0f, 1e-4f);
    manager->SetbIsAdsEnabled(true);  // the same state again changes nothing
    EXPECT_NEAR(node->transform().localPosition().y, 80.0f, 1e-4f);
    manager->SetbIsAdsEnabled(false);
    // The scale is compared exactly, so undoing it must restore one with no rounding left over;
    // the position is allowed a small tolerance.
    EXPECT_EQ(node->transform().localScale(), glm::vec3(1.0f));
    EXPECT_NEAR(node->transform().localPosition().y, 20.0f, 1e-4f);
  }
}

// A banner service whose start fails a given number of times.
class FlakyBanner final : public engine::BannerAdService {
 public:
  // The counters are borrowed pointers to the test's own variables, because the service is handed
  // over in a unique_ptr and the test still has to read what happened to it.
  explicit FlakyBanner(int failures, int* starts, bool* shown)
      : failures_(failures), starts_(starts), shown_(shown) {}
  bool Available() override { return true; }
  // The count goes up before the comparison, so failed attempts are counted too. With three
  // failures, starts 1 to 3 return false and start 4 returns true, as 4 > 3.
  bool Start(const std::string&) override { return ++*starts_ > failures_; }
  void LoadBanner(int, int) override {}
  void Display() override { *shown_ = true; }
  void Hide() override { *shown_ = false; }
  bool Shown() const override { return *shown_; }

 private:
  int failures_;
  int* starts_;
  bool* shown_;
};

TEST(AdNetwork, AFailingStartIsRetriedThreeTimesThenGivenUpAndDisabledAdsStartNothing) {
  // Three failures are within the retries, so the fourth start succeeds and the banner shows. Ten
  // outlast them, so the count stops at the first try plus kMaxRetries and the initializer gives
  // up.
  const std::pair<int, bool> cases[] = {{3, true}, {10, false}};
  for (auto [failures, bannerExpected] : cases) {
    TestGame game;
    game.Step();
    GameManager::Instance()->SetbIsAdsEnabled(true);
    int starts = 0;
    bool shown = false;
    engine::SetBannerAdService(std::make_unique<FlakyBanner>(failures, &starts, &shown));
    auto* init = game.scene().CreateNode("Ads")->AddComponent<AdNetworkInitializer>();
    game.StepSeconds(20);
    EXPECT_EQ(starts, std::min(failures + 1, AdNetworkInitializer::kMaxRetries + 1));
    EXPECT_EQ(shown, bannerExpected) << failures;
    EXPECT_EQ(init->GaveUp(), !bannerExpected);
    if (bannerExpected) {
      // No frame is stepped before the check, so hiding has to happen within the flag's change and
      // not in a later update.
      GameManager::Instance()->SetbIsAdsEnabled(false);
      EXPECT_FALSE(shown) << "switching ads off hides the banner at once";
    }
  }

  TestGame game;
  game.Step();
  GameManager::Instance()->SetbIsAdsEnabled(false);
  int starts = 0;
  bool shown = false;
  // This service would succeed at the first try, and it counts failures as well, so a count of
  // zero means that no start was even attempted.
  engine::SetBannerAdService(std::make_unique<FlakyBanner>(0, &starts, &shown));
  game.scene().CreateNode("Ads")->AddComponent<AdNetworkInitializer>();
  game.Step(5);
  // Switching ads on later must not make up for the skipped start: the flag's value when the
  // initializer begins decides for the run.
  GameManager::Instance()->SetbIsAdsEnabled(true);
  game.Step(5);
  EXPECT_EQ(starts, 0) << "ads off at start: no banner in this run";
}

TEST(HouseAds, TheBannerFollowsTheFlagAndTheVideoClosesOnceAfterItsCountdown) {
  TestGame game;
  game.Step();
  GameManager* manager = GameManager::Instance();
  manager->SetbIsAdsEnabled(true);
  // The house services are installed before the initializer is added, so that its start-up finds
  // them in place.
  InstallHouseAds();
  game.scene().CreateNode("Ads")->AddComponent<AdNetworkInitializer>();
  game.Step(2);
  EXPECT_TRUE(engine::bannerAds().Shown());
  EXPECT_NE(game.engine().scenes().FindNode("HouseBanner"), nullptr);
  manager->SetbIsAdsEnabled(false);
  game.Step();
  EXPECT_FALSE(engine::bannerAds().Shown());

  manager->SetbIsAdsEnabled(true);
  // A counter and not a flag, so that a second call of the close callback would be seen.
  int closed = 0;
  manager->ShowAdVideo([&] { ++closed; });
  game.Step(2);
  EXPECT_NE(game.engine().scenes().FindNode("HouseVideo"), nullptr);
  game.Key(engine::KeyCode::Escape);
  game.Step();
  EXPECT_EQ(closed, 0) << "the back key does not skip before skipAfter";
  // No key is pressed during these six seconds, so the video has to close by itself once its time
  // is up.
  game.StepSeconds(6);
  EXPECT_EQ(closed, 1);
  // A back key that arrives after the close must not run the callback again.
  game.Key(engine::KeyCode::Escape);
  game.StepSeconds(1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(game.engine().scenes().FindNode("HouseVideo"), nullptr);
}

}  // namespace
}  // namespace keyhole::testing
