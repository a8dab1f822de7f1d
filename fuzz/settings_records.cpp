// libFuzzer harness for the readers of the settings files: arbitrary bytes as the file of every
// record type. Reading must give the record or a SettingsFormatError, never crash, hang or leak;
// a record that was read writes back to a file that reads again to the same text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "game/settings/font_config.h"
#include "game/settings/game_packs.h"
#include "game/settings/records.h"

using namespace keyhole;

namespace {

template <class T>
std::function<std::unique_ptr<SettingsRecord>()> Make() {
  return [] { return std::make_unique<T>(); };
}

const std::vector<std::function<std::unique_ptr<SettingsRecord>()>> kRecords = {
    Make<UserData>(),
    Make<UserPrefs>(),
    Make<ItemSettings>(),
    Make<AppSettings>(),
    Make<BuildDate>(),
    Make<RateMeSettings>(),
    Make<CustomPromotionSettings>(),
    Make<WalkthroughLinks>(),
    Make<AdNetworkSettings>(),
    Make<GamePacks>(),
    Make<FontConfig>(),
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kQuiet = (engine::log::SetConsoleEnabled(false), true);
  (void)kQuiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& make : kRecords) {
    std::unique_ptr<SettingsRecord> record = make();
    try {
      ParseRecord(*record, text);
    } catch (const SettingsFormatError&) {
      continue;
    }
    std::string written = SerializeRecord(*record);
    std::unique_ptr<SettingsRecord> again = make();
    try {
      ParseRecord(*again, written);
    } catch (const SettingsFormatError&) {
      __builtin_trap();  // what the store writes it must read
    }
    if (SerializeRecord(*again) != written) __builtin_trap();
  }
  return 0;
}
