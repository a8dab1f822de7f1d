// The game's settings records (the catalogue is in game_packs.h, the per-language button metrics
// in font_config.h). Fields start at zero, false or none and take the file's values when loaded.
//
// User records (UserSettings): UserData, UserPrefs, ItemSettings, GamePacks.
// Application records (ApplicationSettings): AppSettings, RateMeSettings, CustomPromotionSettings,
// WalkthroughLinks, FontConfig, BuildDate, and AdNetworkSettings (filed under its full type name).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/settings/settings_record.h"

namespace keyhole {

// Progress kept between runs. File "UserData.xml".
class UserData : public AttributeRecord<UserData> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.UserData";
  static constexpr std::string_view kRootName = "UserData";

  int SavedLevelIndex = 0;  // the actual level index saved for the next start
  int CollectedItems = 0;   // collectable items found so far

  static constexpr std::array kFields{
      Field<UserData>{"savedlevelindex", &UserData::SavedLevelIndex},
      Field<UserData>{"collecteditemscount", &UserData::CollectedItems},
  };
};

// The player's switches. File "UserPrefs.xml".
class UserPrefs : public AttributeRecord<UserPrefs> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.UserPrefs";
  static constexpr std::string_view kRootName = "UserPrefs";

  bool MuteMusic = false;
  bool MuteSFX = false;
  bool IsAdEnable = false;
  bool WasRate = false;
  int LastRateLevel = 0;  // level index at which the rate prompt was last shown

  static constexpr std::array kFields{
      Field<UserPrefs>{"mutemusic", &UserPrefs::MuteMusic},
      Field<UserPrefs>{"mutesfx", &UserPrefs::MuteSFX},
      Field<UserPrefs>{"isadenable", &UserPrefs::IsAdEnable},
      Field<UserPrefs>{"wasrate", &UserPrefs::WasRate},
      Field<UserPrefs>{"lastratelevel", &UserPrefs::LastRateLevel},
  };
};

// The collectable items found so far. File "CollectedItems.xml":
//   <Items itemsCount="6">
//     <CollectedIDs>
//       <ItemID>3</ItemID>
//     </CollectedIDs>
//   </Items>
class ItemSettings : public NamedRecord<ItemSettings> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.ItemSettings";
  static constexpr std::string_view kRootName = "Items";

  int itemsCount = 0;           // total number of collectable items in the game
  std::vector<int> itemIDList;  // ids collected so far, in the order of collection

  int ItemsCount() const { return itemsCount; }
  void SetItemsCount(int count) { itemsCount = count; }
  bool Contains(int id) const;
  // Appends the id unless it is already there (duplicates are never stored).
  void AddID(int id);

  void ReadXml(const pugi::xml_node& root) override;
  void WriteXml(pugi::xml_node& root) const override;
};

// Tuning values, kept as the file's strings and converted at every call (a value that does not
// parse fails that call with SettingsFormatError, not the load). File "AppSettings.xml".
class AppSettings : public AttributeRecord<AppSettings> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.AppSettings";
  static constexpr std::string_view kRootName = "AppSettings";

  std::optional<std::string> cellsInInventory;
  std::optional<std::string> animationToInventoryTime;
  std::optional<std::string> animationInInventoryTime;
  std::optional<std::string> specialSignAnimationTime;
  std::optional<std::string> bundleVersion;
  std::optional<std::string> internalGameNumber;

  int GetCellsInInventoryCount() const;
  float GetAnimationToInventoryTime() const;  // seconds
  float GetAnimationInInventoryTime() const;  // seconds
  float GetSpecialSignAnimationTime() const;  // seconds

  static constexpr std::array kFields{
      Field<AppSettings>{"cellsInInventory", &AppSettings::cellsInInventory},
      Field<AppSettings>{"animationToInventoryTime", &AppSettings::animationToInventoryTime},
      Field<AppSettings>{"animationInInventoryTime", &AppSettings::animationInInventoryTime},
      Field<AppSettings>{"specialSignAnimationTime", &AppSettings::specialSignAnimationTime},
      Field<AppSettings>{"bundleVersion", &AppSettings::bundleVersion},
      Field<AppSettings>{"internalGameNumber", &AppSettings::internalGameNumber},
  };
};

// The build date overlay. File "BuildDate.xml".
class BuildDate : public AttributeRecord<BuildDate> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.BuildDate";
  static constexpr std::string_view kRootName = "BuildDate";

  std::optional<std::string> Date;
  bool Show = false;

  static constexpr std::array kFields{
      Field<BuildDate>{"Date", &BuildDate::Date},
      Field<BuildDate>{"Show", &BuildDate::Show},
  };
};

// The store page the rate menu opens. File "RateMeSettings.xml".
class RateMeSettings : public AttributeRecord<RateMeSettings> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.RateMeSettings";
  static constexpr std::string_view kRootName = "RateME";

  std::optional<std::string> URL;

  static constexpr std::array kFields{Field<RateMeSettings>{"url", &RateMeSettings::URL}};
};

// Addresses of the cross-promotion description. File "CustomPromotionSettings.xml".
class CustomPromotionSettings : public AttributeRecord<CustomPromotionSettings> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.CustomPromotionSettings";
  static constexpr std::string_view kRootName = "CustomPromotionSettings";

  std::optional<std::string> XmlURL;
  std::optional<std::string> XmlServerAndroidUrl;
  std::optional<std::string> XmlServerIosUrl;

  static constexpr std::array kFields{
      Field<CustomPromotionSettings>{"xmlurl", &CustomPromotionSettings::XmlURL},
      Field<CustomPromotionSettings>{"xmlserverandroidurl",
                                     &CustomPromotionSettings::XmlServerAndroidUrl},
      Field<CustomPromotionSettings>{"xmlserveriosurl", &CustomPromotionSettings::XmlServerIosUrl},
  };
};

// Walkthrough video codes; entry i belongs to the level with full index i. At least one entry.
// File "WalkthroughLinks.xml":
//   <WalkthroughLinks>
//     <WalkthroughLink>code</WalkthroughLink>
//   </WalkthroughLinks>
class WalkthroughLinks : public NamedRecord<WalkthroughLinks> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.WalkthroughLinks";
  static constexpr std::string_view kRootName = "WalkthroughLinks";

  std::vector<std::string> Links;

  void ReadXml(const pugi::xml_node& root) override;
  void WriteXml(pugi::xml_node& root) const override;
};

// The ad network's application keys. Not in the application store's map, so it is filed under
// its full type name: "keyhole.AdNetworkSettings.xml".
class AdNetworkSettings : public AttributeRecord<AdNetworkSettings> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.AdNetworkSettings";
  static constexpr std::string_view kRootName = "AdNetworkSettings";

  std::optional<std::string> AndroidAppKey;
  std::optional<std::string> IOsAppKey;  // carried in the file, not read by the game

  static constexpr std::array kFields{
      Field<AdNetworkSettings>{"AndroidAppKey", &AdNetworkSettings::AndroidAppKey},
      Field<AdNetworkSettings>{"IOsAppKey", &AdNetworkSettings::IOsAppKey},
  };
};

// The platform the build is for.
enum class Platforms { iOS = 0, Android = 1, Amazon = 2 };
struct Platform {
  static constexpr Platforms CurrentPlatform = Platforms::Android;
};

}  // namespace keyhole
