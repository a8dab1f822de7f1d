/*
 * Loads the packs once, flattens their levels into one list, and answers lookups by local or full
 * index from these two views. Locate() is the shared way from a full index to a local one. Setting
 * the level index saves UserData, while CompleteLevel() changes level states and saves the
 * catalogue; the pack index is held in memory only. Without a catalogue both views are empty, so
 * lookups fall back to their "not found" answers.
 */
#include "game/core/pack_config_manager.h"

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "game/core/user_records.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"

namespace keyhole {

KEYHOLE_COMPONENT(PackConfigManager);

namespace {
// Packs() returns a reference, so the case without a catalogue needs an empty list that outlives
// the call.
const std::vector<std::shared_ptr<GamePack>> kNoPacks;
}

void PackConfigManager::Init() {
  try {
    gamePacks = UserSettings::Get<GamePacks>();
  } catch (const SettingsDataNotFound& error) {
    engine::log::Error("The level catalogue could not be loaded: {}", error.what());
    gamePacks = nullptr;
  }
  // Init() can run again through Reinit(), so the flat list is emptied before the packs are
  // appended; otherwise each level would appear twice and full indices would no longer match.
  levelList.clear();
  for (const auto& pack : Packs()) {
    levelList.insert(levelList.end(), pack->levelList.begin(), pack->levelList.end());
  }
  actualPack = -1;
  actualLevel = -1;
  node().KeepAcrossLoads();
}

const std::vector<std::shared_ptr<GamePack>>& PackConfigManager::Packs() const {
  return gamePacks ? gamePacks->Packs : kNoPacks;
}

void PackConfigManager::SetActualPackIndex(int index) {
  actualPack = index < 0 ? -1 : index;
}

void PackConfigManager::SetActualLevelIndex(int index) {
  actualLevel = index;
  try {
    auto userData = UserSettings::Get<UserData>();
    // The value is stored before the clamp at the end: -5 goes into the record as -5, while
    // actualLevel ends as -1.
    userData->SavedLevelIndex = index;
    SaveUserRecord(userData);
  } catch (const SettingsDataNotFound& error) {
    engine::log::Error("The actual level index could not be saved: {}", error.what());
  }
  if (actualLevel < 0) actualLevel = -1;
}

int PackConfigManager::GetPacksCount() const {
  if (!gamePacks) {
    engine::log::Error("Packs was not loaded");
    return -1;
  }
  return static_cast<int>(gamePacks->Packs.size());
}

std::shared_ptr<GamePack> PackConfigManager::GetPackByIndex(int index) const {
  const auto& packs = Packs();
  if (index < 0 || index >= static_cast<int>(packs.size())) return nullptr;
  return packs[static_cast<size_t>(index)];
}

std::shared_ptr<GamePack> PackConfigManager::GetActualPack() const {
  if (actualPack < 0) {
    engine::log::Error("Actual pack index < 0");
    return nullptr;
  }
  // SetActualPackIndex() accepts an index past the end, so the upper bound is checked here, on
  // reading.
  if (actualPack >= static_cast<int>(Packs().size())) {
    engine::log::Error("Actual pack index > packs cound");
    return nullptr;
  }
  return Packs()[static_cast<size_t>(actualPack)];
}

std::shared_ptr<GameLevel> PackConfigManager::GetActualLevel() const {
  if (actualPack < 0 || actualLevel < 0) {
    engine::log::Error("Actual index < 0");
    return nullptr;
  }
  std::shared_ptr<GamePack> pack = GetActualPack();
  return pack ? pack->GetLevelByIndex(actualLevel) : nullptr;
}

// With packs of 3 and 4 levels, local (1, 2) gives 2 + 3 = 5. The level index is not checked
// against its pack, and a pack index past the end adds the levels of all packs.
int PackConfigManager::GetFullIndex(int localPackIndex, int localLevelIndex) const {
  const auto& packs = Packs();
  int full = localLevelIndex;
  for (int p = 0; p < localPackIndex && p < static_cast<int>(packs.size()); ++p) {
    full += static_cast<int>(packs[static_cast<size_t>(p)]->levelList.size());
  }
  return full;
}

// The result 0 is also the index of the first level, so a caller cannot tell a miss from a match
// there by the value alone.
int PackConfigManager::GetFullIndexBySceneName(const std::string& LevelName) const {
  for (size_t i = 0; i < levelList.size(); ++i) {
    if (levelList[i]->LevelSceneName() == LevelName) return static_cast<int>(i);
  }
  engine::log::Error("Level was not found");
  return 0;
}

// Takes pack sizes off the index until the rest fits into a pack. With packs of 3 and 4 levels, 5
// is not below 3 and leaves 2, which is below 4: pack 1, level 2. Index 7 leaves 4, then 0, and
// has no place. An empty pack is passed over, since no remainder is below 0.
std::optional<PackConfigManager::LocalIndex> PackConfigManager::Locate(int fullIndex) const {
  // A negative index lies outside the catalogue as much as one past its end.
  if (fullIndex < 0) return std::nullopt;
  int remaining = fullIndex;
  const auto& packs = Packs();
  for (size_t p = 0; p < packs.size(); ++p) {
    int count = static_cast<int>(packs[p]->levelList.size());
    if (remaining < count) return LocalIndex{static_cast<int>(p), remaining};
    remaining -= count;
  }
  return std::nullopt;
}

int PackConfigManager::GetPackIndexByFullIndex(int fullIndex) const {
  auto local = Locate(fullIndex);
  return local ? local->pack : 0;
}

int PackConfigManager::GetLevelIndexByFullIndex(int fullIndex) const {
  auto local = Locate(fullIndex);
  return local ? local->level : 0;
}

void PackConfigManager::SetActualPackByFullIndex(int fullIndex) {
  if (auto local = Locate(fullIndex)) actualPack = local->pack;
}

// Moves the level index only. When the full index may lie in another pack,
// SetActualPackByFullIndex() has to be called as well.
void PackConfigManager::SetActualIndexByFull(int fullIndex) {
  if (auto local = Locate(fullIndex)) SetActualLevelIndex(local->level);
}

int PackConfigManager::GetLastCompletedFullLevelIndex() const {
  // The test comes before the decrement, so the unsigned counter stops after index 0 and an empty
  // list is not read at all.
  for (size_t i = levelList.size(); i-- > 0;) {
    if (levelList[i]->CurrentLevelState() == LevelState::Level_Complete) {
      return static_cast<int>(i);
    }
  }
  return 0;
}

namespace {

bool IsPlayable(LevelState state) {
  return state == LevelState::Level_Complete || state == LevelState::Level_Open;
}

// Opens a level that the player could not enter yet (closed or hidden).
void Open(GameLevel& level) {
  // A level that is already complete keeps that state, so replaying its predecessor does not set
  // it back to open.
  if (!IsPlayable(level.CurrentLevelState())) level.SetCurrentLevelState(LevelState::Level_Open);
}

}  // namespace

// Changes level states but not the actual indices; moving on is left to the caller. With packs of
// 3 and 4 levels, (0, 1) opens (0, 2), (0, 2) opens (1, 0), and (1, 3) has no successor.
void PackConfigManager::CompleteLevel() {
  const auto& packs = Packs();
  // Indices that name no level are as wrong as negative ones: nothing to mark.
  if (actualPack < 0 || actualLevel < 0 || actualPack >= static_cast<int>(packs.size()) ||
      actualLevel >= static_cast<int>(packs[static_cast<size_t>(actualPack)]->levelList.size())) {
    engine::log::Error("Error: not correct indexes");
    return;
  }
  const GamePack& pack = *packs[static_cast<size_t>(actualPack)];
  GameLevel& level = *pack.levelList[static_cast<size_t>(actualLevel)];
  const bool lastOfPack = actualLevel == static_cast<int>(pack.levelList.size()) - 1;

  if (!lastOfPack) {
    level.SetCurrentLevelState(LevelState::Level_Complete);
    Open(*pack.levelList[static_cast<size_t>(actualLevel) + 1]);
    SaveInformation();
    return;
  }
  // Only the pack directly after this one is considered. If it is empty, the level is treated like
  // the last one of the game.
  const size_t nextPack = static_cast<size_t>(actualPack) + 1;
  if (nextPack < packs.size() && !packs[nextPack]->levelList.empty()) {
    level.SetCurrentLevelState(LevelState::Level_Complete);
    Open(*packs[nextPack]->levelList.front());
    SaveInformation();
    return;
  }
  // The last level of the game: a replay changes nothing and saves nothing.
  if (level.CurrentLevelState() == LevelState::Level_Complete) return;
  level.SetCurrentLevelState(LevelState::Level_Complete);
  SaveInformation();
}

bool PackConfigManager::SaveInformation() {
  // Returns false without writing when Init() could not load a catalogue.
  if (!gamePacks) {
    engine::log::Error("Packs was not loaded");
    return false;
  }
  return SaveUserRecord(gamePacks);
}

}  // namespace keyhole
