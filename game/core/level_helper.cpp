#include "game/core/level_helper.h"

#include <utility>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/core/user_records.h"
#include "game/settings/records.h"

namespace keyhole {
namespace {

bool IsPlayable(const GameLevel& level) {
  const LevelState state = level.CurrentLevelState();
  return state == LevelState::Level_Open || state == LevelState::Level_Complete;
}

void Run(const std::function<void()>& handler) {
  if (handler) handler();
}

void HideScreen(const std::shared_ptr<LevelLoadingScreen>& screen) {
  if (screen) screen->Hide();
}

// The scene must exist before the indices move or the screen shows: a catalogue naming a scene
// the game does not have takes the fail path instead of a load that cannot happen.
bool CanLoad(const std::string& scene) {
  if (engine::scenes().CanLoad(scene)) return true;
  engine::log::Error("The level scene \"{}\" does not exist", scene);
  return false;
}

void ShowAndLoad(const std::shared_ptr<LevelLoadingScreen>& screen, const std::string& scene) {
  if (screen) {
    screen->ShowAndLoad(scene);
  } else {
    engine::scenes().LoadScene(scene);
  }
}

// Continuations A (the next level of the same pack) and B (the first level of the next pack).
void EnterNextLevel(int pack, int level, bool nextPack, const std::function<void()>& failHandler,
                    const std::shared_ptr<LevelLoadingScreen>& screen) {
  PackConfigManager* catalogue = PackConfigManager::Instance();
  std::shared_ptr<GamePack> packs = catalogue ? catalogue->GetPackByIndex(pack) : nullptr;
  std::shared_ptr<GameLevel> next = packs ? packs->GetLevelByIndex(level) : nullptr;
  if (!next || !IsPlayable(*next) || !CanLoad(next->LevelSceneName())) {
    Run(failHandler);
    return;
  }
  catalogue->SetActualLevelIndex(level);
  if (nextPack) catalogue->SetActualPackIndex(pack);
  ShowAndLoad(screen, next->LevelSceneName());
}

}  // namespace

void LevelHelper::WinLevel() {
  if (PackConfigManager* catalogue = PackConfigManager::Instance()) catalogue->CompleteLevel();
}

void LevelHelper::LoadNextLevel(std::function<void()> winGameHandler,
                                std::function<void()> failHandler,
                                std::shared_ptr<LevelLoadingScreen> loadingScreen) {
  PackConfigManager* catalogue = PackConfigManager::Instance();
  const int packCount = catalogue ? catalogue->GetPacksCount() : -1;
  if (packCount <= 0) {
    Run(failHandler);
    return;
  }
  const int p = catalogue->ActualPackIndex();
  const int c = catalogue->ActualLevelIndex();
  // Past the last pack there is neither a next level nor a game to win: reading pack p + 1
  // would leave the catalogue.
  if (p >= packCount) {
    engine::log::Error("The actual pack index {} lies past the last pack ({} packs)", p, packCount);
    Run(failHandler);
    return;
  }
  std::shared_ptr<GamePack> pack = p >= 0 ? catalogue->GetPackByIndex(p) : nullptr;
  int nextPack = p;
  int nextLevel = c + 1;
  if (!pack || c >= pack->GetLevelsCount() - 1) {
    if (p + 1 == packCount) {
      Run(winGameHandler);
      HideScreen(loadingScreen);
      return;
    }
    nextPack = p + 1;
    nextLevel = 0;
  }
  engine::log::Info("currentLevelIndex  {}\nActualPackIndex {}", c, p);
  auto continuation = [nextPack, nextLevel, across = nextPack != p,
                       failHandler = std::move(failHandler),
                       loadingScreen = std::move(loadingScreen)] {
    EnterNextLevel(nextPack, nextLevel, across, failHandler, loadingScreen);
  };
  GameManager* game = GameManager::Instance();
  if ((c > kLevelsWithoutAd || p > 0) && game) {
    game->ShowAdVideo(std::move(continuation));
  } else {
    continuation();
  }
}

void LevelHelper::LoadLevelScene(const std::string& scene, std::function<void()> failHandler,
                                 std::shared_ptr<LevelLoadingScreen> loadingScreen) {
  PackConfigManager* catalogue = PackConfigManager::Instance();
  if (!catalogue || catalogue->GetFullLevelList().empty()) {
    Run(failHandler);
    return;
  }
  // GetFullIndexBySceneName answers an unknown name with the first level (and logs it); whether
  // the name is a level decides if the actual indices follow.
  const auto& levels = catalogue->GetFullLevelList();
  bool isLevel = false;
  for (const auto& level : levels)
    isLevel = isLevel || level->LevelSceneName() == scene;
  const int full = catalogue->GetFullIndexBySceneName(scene);
  const int pack = catalogue->GetPackIndexByFullIndex(full);
  const int local = catalogue->GetLevelIndexByFullIndex(full);
  std::shared_ptr<GamePack> packs = catalogue->GetPackByIndex(pack);
  std::shared_ptr<GameLevel> level = packs ? packs->GetLevelByIndex(local) : nullptr;
  if (!level || !IsPlayable(*level) || !CanLoad(scene)) {
    Run(failHandler);
    return;
  }
  if (isLevel) {
    catalogue->SetActualLevelIndex(local);
    catalogue->SetActualPackIndex(pack);
  }
  ShowAndLoad(loadingScreen, scene);
}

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
