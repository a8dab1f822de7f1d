// Level state capture and restore on the manor fixture, played through the real touch path: a
// state written back makes the level behave as it did when the state was taken, removed objects
// come back, and restoring costs no scene load.
#include "game/solve/level_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/node.h"
#include "game/inventory/inventory.h"
#include "game/locations/location_manager.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "tests/support/harness.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::testing {
namespace {

// A step of the walk: a node name to tap, a screen point, or Escape.
struct Step {
  const char* node = nullptr;
  glm::vec2 point{-1.0f};
  bool escape = false;
};

// The manor walk of its play script: to the study (the mentor speaks), back, the popup and the
// back key, the close-up and the key, the handle, then the key combined with the handle.
const std::vector<Step> kWalk = {
    {"RightButton"},
    {"MentorContinue"},
    {nullptr, {2, 2}},
    {"LeftButton"},
    {"Chest"},
    {nullptr, {-1, -1}, true},
    {"Painting"},
    {"Key"},
    {"LeftButton"},
    {"RightButton"},
    {"Handle"},
    {nullptr, {1225, 605}},
    {nullptr, {1225, 524}},
    {nullptr, {1225, 605}},
    {"LeftButton"},
    {"Chest"},
};

class LevelStateTest : public ::testing::Test {
 protected:
  LevelStateTest() : game_(Options()) {
    EXPECT_TRUE(game_.engine().scenes().LoadSceneNow("Manor"));
    game_.Step(2);
  }
  static TestGameOptions Options() {
    TestGameOptions options;
    options.content = FixtureDir("locations");
    options.renderFrames = false;
    return options;
  }

  void Play(const Step& step) {
    if (step.escape) {
      game_.Key(engine::KeyCode::Escape);
    } else if (step.node) {
      engine::Node* node = game_.engine().scenes().FindNode(step.node);
      ASSERT_NE(node, nullptr) << step.node;
      auto point = toolkit::ScreenPointOf(*node);
      ASSERT_TRUE(point.has_value()) << step.node;
      game_.Tap(*point);
    } else {
      game_.Tap(step.point);
    }
    game_.Step(70);  // flights land, the panel packs
  }

  // The walk from where the level is now, with the state after each step.
  std::vector<std::string> Walk(solve::LevelStatePlan& plan, size_t from = 0) {
    std::vector<std::string> states;
    for (size_t i = from; i < kWalk.size(); ++i) {
      Play(kWalk[i]);
      states.emplace_back();
      plan.Capture(states.back());
    }
    return states;
  }

  static std::string Explain(const solve::LevelStatePlan& plan, const std::string& a,
                             const std::string& b) {
    std::string text;
    for (const std::string& line : plan.Differences(a, b))
      text += line + "\n";
    return text;
  }

  TestGame game_;
};

TEST_F(LevelStateTest, ARestoredLevelPlaysOnAsItDidFromEveryStateOfTheWalk) {
  solve::LevelStatePlan plan(game_.engine());
  std::string start;
  plan.Capture(start);
  std::vector<std::string> first = Walk(plan);
  ASSERT_EQ(first.size(), kWalk.size());
  ASSERT_TRUE(game_.log().Contains("ACTION! the chest is unlocked"));
  // The combination removed the handle item: its node waits aside.
  EXPECT_EQ(game_.engine().scenes().FindNode("HandleItem"), nullptr);
  size_t changed = 0;
  for (size_t i = 1; i < first.size(); ++i)
    changed += first[i] != first[i - 1] ? 1 : 0;
  EXPECT_GE(changed, kWalk.size() - 3) << "nearly every step changes the state";

  // Back to the start: the same bytes, and the same walk gives the same states again.
  plan.Restore(start);
  std::string again;
  plan.Capture(again);
  EXPECT_EQ(again, start) << Explain(plan, start, again);
  std::vector<std::string> second = Walk(plan);
  for (size_t i = 0; i < kWalk.size(); ++i)
    EXPECT_EQ(second[i], first[i]) << "step " << i << "\n" << Explain(plan, first[i], second[i]);

  // From the middle of the walk (before the handle is taken), with the end of the walk behind.
  const size_t middle = 9;
  plan.Restore(first[middle]);
  plan.Capture(again);
  EXPECT_EQ(again, first[middle]) << Explain(plan, first[middle], again);
  std::vector<std::string> rest = Walk(plan, middle + 1);
  for (size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ(rest[i], first[middle + 1 + i]) << "step " << middle + 1 + i << "\n"
                                              << Explain(plan, first[middle + 1 + i], rest[i]);
  }
  EXPECT_FALSE(plan.Inexact());
}

TEST_F(LevelStateTest, RemovedObjectsComeBackWithTheirReferencesAndSubscriptions) {
  solve::LevelStatePlan plan(game_.engine());
  std::string start;
  plan.Capture(start);
  std::vector<std::string> states = Walk(plan);
  Inventory* inventory = Inventory::CachedInstance();
  ASSERT_NE(inventory, nullptr);
  size_t trackedAtEnd = inventory->InventoryObjects().size();

  plan.Restore(start);
  engine::Node* handleItem = game_.engine().scenes().FindNode("HandleItem");
  ASSERT_NE(handleItem, nullptr) << "the removed item is back";
  EXPECT_FALSE(plan.IsRemoved(*handleItem));
  EXPECT_EQ(inventory->InventoryObjects().size(), trackedAtEnd + 1);
  EXPECT_TRUE(inventory->AddedInventoryObjects().empty());
  LocationManager* locations = LocationManager::CachedInstance();
  ASSERT_NE(locations, nullptr);
  EXPECT_EQ(locations->CurrentLocation(), locations->RootLocation());
  EXPECT_EQ(locations->LocationsStack().size(), 1u);

  // Forward again to the end state at once: the item goes aside again, without a frame.
  plan.Restore(states.back());
  EXPECT_EQ(game_.engine().scenes().FindNode("HandleItem"), nullptr);
  EXPECT_TRUE(plan.IsRemoved(*handleItem));
  std::string end;
  plan.Capture(end);
  EXPECT_EQ(end, states.back()) << Explain(plan, states.back(), end);
  game_.Step(3);
  plan.Capture(end);
  EXPECT_EQ(end, states.back()) << "the level rests where it was put";
}

// The paths a search plays are no player's: while a plan lives, a user record set (a golden key
// taken saves the collected count) stays in the store's cache and the data folder is left as it
// was; after the plan, records are written again.
TEST_F(LevelStateTest, NoUserRecordIsWrittenWhileAPlanLives) {
  const std::filesystem::path file = game_.dataDir() / "UserSettings/UserData.xml";
  auto identity = [&file] {
    std::error_code error;
    return std::filesystem::exists(file, error) ? ReadFile(file) : std::string("none");
  };
  const auto before = identity();
  {
    solve::LevelStatePlan plan(game_.engine());
    auto record = UserSettings::Get<UserData>();
    record->CollectedItems += 1;
    UserSettings::Set(record);
    EXPECT_EQ(UserSettings::Get<UserData>()->CollectedItems, record->CollectedItems);
    EXPECT_EQ(identity(), before);
  }
  auto record = UserSettings::Get<UserData>();
  record->CollectedItems += 1;
  UserSettings::Set(record);
  EXPECT_NE(identity(), before);
  EXPECT_NE(identity().find("collecteditemscount=\"" + std::to_string(record->CollectedItems)),
            std::string::npos);
}

}  // namespace
}  // namespace keyhole::testing
