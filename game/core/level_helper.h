// LevelHelper: the catalogue side of the level flow, owned by GameManager. For now it saves and
// restores the actual level index; winning and advancing levels join it with the level exit.
#pragma once

namespace keyhole {

class LevelHelper {
 public:
  // Sets the catalogue's actual level index from SavedLevelIndex of UserData (which saves
  // UserData again, unchanged). This is the first use of PackConfigManager if none came before.
  void LoadUserData();
  // Stores the catalogue's actual level index as SavedLevelIndex of UserData and saves it.
  void SaveUserData();
};

}  // namespace keyhole
