/*
 * Copies the actual level index between the catalogue singleton and the UserData record, in either
 * direction, and does nothing when there is no catalogue.
 */
#include "game/core/level_helper.h"

#include "engine/log.h"
#include "game/core/pack_config_manager.h"
#include "game/core/user_records.h"
#include "game/settings/records.h"

namespace keyhole {

void LevelHelper::LoadUserData() {
  PackConfigManager* catalogue = PackConfigManager::Instance();
  if (!catalogue) return;
  // A broken user record must not stop the game from starting; the error is in the log.
  try {
    // The setter also writes the index back to UserData, so restoring it causes a save.
    catalogue->SetActualLevelIndex(UserSettings::Get<UserData>()->SavedLevelIndex);
  } catch (const SettingsDataNotFound& error) {
    engine::log::Error("The saved level index could not be read: {}", error.what());
  }
}

void LevelHelper::SaveUserData() {
  PackConfigManager* catalogue = PackConfigManager::Instance();
  if (!catalogue) return;
  try {
    auto userData = UserSettings::Get<UserData>();
    userData->SavedLevelIndex = catalogue->ActualLevelIndex();
    // A failed write does not reach the catch below: SaveUserRecord logs it and returns false.
    SaveUserRecord(userData);
  } catch (const SettingsDataNotFound& error) {
    engine::log::Error("The actual level index could not be saved: {}", error.what());
  }
}

}  // namespace keyhole
