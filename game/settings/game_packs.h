// The pack and level catalogue record, filed by the user store as "PackConfig.xml":
//
//   <Packs>
//     <Pack packNameKey="pack_1_name" IsHostedContent="False">
//       <PackLevelsList>
//         <Level localizationNameKey="level_1_name" sceneName="Level1" iconName="level_1_icon"
//                currentLevelState="Level_Open" />
//       </PackLevelsList>
//     </Pack>
//   </Packs>
//
// The layout is strict: at least one pack, every pack with exactly one non-empty level list,
// every level with a state that names a LevelState. Anything else fails the load.
// Packs and levels are shared objects, so a flat list of levels across packs can hold the very
// same objects as the packs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/settings/settings_record.h"

namespace keyhole {

enum class LevelState { Level_Close = 2, Level_Open = 3, Level_Complete = 4, Level_Hidden = 5 };

// "Level_Open" and so on.
const char* LevelStateName(LevelState state);
std::optional<LevelState> LevelStateFromName(std::string_view name);

class GameLevel {
 public:
  std::string localizationNameKey;  // localisation key of the level's display name
  std::string sceneName;            // the scene that is the level
  std::string iconName;             // the level's icon picture
  LevelState currentLevelState = LevelState::Level_Close;

  const std::string& LevelName() const { return localizationNameKey; }
  void SetLevelName(std::string key) { localizationNameKey = std::move(key); }
  const std::string& LevelSceneName() const { return sceneName; }
  const std::string& IconName() const { return iconName; }
  LevelState CurrentLevelState() const { return currentLevelState; }
  void SetCurrentLevelState(LevelState state) { currentLevelState = state; }

  static constexpr std::string_view kRootName = "Level";
  void ReadXml(const pugi::xml_node& element);
  void WriteXml(pugi::xml_node& element) const;
};

class GamePack {
 public:
  std::string packName;  // localisation key of the pack's name
  bool IsHostedContent = false;
  std::vector<std::shared_ptr<GameLevel>> levelList;

  const std::string& PackName() const { return packName; }
  void SetPackName(std::string key) { packName = std::move(key); }

  // The number of levels.
  int GetLevelsCount() const;
  // The level at `index`; logs "Incorrect index - more than levels in GamePack" and returns
  // nullptr outside 0 .. count - 1.
  std::shared_ptr<GameLevel> GetLevelByIndex(int index) const;

  static constexpr std::string_view kRootName = "Pack";
  void ReadXml(const pugi::xml_node& element);
  void WriteXml(pugi::xml_node& element) const;
};

class GamePacks : public NamedRecord<GamePacks> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.GamePacks";
  static constexpr std::string_view kRootName = "Packs";

  std::vector<std::shared_ptr<GamePack>> Packs;

  void ReadXml(const pugi::xml_node& root) override;
  void WriteXml(pugi::xml_node& root) const override;
};

}  // namespace keyhole
