/*
 * Wraps a settings write so that a write error becomes a log entry and a false result.
 */
#include "game/core/user_records.h"

#include "engine/log.h"

namespace keyhole {

bool SaveUserRecord(std::shared_ptr<SettingsRecord> record) {
  // Read before the move below, after which record may be empty.
  std::string_view name = ShortTypeName(record->FullTypeName());
  try {
    UserSettings::Set(std::move(record));
    return true;
  } catch (const SettingsWriteError& error) {
    engine::log::Error("Could not save {}: {}", name, error.what());
    return false;
  }
}

}  // namespace keyhole
