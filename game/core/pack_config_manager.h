// PackConfigManager: the pack and level catalogue of the game and the actual (current) pack and
// level indices that the menus and the level flow move.
//
// Levels are addressed two ways: local (pack index, level index in the pack), both from 0, and
// full (the position in the flat list of all levels, pack after pack). The catalogue is the user
// record GamePacks ("PackConfig.xml"), loaded on the first Instance() and shared with the store:
// the flat list holds the very same level objects as the packs, so a state change through either
// is saved by the next SaveInformation().
//
// Misuse of indices is logged and answered with nullptr, -1 or 0 as each operation says.
#pragma once

#include <memory>
#include <vector>

#include "engine/content/reflected.h"
#include "game/core/mono_singleton.h"
#include "game/settings/game_packs.h"

namespace keyhole {

class PackConfigManager final : public MonoSingleton<PackConfigManager> {
 public:
  KEYHOLE_REFLECTED(PackConfigManager);
  static constexpr const char* kTypeName = "PackConfigManager";

  // Loads the catalogue (seeded from the shipped default on the first start); survives loads.
  void Init() override;

  int ActualPackIndex() const { return actualPack; }
  // Stores the index; any negative value as -1.
  void SetActualPackIndex(int index);
  int ActualLevelIndex() const { return actualLevel; }
  // Stores the index and saves it, unchanged, as SavedLevelIndex of UserData; a negative stored
  // value then becomes -1.
  void SetActualLevelIndex(int index);

  // Number of packs; -1 (logged) when no catalogue is loaded.
  int GetPacksCount() const;
  // The pack at 0 .. count - 1; nullptr otherwise.
  std::shared_ptr<GamePack> GetPackByIndex(int index) const;
  // The actual pack, or nullptr (logged) when the actual pack index is out of range.
  std::shared_ptr<GamePack> GetActualPack() const;
  // The actual level of the actual pack, or nullptr (logged) when either index is negative.
  std::shared_ptr<GameLevel> GetActualLevel() const;
  // Every level, pack after pack (the catalogue's own objects).
  const std::vector<std::shared_ptr<GameLevel>>& GetFullLevelList() const { return levelList; }

  // The full index of a local index: the levels of packs 0 .. localPackIndex - 1, plus the level.
  int GetFullIndex(int localPackIndex, int localLevelIndex) const;
  // The full index of the first level with this scene name; 0 (logged) when there is none.
  int GetFullIndexBySceneName(const std::string& LevelName) const;
  // The pack / local level index that holds a full index; 0 when it lies beyond the last level.
  int GetPackIndexByFullIndex(int fullIndex) const;
  int GetLevelIndexByFullIndex(int fullIndex) const;
  // Sets the actual pack to the one holding the full index; unchanged beyond the last level.
  void SetActualPackByFullIndex(int fullIndex);
  // Writes ActualLevelIndex (saving UserData) with the local index; nothing beyond the last level.
  void SetActualIndexByFull(int fullIndex);
  // The highest full index whose level is complete; 0 when none is.
  int GetLastCompletedFullLevelIndex() const;

  // Marks the actual level complete, opens the next one (also across a pack end) and saves.
  void CompleteLevel();
  // Writes the whole catalogue (PackConfig.xml). False (logged) when the write failed.
  bool SaveInformation();

  // The loaded record, or nullptr when the catalogue could not be loaded.
  const std::shared_ptr<GamePacks>& Catalogue() const { return gamePacks; }

 private:
  struct LocalIndex {
    int pack = 0;
    int level = 0;
  };
  // The local index of a full index, or none when it lies outside the catalogue.
  std::optional<LocalIndex> Locate(int fullIndex) const;
  const std::vector<std::shared_ptr<GamePack>>& Packs() const;

  std::shared_ptr<GamePacks> gamePacks;
  std::vector<std::shared_ptr<GameLevel>> levelList;
  int actualPack = -1;
  int actualLevel = -1;
};

}  // namespace keyhole
