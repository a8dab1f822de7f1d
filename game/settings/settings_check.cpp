// Content check "game.settings": every shipped settings default (Resources/ApplicationSettings,
// Resources/UserSettings) parses as the record the game reads from it. A broken default passes
// every scene check, then fails the game's first Get of that record (and is never seeded).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/check.h"
#include "game/settings/font_config.h"
#include "game/settings/game_packs.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;

// The record types the game reads from its shipped defaults.
template <SettingsRecordType T>
std::function<std::unique_ptr<SettingsRecord>()> Make() {
  return [] { return std::make_unique<T>(); };
}

struct ShippedType {
  std::string_view fullTypeName;
  std::function<std::unique_ptr<SettingsRecord>()> create;
};

template <SettingsRecordType T>
ShippedType Shipped() {
  return {T::kFullTypeName, Make<T>()};
}

const std::vector<ShippedType>& ShippedTypes() {
  static const std::vector<ShippedType> kTypes = {
      Shipped<AppSettings>(),       Shipped<RateMeSettings>(), Shipped<CustomPromotionSettings>(),
      Shipped<WalkthroughLinks>(),  Shipped<FontConfig>(),     Shipped<BuildDate>(),
      Shipped<AdNetworkSettings>(), Shipped<GamePacks>(),      Shipped<UserPrefs>(),
      Shipped<UserData>(),          Shipped<ItemSettings>(),
  };
  return kTypes;
}

// A content folder may leave a record out (the game then says which one it lacks); one it ships
// must parse.
class ShippedRecordsCheck final : public engine::content::FolderCheck {
 public:
  void Finish(const engine::content::CheckedFolder& folder,
              engine::content::Diagnostics& out) override {
    for (const ShippedType& type : ShippedTypes()) {
      std::unique_ptr<SettingsRecord> record = type.create();
      std::error_code error;
      ShippedRecord shipped = ReadShippedDefault(folder.root, type.fullTypeName, *record);
      if (shipped.problem.empty() || !fs::exists(folder.root / shipped.file, error)) continue;
      out.items.push_back(
          {shipped.file, 0, 0, "", "the settings default does not parse: " + shipped.problem});
    }
  }
};

[[maybe_unused]] const bool kRegistered = engine::content::RegisterFolderCheck(
    {"game.settings", [] { return std::make_unique<ShippedRecordsCheck>(); }});

}  // namespace
}  // namespace keyhole
