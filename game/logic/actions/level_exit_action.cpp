#include "game/logic/actions/level_exit_action.h"

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/core/level_helper.h"
#include "game/core/pack_config_manager.h"
#include "game/ui/alert.h"
#include "game/ui/gameplay_panel.h"
#include "game/ui/menus.h"
#include "toolkit/sprite.h"  // blackout.h (through alert.h) reads its Sprite refs inline

namespace keyhole {

KEYHOLE_ASSET(LoadLevelAction)
    .Base<GameplayAction>()
    .Field("LevelName", &LoadLevelAction::LevelName)
    .Required()
    .SceneName()
    .NamesExcept([](std::string_view name) { return LoadLevelAction::IsExitFlag(name); });

namespace {

// Per engine: the scene whose exit has run. Cleared when a scene goes live, so an exit of the
// next scene (even one built at the same address) is free to run.
struct LevelExitState {
  const engine::Scene* exited = nullptr;
  bool subscribed = false;
};

bool BeginLevelExit() {
  engine::Engine& running = engine::Engine::Get();
  LevelExitState& state = running.State<LevelExitState>();
  if (!state.subscribed) {
    state.subscribed = true;
    LevelExitState* kept = &state;
    running.scenes().sceneLoaded.Subscribe([kept](const std::string&) { kept->exited = nullptr; });
  }
  const engine::Scene* scene = running.scenes().activeScene();
  if (state.exited == scene) return false;
  state.exited = scene;
  return true;
}

// The loading overlay as the level flow sees it.
class OverlayLoadingScreen final : public LevelLoadingScreen {
 public:
  explicit OverlayLoadingScreen(AlertUIController* overlay) : overlay_(overlay) {}

  void ShowAndLoad(const std::string& scene) override {
    if (AlertUIController* overlay = overlay_.get()) {
      menus::LoadLevelScene(scene, overlay);
    } else {
      // No overlay to show (its template is missing): the load goes ahead without one.
      menus::LoadScene(scene);
    }
  }
  void Hide() override {
    if (AlertUIController* overlay = overlay_.get()) engine::Destroy(&overlay->node());
    overlay_ = nullptr;
  }

 private:
  engine::Ref<AlertUIController> overlay_;
};

// The overlay, or none when the template is missing: the exit goes on without it (the level is
// already saved as finished), and the log has one line about it.
AlertUIController* MakeOverlay() {
  if (!engine::resources().ResolveFile(GameConstants::AlertPrefab)) {
    engine::log::Error("The level exit has no loading overlay: the template {} is missing",
                       GameConstants::AlertPrefab);
    return nullptr;
  }
  return ShowLoadingOverlay();
}

}  // namespace

bool LoadLevelAction::IsExitFlag(std::string_view name) {
  return name == GameConstants::SceneNextLevelFlag || name == GameConstants::SceneCompleteGameFlag;
}

bool LoadLevelAction::Invoke() {
  if (auto* watch = engine::Engine::Get().FindState<LevelExitWatch>(); watch && watch->onExit) {
    engine::log::Info("ACTION! Load level: {}", LevelName);
    watch->onExit(LevelName);
    return true;
  }
  if (!BeginLevelExit()) {
    engine::log::Info("Level exit already under way; {} ignored", LevelName);
    return true;
  }
  engine::log::Info("ACTION! Load level: {}", LevelName);
  GameManager* game = GameManager::Instance();
  if (!game) {
    FailHandler();
    return true;
  }
  // The secret room is no level of the catalogue: finishing it leaves the actual level as it is
  // (entered from a level's item screen, that level would count as done; from the level list,
  // whose indices are unset, the catalogue would log an error).
  if (!game->IsSecretRoom()) game->LevelHelper().WinLevel();
  InGameMenuController* host = game->GameMenuController();
  if (game->NeedRate() && host) {
    if (!game->IsSecretRoom()) {
      if (PackConfigManager* catalogue = PackConfigManager::Instance())
        UIGamePlayPanelControllerWithRate::SetLastRatedLevel(catalogue->ActualLevelIndex());
    }
    menus::SetReturnTarget(TransitionMenuType::transition_Rate, GameConstants::FlagRateMeInScene);
    // The flag is the game's, not the level's: left set, a level without a button bar (which
    // decides it anew) would prompt again.
    game->SetNeedRate(false);
    engine::Ref<LoadLevelAction> self(this);
    host->OpenRateMeWindow([self] {
      if (LoadLevelAction* action = self.get()) action->BaseLevelLoading();
    });
    return true;
  }
  BaseLevelLoading();
  return true;
}

void LoadLevelAction::BaseLevelLoading() {
  if (LevelName == GameConstants::SceneCompleteGameFlag) {
    WinGameHandler();
    return;
  }
  HideLoadingScreen();
  _loadingScreen = std::make_shared<OverlayLoadingScreen>(MakeOverlay());
  engine::Ref<LoadLevelAction> self(this);
  auto onWon = [self] {
    if (LoadLevelAction* action = self.get()) action->WinGameHandler();
  };
  auto onFailed = [self] {
    if (LoadLevelAction* action = self.get()) action->FailHandler();
  };
  GameManager* game = GameManager::Instance();
  if (!game) {
    FailHandler();
    return;
  }
  if (LevelName == GameConstants::SceneNextLevelFlag) {
    game->LevelHelper().LoadNextLevel(onWon, onFailed, _loadingScreen);
  } else {
    game->LevelHelper().LoadLevelScene(LevelName, onFailed, _loadingScreen);
  }
}

void LoadLevelAction::WinGameHandler() {
  HideLoadingScreen();
  InGameMenuController* host = menus::Host();
  if (host && host->HasMenu(GameConstants::PanelWinGameMenu)) {
    host->OpenMenu(GameConstants::PanelWinGameMenu, false);
    return;
  }
  // A host without the panel would leave the player in a finished level with no way on.
  if (host)
    engine::log::Warning("The in-level menu has no end-of-game panel; going to the start menu");
  menus::LoadScene(GameConstants::SceneStartMenu);
}

void LoadLevelAction::FailHandler() {
  HideLoadingScreen();
  menus::LoadScene(GameConstants::SceneStartMenu);
}

void LoadLevelAction::HideLoadingScreen() {
  if (_loadingScreen) _loadingScreen->Hide();
}

}  // namespace keyhole
