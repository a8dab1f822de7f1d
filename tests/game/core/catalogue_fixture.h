// Catalogues for tests: written as the working PackConfig.xml of a data folder before the game
// first reads it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/settings/game_packs.h"
#include "tests/support/harness.h"

namespace keyhole::testing {

// One pack per entry, each a list of level states; scenes are named "P<pack>L<level>".
inline GamePacks MakeCatalogue(const std::vector<std::vector<LevelState>>& packs) {
  GamePacks catalogue;
  for (size_t p = 0; p < packs.size(); ++p) {
    auto pack = std::make_shared<GamePack>();
    pack->packName = "pack_" + std::to_string(p);
    for (size_t l = 0; l < packs[p].size(); ++l) {
      auto level = std::make_shared<GameLevel>();
      level->sceneName = "P" + std::to_string(p) + "L" + std::to_string(l);
      level->localizationNameKey = level->sceneName + "_name";
      level->iconName = level->sceneName + "_icon";
      level->currentLevelState = packs[p][l];
      pack->levelList.push_back(level);
    }
    catalogue.Packs.push_back(pack);
  }
  return catalogue;
}

// Packs of the given sizes, the first level open and every other closed.
inline GamePacks MakeCatalogueOfSizes(const std::vector<int>& sizes) {
  std::vector<std::vector<LevelState>> packs;
  for (int size : sizes)
    packs.emplace_back(static_cast<size_t>(size), LevelState::Level_Close);
  packs.front().front() = LevelState::Level_Open;
  return MakeCatalogue(packs);
}

inline std::filesystem::path UserFile(const std::filesystem::path& dataDir,
                                      const std::string& name) {
  return dataDir / "UserSettings" / (name + ".xml");
}

inline void WriteCatalogue(const std::filesystem::path& dataDir, const GamePacks& catalogue) {
  WriteFile(UserFile(dataDir, "PackConfig"), SerializeRecord(catalogue));
}

}  // namespace keyhole::testing
