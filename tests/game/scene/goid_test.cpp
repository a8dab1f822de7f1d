// Identities: the registry's look-up, purge, collisions and stored duplicates; names and prefixes;
// groups; the integer vector.
#include "game/scene/ids/goid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "game/scene/group.h"
#include "game/scene/ids/unique_goid_manager.h"
#include "game/scene/touch_tonnel.h"
#include "tests/game/scene/scene_fixture.h"

namespace keyhole::testing {
namespace {

class RegistryTest : public SceneTest {
 protected:
  // Asks for the instance at each use and keeps no pointer, so a registry that a test adds to the
  // scene is picked up.
  UniqueGOIDManager& Registry() { return *UniqueGOIDManager::Instance(); }
  // The IDs the generator will draw next after SeedGenerator(seed).
  static std::vector<int> NextDraws(uint32_t seed, int count) {
    // Must mirror the registry's own generator: same engine, same integer type and same inclusive
    // range. A change to any of them there breaks the tests that predict an ID from a seed.
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int32_t> draw(0, UniqueGOIDManager::kMaxID);
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
      out.push_back(draw(generator));
    return out;
  }
};

TEST_F(RegistryTest, AnObjectIsRegisteredOnceAndKeepsItsID) {
  GameplayObject* object = AddObject("Drawer");
  int first = object->ID().ID();
  EXPECT_EQ(object->ID().ID(), first);
  // The registry knows the object by its node and not by its component, so both routes must give
  // the same number.
  EXPECT_EQ(Registry().GetObjectID(&object->node()), first);
  EXPECT_EQ(Registry().entries().size(), 1u);
  EXPECT_EQ(game_.log().Count("new id " + std::to_string(first) + " for obj Drawer (Node)"), 1u);
  EXPECT_EQ(object->ID().ToString(), "[Gameplay] Drawer, ID: " + std::to_string(first));
}

TEST_F(RegistryTest, TheSeededGeneratorMakesRunsRepeatable) {
  // Replaces the fixture's seed and must come before the first request for an ID, or the
  // prediction would be off by a draw.
  UniqueGOIDManager::SeedGenerator(7);
  GameplayObject* object = AddObject("Drawer");
  EXPECT_EQ(object->ID().ID(), NextDraws(7, 1)[0]);
}

TEST_F(RegistryTest, ADrawnIDThatCollidesIsDrawnAgain) {
  std::vector<int> draws = NextDraws(99, 2);
  engine::Node* stored = AddObject("Stored")->node().parent();  // any live object will do
  // The first number the seed will yield is taken in advance, so the second must be handed out.
  // The entry needs a live object, because one without would be purged and free the number again.
  Registry().mutableEntries().push_back({draws[0], engine::Ref<engine::Object>(stored)});
  UniqueGOIDManager::SeedGenerator(99);
  GameplayObject* fresh = AddObject("Fresh");
  EXPECT_EQ(fresh->ID().ID(), draws[1]);
}

TEST_F(RegistryTest, EntriesOfDestroyedObjectsArePurgedAtTheNextLookUp) {
  GameplayObject* doomed = AddObject("Doomed");
  GameplayObject* kept = AddObject("Kept");
  int keptID = kept->ID().ID();
  // A copy, since a reference into the object would dangle after the destroy. The copy outlives
  // its object and then reads as -1 with an empty name.
  GOID doomedID = doomed->ID();
  EXPECT_EQ(Registry().entries().size(), 2u);
  engine::Destroy(&doomed->node());
  game_.Step();
  EXPECT_EQ(doomedID.ID(), -1);
  EXPECT_EQ(doomedID.Name(), "");
  // This look-up is made before the count is read, because dead entries are dropped during
  // look-ups: two entries become one, and the survivor keeps its ID.
  EXPECT_EQ(Registry().GetObjectID(&kept->node()), keptID);
  EXPECT_EQ(Registry().entries().size(), 1u);
}

TEST_F(RegistryTest, StoredDuplicatesKeepTheFirstEntrysIDWhoeverAsksFirst) {
  GameplayObject* a = AddObject("A");
  GameplayObject* b = AddObject("B");
  // The registry as a level stores it: two objects authored with the same ID.
  auto* registry = root_->CreateChild("Registry")->AddComponent<UniqueGOIDManager>();
  // The list is filled before an ID is requested, so the first request already meets the
  // duplicate. A's entry comes first and keeps 5, although B asks first.
  registry->mutableEntries() = {{5, engine::Ref<engine::Object>(&a->node())},
                                {5, engine::Ref<engine::Object>(&b->node())}};
  // B asks first; it was the later entry, so it gets a fresh ID that it keeps all run.
  int bID = b->ID().ID();
  EXPECT_NE(bID, 5);
  EXPECT_EQ(a->ID().ID(), 5);
  EXPECT_EQ(b->ID().ID(), bID);
  EXPECT_EQ(Registry().GetObjectID(&b->node()), bID);
  // The message names the object that keeps the ID, not the one that loses it, and it is logged
  // once however many look-ups follow.
  EXPECT_EQ(game_.log().Count("duplicate found for obj A (Node)"), 1u);
}

TEST_F(RegistryTest, ADuplicateMetAtLookUpDropsTheLaterEntry) {
  GameplayObject* a = AddObject("A");
  GameplayObject* b = AddObject("B");
  Registry();  // fetched (and swept) before the duplicate appears
  // Filling the list after the sweep leaves the duplicate for GetObjectID itself to find, a
  // different path from the test above.
  Registry().mutableEntries() = {{5, engine::Ref<engine::Object>(&a->node())},
                                 {5, engine::Ref<engine::Object>(&b->node())}};
  EXPECT_EQ(Registry().GetObjectID(&a->node()), 5);
  EXPECT_TRUE(game_.log().Contains("duplicate found for obj A (Node)"));
  // Counted before B is looked up, since that request registers B again under a new ID.
  EXPECT_EQ(Registry().entries().size(), 1u);
  EXPECT_NE(Registry().GetObjectID(&b->node()), 5);
}

TEST_F(RegistryTest, PrefixesFollowTheKindsOnTheNode) {
  EXPECT_EQ(AddObject("Door")->ID().Name(), "[Gameplay] Door");
  engine::Node* tunnel = AddWidgetNode("Tunnel", {0, 0, 0});
  EXPECT_EQ(tunnel->AddComponent<TouchTonnelObject>()->ID().Name(), "[TouchTonnel] Tunnel");
  engine::Node* bare = root_->CreateChild("Bare");
  // With no component of a known kind on the node there is no prefix to choose, and asking for the
  // ID throws instead of giving an unprefixed name.
  EXPECT_THROW(bare->AddComponent<GOIDComponent>()->ID(), NotImplementedError);
}

TEST_F(RegistryTest, AnActionsIDNamesItsTextForm) {
  RecordingAction* action = Action("open-drawer");
  const GOID& id = action->ID();
  EXPECT_EQ(id.Name(), "[GameplayAction] open-drawer (GameplayAction)");
  EXPECT_EQ(id.ToString(), id.Name() + ", ID: " + std::to_string(id.ID()));
}

TEST_F(RegistryTest, GetGroupReturnsTheFirstOfTheNameOrNone) {
  auto* groups = root_->CreateChild("Groups")->AddComponent<GroupManager>();
  GameplayObject* a = AddObject("A");
  // The second "lamps" has no members, so a member count of one proves that the first was
  // returned. "Lamps" differs in case alone and must be found as a group of its own.
  groups->groupsList = {{"lamps", {a}}, {"lamps", {}}, {"Lamps", {}}};
  ASSERT_NE(groups->GetGroup("lamps"), nullptr);
  EXPECT_EQ(groups->GetGroup("lamps")->Members().size(), 1u);
  // The result points into groupsList itself, so it holds only until the vector is changed in a
  // way that moves its elements.
  EXPECT_EQ(groups->GetGroup("Lamps"), &groups->groupsList[2]);
  // The whole name has to match; the beginning of one is not enough.
  EXPECT_EQ(groups->GetGroup("lamp"), nullptr);
}

TEST(Vector2iTest, ConvertsRoundingHalvesToEvenAndDroppingZ) {
  // Halves go to the even neighbour: 2.5 gives 2 but 3.5 gives 4, and -1.5 gives -2. Adding a half
  // and rounding down would turn 2.5 into 3. 3e9 is above the int32_t limit of 2147483647 and
  // stops there.
  const std::pair<glm::vec3, Vector2i> cases[] = {{{2.5f, -1.5f, 7.0f}, {2, -2}},
                                                  {{3.5f, 0.49f, 0.0f}, {4, 0}},
                                                  {{-2.5f, 0.5f, 0.0f}, {-2, 0}},
                                                  {{10.7f, -10.7f, 0.0f}, {11, -11}},
                                                  // beyond int32_t: saturated, NaN reads 0
                                                  {{3e9f, -3e9f, 0.0f}, {INT32_MAX, INT32_MIN}},
                                                  {{NAN, -0.5f, 0.0f}, {0, 0}}};
  for (const auto& [v, expected] : cases)
    EXPECT_EQ(Vector2i::FromVector3(v), expected) << v.x << "," << v.y;
}

TEST(Vector2iTest, TextMagnitudeAndEquality) {
  EXPECT_EQ(Vector2i(3, -2).ToString(), "[3,-2]");
  EXPECT_FLOAT_EQ(Vector2i(3, 4).Magnitude(), 5.0f);
  EXPECT_EQ(Vector2i(1, 2) + Vector2i(3, -4), Vector2i(4, -2));
  EXPECT_TRUE(Vector2i(1, 2).Equals(std::any(Vector2i(1, 2))));
  // The type inside the any has to match: a string that reads just like ToString's result is still
  // unequal, and the comparison must not throw.
  EXPECT_FALSE(Vector2i(1, 2).Equals(std::any(std::string("[1,2]"))));
  EXPECT_EQ(Vector2i(1, 2).ToVector3(), glm::vec3(1, 2, 0));
}

}  // namespace
}  // namespace keyhole::testing
