/*
 * Checks how the level catalogue is loaded, indexed, advanced and saved. A test that needs its own
 * packs writes them as the working PackConfig.xml before the first PackConfigManager::Instance(),
 * because that access loads the file; without one the shipped catalogue is used. The actual pack
 * and level indices, set through the catalogue, then decide what GetActualLevel and CompleteLevel
 * work on. Whether something was saved is seen by deleting a user file and looking for it to come
 * back.
 */
#include "game/core/pack_config_manager.h"

#include <gtest/gtest.h>

#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "tests/game/core/catalogue_fixture.h"
#include "tests/support/harness.h"

namespace keyhole {
namespace {

using testing::MakeCatalogue;
using testing::MakeCatalogueOfSizes;
using testing::TestGame;
using testing::UserFile;
using testing::WriteCatalogue;
namespace fs = std::filesystem;

constexpr LevelState C = LevelState::Level_Close;
constexpr LevelState O = LevelState::Level_Open;
constexpr LevelState D = LevelState::Level_Complete;
constexpr LevelState H = LevelState::Level_Hidden;

TEST(PackConfigManager, LoadsTheShippedCatalogueOnFirstAccess) {
  TestGame game;
  PackConfigManager* catalogue = PackConfigManager::Instance();
  ASSERT_NE(catalogue, nullptr);
  EXPECT_EQ(catalogue->GetPacksCount(), 2);
  EXPECT_EQ(catalogue->GetFullLevelList().size(), 7u);
  EXPECT_EQ(catalogue->ActualPackIndex(), -1);
  EXPECT_EQ(catalogue->ActualLevelIndex(), -1);
  EXPECT_TRUE(fs::exists(UserFile(game.dataDir(), "PackConfig")));
  // The flat list holds the packs' own level objects.
  EXPECT_EQ(catalogue->GetFullLevelList()[4], catalogue->GetPackByIndex(1)->GetLevelByIndex(0));
  // It survives scene loads and is the same object on the next access.
  EXPECT_EQ(catalogue->node().scene(), &game.engine().scenes().persistentScene());
  EXPECT_EQ(PackConfigManager::Instance(), catalogue);
}

TEST(PackConfigManager, FullIndexArithmetic) {
  TestGame game;
  // The packs start at full indices 0, 10 and 22, and the last level is 10 + 12 + 7 = 29, which
  // makes 30 the first index beyond the end.
  WriteCatalogue(game.dataDir(), MakeCatalogueOfSizes({10, 12, 8}));
  PackConfigManager* catalogue = PackConfigManager::Instance();
  ASSERT_EQ(catalogue->GetPacksCount(), 3);

  EXPECT_EQ(catalogue->GetFullIndex(0, 0), 0);
  EXPECT_EQ(catalogue->GetFullIndex(0, 9), 9);
  EXPECT_EQ(catalogue->GetFullIndex(1, 0), 10);
  EXPECT_EQ(catalogue->GetFullIndex(2, 0), 22);
  EXPECT_EQ(catalogue->GetFullIndex(2, 7), 29);

  struct Case {
    // The fallback makes 0 ambiguous: full indices 0 and 30 both give pack 0, level 0, so a caller
    // has to check the range itself.
    int full, pack, level;
  };
  // Beyond the last level (and before the first), both lookups fall back to 0.
  for (Case c : {Case{0, 0, 0}, Case{9, 0, 9}, Case{10, 1, 0}, Case{21, 1, 11}, Case{22, 2, 0},
                 Case{29, 2, 7}, Case{30, 0, 0}, Case{1000, 0, 0}, Case{-1, 0, 0}}) {
    SCOPED_TRACE("full index " + std::to_string(c.full));
    EXPECT_EQ(catalogue->GetPackIndexByFullIndex(c.full), c.pack);
    EXPECT_EQ(catalogue->GetLevelIndexByFullIndex(c.full), c.level);
  }

  // Unlike the lookups, the setters do not fall back to 0 for an index beyond the end; they keep
  // the old value.
  catalogue->SetActualPackByFullIndex(22);
  EXPECT_EQ(catalogue->ActualPackIndex(), 2);
  catalogue->SetActualPackByFullIndex(30);  // beyond: unchanged
  EXPECT_EQ(catalogue->ActualPackIndex(), 2);

  // Full index 21 is 10 + 11, level 11 of the second pack, and it reaches the UserData record at
  // once.
  catalogue->SetActualIndexByFull(21);
  EXPECT_EQ(catalogue->ActualLevelIndex(), 11);
  EXPECT_EQ(UserSettings::Get<UserData>()->SavedLevelIndex, 11);
  fs::remove(UserFile(game.dataDir(), "UserData"));
  catalogue->SetActualIndexByFull(30);  // beyond: nothing written
  EXPECT_EQ(catalogue->ActualLevelIndex(), 11);
  EXPECT_FALSE(fs::exists(UserFile(game.dataDir(), "UserData")));

  EXPECT_EQ(catalogue->GetFullIndexBySceneName("P1L3"), 13);
  // 0 is also the index of the first level, so only the log tells a failed search from a match
  // there.
  EXPECT_EQ(catalogue->GetFullIndexBySceneName("p1l3"), 0);  // exact match only
  EXPECT_TRUE(game.log().Contains("Level was not found"));
}

TEST(PackConfigManager, CompleteLevelAcrossPackEnds) {
  struct Case {
    const char* name;
    int pack, level;
    std::vector<std::vector<LevelState>> before, after;
    bool saved;
  };
  // Completing a level marks it D and opens the next one unless that is already D; at the end of a
  // pack the next one is level 0 of the following pack. From pack 0, level 2, {{D, D, O}, {C, C}}
  // becomes {{D, D, D}, {O, C}}. Replaying the final level is the one valid row that saves
  // nothing.
  const std::vector<Case> cases = {
      {"middle of a pack opens the next level",
       0,
       0,
       {{O, C, C}, {C, C}},
       {{D, O, C}, {C, C}},
       true},
      {"a hidden next level opens too", 0, 1, {{D, O, H}, {C, C}}, {{D, D, O}, {C, C}}, true},
      {"replay keeps a complete next level and still saves",
       0,
       0,
       {{D, D, O}, {C, C}},
       {{D, D, O}, {C, C}},
       true},
      {"last level of a pack opens the next pack",
       0,
       2,
       {{D, D, O}, {C, C}},
       {{D, D, D}, {O, C}},
       true},
      {"last level of the game, first time", 1, 1, {{D, D, D}, {D, O}}, {{D, D, D}, {D, D}}, true},
      {"last level of the game, replayed", 1, 1, {{D, D, D}, {D, D}}, {{D, D, D}, {D, D}}, false},
      {"no actual pack", -1, 0, {{O, C, C}, {C, C}}, {{O, C, C}, {C, C}}, false},
      {"no actual level", 0, -1, {{O, C, C}, {C, C}}, {{O, C, C}, {C, C}}, false},
      {"a level index past the pack", 0, 3, {{O, C, C}, {C, C}}, {{O, C, C}, {C, C}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame game;
    WriteCatalogue(game.dataDir(), MakeCatalogue(c.before));
    PackConfigManager* catalogue = PackConfigManager::Instance();
    catalogue->SetActualPackIndex(c.pack);
    catalogue->SetActualLevelIndex(c.level);
    // Whether CompleteLevel saved shows as the catalogue file coming back.
    fs::remove(UserFile(game.dataDir(), "PackConfig"));

    catalogue->CompleteLevel();

    for (size_t p = 0; p < c.after.size(); ++p) {
      for (size_t l = 0; l < c.after[p].size(); ++l) {
        EXPECT_EQ(catalogue->GetPackByIndex(static_cast<int>(p))
                      ->GetLevelByIndex(static_cast<int>(l))
                      ->CurrentLevelState(),
                  c.after[p][l])
            << "pack " << p << " level " << l;
      }
    }
    EXPECT_EQ(fs::exists(UserFile(game.dataDir(), "PackConfig")), c.saved);
    // The bound 3 is the first pack's size, which is enough because the row past the end uses pack
    // 0; such a row for pack 1 would need its own size, 2.
    bool invalid = c.pack < 0 || c.level < 0 || c.level >= 3;
    EXPECT_EQ(game.log().Contains("Error: not correct indexes"), invalid);
  }
}

TEST(PackConfigManager, SavedProgressIsReadByTheNextRun) {
  TestGame game;
  PackConfigManager* catalogue = PackConfigManager::Instance();
  catalogue->SetActualPackIndex(0);
  // Level 3 is the last of the shipped first pack, so completing it also opens the second pack,
  // and both changes have to reach the file.
  catalogue->SetActualLevelIndex(3);
  catalogue->CompleteLevel();

  // A new store reads the working file again, as the next start of the game does.
  ResetSettingsStores();
  auto reread = UserSettings::Get<GamePacks>();
  EXPECT_EQ(reread->Packs[0]->levelList[3]->CurrentLevelState(), D);
  EXPECT_EQ(reread->Packs[1]->levelList[0]->CurrentLevelState(), O);
}

TEST(PackConfigManager, ActualIndicesAndTheirErrors) {
  TestGame game;
  PackConfigManager* catalogue = PackConfigManager::Instance();

  catalogue->SetActualLevelIndex(-1);
  EXPECT_EQ(catalogue->ActualLevelIndex(), -1);
  EXPECT_NE(testing::ReadFile(UserFile(game.dataDir(), "UserData")).find("savedlevelindex=\"-1\""),
            std::string::npos);
  // Below zero there is one value for no pack, -1, whereas the 5 set further down is kept and is
  // reported only by GetActualPack.
  catalogue->SetActualPackIndex(-7);
  EXPECT_EQ(catalogue->ActualPackIndex(), -1);

  EXPECT_EQ(catalogue->GetActualPack(), nullptr);
  EXPECT_TRUE(game.log().Contains("Actual pack index < 0"));
  catalogue->SetActualPackIndex(5);
  EXPECT_EQ(catalogue->GetActualPack(), nullptr);
  EXPECT_TRUE(game.log().Contains("Actual pack index > packs cound"));
  EXPECT_EQ(catalogue->GetActualLevel(), nullptr);
  EXPECT_TRUE(game.log().Contains("Actual index < 0"));

  catalogue->SetActualPackIndex(1);
  catalogue->SetActualLevelIndex(2);
  EXPECT_EQ(catalogue->GetActualLevel()->LevelSceneName(), "Cellar");
  EXPECT_EQ(catalogue->GetPackByIndex(1)->GetLevelByIndex(3), nullptr);
  EXPECT_TRUE(game.log().Contains("Incorrect index - more than levels in GamePack"));
  EXPECT_EQ(catalogue->GetPackByIndex(2), nullptr);
}

TEST(PackConfigManager, LastCompletedLevel) {
  TestGame game;
  WriteCatalogue(game.dataDir(), MakeCatalogue({{D, O, C}, {C, C}}));
  PackConfigManager* catalogue = PackConfigManager::Instance();
  EXPECT_EQ(catalogue->GetLastCompletedFullLevelIndex(), 0);
  // Full index 3 is the second pack's first level. Levels 1 and 2 are not complete, so the result
  // is the furthest completed level and not the end of an unbroken run.
  catalogue->GetFullLevelList()[3]->SetCurrentLevelState(D);
  EXPECT_EQ(catalogue->GetLastCompletedFullLevelIndex(), 3);
  catalogue->GetFullLevelList()[0]->SetCurrentLevelState(O);
  catalogue->GetFullLevelList()[3]->SetCurrentLevelState(O);
  EXPECT_EQ(catalogue->GetLastCompletedFullLevelIndex(), 0);  // none complete
}

TEST(PackConfigManager, BrokenCatalogueLeavesItEmptyAndUntouched) {
  TestGame game;
  const std::string broken = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Packs>\n</Packs>\n";
  testing::WriteFile(UserFile(game.dataDir(), "PackConfig"), broken);
  PackConfigManager* catalogue = PackConfigManager::Instance();
  ASSERT_NE(catalogue, nullptr);
  // -1 stands for a catalogue that was not loaded, which a count of 0 would not show.
  EXPECT_EQ(catalogue->GetPacksCount(), -1);
  EXPECT_TRUE(game.log().Contains("Packs was not loaded"));
  EXPECT_TRUE(game.log().Contains("For type GamePacks data not found"));
  EXPECT_EQ(catalogue->GetFullIndexBySceneName("Level1"), 0);
  // Indices that a loaded catalogue would accept: completing a level here must not save an empty
  // catalogue over the player's file.
  catalogue->SetActualPackIndex(0);
  catalogue->SetActualLevelIndex(0);
  catalogue->CompleteLevel();
  EXPECT_EQ(testing::ReadFile(UserFile(game.dataDir(), "PackConfig")), broken);
}

}  // namespace
}  // namespace keyhole
