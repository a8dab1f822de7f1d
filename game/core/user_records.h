// Saving user records from game code: a failed write (a full disk, a read-only folder) is logged
// and answered with false instead of ending the frame's work. The store already keeps the new
// record in memory and the old file intact, so the next save of the record tries again.
#pragma once

#include <memory>

#include "game/settings/settings.h"

namespace keyhole {

// UserSettings::Set(record); false (after a log error naming the record) when the write failed.
bool SaveUserRecord(std::shared_ptr<SettingsRecord> record);

}  // namespace keyhole
