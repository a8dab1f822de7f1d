/*
 * Moves the player between menus and levels, by switching panels on the in-level host or by
 * loading scenes. SwitchTo and ReturnTo ask Host first and fall back to LoadScene when no host is
 * registered. LoadScene and LoadLevelScene both go through Loads, which on its first use
 * subscribes the handlers that clean up after a failed load. The host fills its name table and
 * registers itself in Awake, and gives both up in OnDestroy. Return targets are kept in the game
 * manager, one for each menu kind.
 */
#include "game/ui/menus.h"

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/audio/audio_manager.h"
#include "game/locations/location.h"
#include "game/locations/location_manager.h"
#include "game/ui/alert.h"
#include "toolkit/label.h"
#include "toolkit/sprite.h"

namespace keyhole {

// Only the panel references are listed; the name table, current name, callback and open flag are
// run-time state and stay out.
KEYHOLE_COMPONENT(InGameMenuController)
    .Field("backgroundPanel", &InGameMenuController::backgroundPanel)
    .Field("helpMenuPanel", &InGameMenuController::helpMenuPanel)
    .Field("gameplayOptionsMenu", &InGameMenuController::gameplayOptionsMenu)
    .Field("howToPlayMenu", &InGameMenuController::howToPlayMenu)
    .Field("walkthroughsMenu", &InGameMenuController::walkthroughsMenu)
    .Field("moreGamesMenu", &InGameMenuController::moreGamesMenu)
    .Field("rateMenu", &InGameMenuController::rateMenu)
    .Field("watchMenu", &InGameMenuController::watchMenu)
    .Field("winGameMenu", &InGameMenuController::winGameMenu)
    .Field("secretRoomMenu", &InGameMenuController::secretRoomMenu)
    .Field("scarabsStatus", &InGameMenuController::scarabsStatus)
    .Field("blackRateMenu", &InGameMenuController::blackRateMenu);

namespace {

// Per engine: the loading overlay of the last level load, and the guard that turns a failed
// load into a return to the start menu.
struct MenuLoads {
  engine::Ref<AlertUIController> overlay;
  bool subscribed = false;
  // The start menu itself failed: do not ask for it again until a load succeeds.
  bool startMenuFailed = false;
};

void HideOverlay(MenuLoads& loads) {
  if (AlertUIController* overlay = loads.overlay.get()) engine::Destroy(&overlay->node());
  // Cleared so that a later call cannot destroy the same node a second time.
  loads.overlay = nullptr;
}

void RequestStartMenu(MenuLoads& loads) {
  engine::SceneManager& scenes = engine::scenes();
  // CanLoad catches a start menu that does not exist; the flag catches one that exists but failed
  // while it was being built.
  if (loads.startMenuFailed || !scenes.CanLoad(GameConstants::SceneStartMenu)) {
    engine::log::Error("The start menu \"{}\" cannot be loaded either; staying here",
                       GameConstants::SceneStartMenu);
    return;
  }
  scenes.LoadScene(GameConstants::SceneStartMenu);
}

MenuLoads& Loads() {
  engine::Engine& running = engine::Engine::Get();
  MenuLoads& loads = running.State<MenuLoads>();
  // Subscribing again on each call would make one failed load run the handler several times.
  if (!loads.subscribed) {
    loads.subscribed = true;
    // The handlers keep this pointer, so the state must stay at the same address for as long as
    // the events can fire.
    MenuLoads* state = &loads;
    running.scenes().sceneLoaded.Subscribe(
        [state](const std::string&) { state->startMenuFailed = false; });
    running.scenes().sceneLoadFailed.Subscribe(
        [state](const std::string& name, const std::string&) {
          HideOverlay(*state);
          // This ends the chain of fallbacks. If "Study" fails, the start menu is requested; if
          // that fails too, the flag is set and nothing more is loaded.
          if (name == GameConstants::SceneStartMenu) {
            state->startMenuFailed = true;
            return;
          }
          engine::log::Warning("Going back to the start menu after \"{}\" failed to load", name);
          RequestStartMenu(*state);
        });
  }
  return loads;
}

}  // namespace

namespace menus {

void PlayTap() {
  if (GameManager* game = GameManager::Instance())
    game->AudioManager().PlaySound(GameConstants::TapSFX);
}

InGameMenuController* Host() {
  GameManager* game = GameManager::CachedInstance();
  return game ? game->GameMenuController() : nullptr;
}

bool IsFlag(const std::string& name) {
  return name == GameConstants::SceneExitFlag || name == GameConstants::SceneNextLevelFlag ||
         name == GameConstants::SceneCompleteGameFlag || name == GameConstants::FlagRateMeInScene;
}

void LoadScene(const std::string& name) {
  MenuLoads& loads = Loads();
  if (IsFlag(name) || !engine::scenes().CanLoad(name)) {
    engine::log::Error("There is no scene \"{}\" to open; going to the start menu", name);
    // No load of this name starts, so the overlay has to be taken down here rather than by the
    // failure handler.
    HideOverlay(loads);
    RequestStartMenu(loads);
    return;
  }
  engine::scenes().LoadScene(name);
}

void SwitchTo(const std::string& name) {
  // With a host, a name it has no panel for is only logged by MakeTransition; unlike ReturnTo,
  // this does not go on to try a scene.
  if (InGameMenuController* host = Host()) {
    host->MakeTransition(name);
    return;
  }
  LoadScene(name);
}

std::string ReturnTarget(TransitionMenuType type) {
  GameManager* game = GameManager::Instance();
  if (!game) return GameConstants::SceneStartMenu;
  // Looked up with find, because operator[] would insert an empty entry for a kind that was never
  // stored. The entry is not erased, so the same target can be read again.
  auto it = game->lastTransition.find(type);
  if (it == game->lastTransition.end() || it->second.empty()) {
    engine::log::Warning("No return target was stored for menu kind {}; going to the start menu",
                         static_cast<int>(type));
    return GameConstants::SceneStartMenu;
  }
  return it->second;
}

void SetReturnTarget(TransitionMenuType type, const std::string& name) {
  if (GameManager* game = GameManager::Instance()) game->lastTransition[type] = name;
}

void ReturnTo(TransitionMenuType type) {
  const std::string target = ReturnTarget(type);
  if (InGameMenuController* host = Host()) {
    if (target == GameConstants::SceneExitFlag) {
      host->CloseMenu();
    } else if (host->HasMenu(target)) {
      host->MakeTransition(target);
    } else {
      // A flag other than the exit flag also lands here when it names no panel; LoadScene refuses
      // it and goes to the start menu.
      LoadScene(target);
    }
    return;
  }
  // Replacing the flag first reaches the start menu without the error that LoadScene logs for a
  // flag.
  LoadScene(IsFlag(target) ? std::string(GameConstants::SceneStartMenu) : target);
}

void LoadLevelScene(const std::string& scene) {
  LoadLevelScene(scene, nullptr);
}

void LoadLevelScene(const std::string& scene, AlertUIController* overlay) {
  MenuLoads& loads = Loads();
  if (!engine::scenes().CanLoad(scene)) {
    engine::log::Error("The level scene \"{}\" does not exist; going to the start menu", scene);
    // An overlay that is already tracked is left to HideOverlay on the next line; without the
    // comparison its node would be destroyed twice.
    if (overlay && overlay != loads.overlay.get()) engine::Destroy(&overlay->node());
    HideOverlay(loads);
    RequestStartMenu(loads);
    return;
  }
  // Takes down the overlay of an earlier load, but keeps it when the caller passes that same one
  // in again.
  if (overlay != loads.overlay.get()) HideOverlay(loads);
  if (overlay) {
    overlay->SetAlertState(UIMiniMenuState::state_Loading);
  } else {
    overlay = ShowLoadingOverlay();
  }
  // The overlay lives until the new scene replaces it; it must not outlive a failed load.
  loads.overlay = overlay;
  engine::scenes().LoadScene(scene);
}

}  // namespace menus

void MenuBackKey::Listen(std::function<void()> onBack) {
  // Without this, a second Listen would overwrite the token and the first handler could no longer
  // be popped.
  Stop();
  token_ = engine::Engine::Get().backKey().Push([onBack = std::move(onBack)] {
    onBack();
    return true;
  });
}

void MenuBackKey::Stop() {
  if (token_ == 0) return;
  // The destructor comes through here too, possibly after the engine is gone, so a missing engine
  // is accepted and the token is cleared either way.
  if (engine::Engine* running = engine::Engine::TryGet()) running->backKey().Pop(token_);
  token_ = 0;
}

void InGameMenuController::Awake() {
  // Filled before the host is registered, so whoever finds it through menus::Host can already look
  // up panels.
  BuildNameTable();
  currentMenu = GameConstants::SceneGameplayOptionsMenu;
  if (GameManager* game = GameManager::Instance()) game->SetGameMenuController(this);
}

void InGameMenuController::OnDestroy() {
  if (GameManager* game = GameManager::CachedInstance()) {
    // Another level's host may have registered meanwhile; only clear our own link.
    if (game->GameMenuController() == this) game->SetGameMenuController(nullptr);
  }
  menuDic.clear();
  // A rate prompt that is still open loses its callback here without running it.
  callbackAction = nullptr;
}

void InGameMenuController::BuildNameTable() {
  // The table copies the references, so a panel field assigned later has no effect until the table
  // is built again. A panel left unset still gets its key, with an empty reference.
  menuDic = {
      {GameConstants::SceneHelpMenu, helpMenuPanel},
      {GameConstants::SceneGameplayOptionsMenu, gameplayOptionsMenu},
      {GameConstants::SceneHowToPlayMenu, howToPlayMenu},
      {GameConstants::SceneWalkthroughsMenu, walkthroughsMenu},
      {GameConstants::SceneMoreGamesMenu, moreGamesMenu},
      {GameConstants::SceneRateMenu, rateMenu},
      {GameConstants::SceneWatchVideoMenu, watchMenu},
      {GameConstants::PanelWinGameMenu, winGameMenu},
      {GameConstants::SceneItemCollectionStatus, secretRoomMenu},
      {GameConstants::PanelScarabsStatus, scarabsStatus},
  };
}

bool InGameMenuController::HasMenu(const std::string& name) const {
  auto it = menuDic.find(name);
  // Finding the key is not enough: a panel that was never set, or is gone, counts as missing.
  return it != menuDic.end() && it->second.get() != nullptr;
}

void InGameMenuController::SetShown(engine::Node* panel, bool shown) {
  if (panel) panel->SetActive(shown);
}

void InGameMenuController::ShowLocation(bool shown) {
  LocationManager* locations = LocationManager::CachedInstance();
  Location* current = locations ? locations->CurrentLocation() : nullptr;
  if (current) current->node().SetActive(shown);
}

void InGameMenuController::MakeTransition(const std::string& newPanelMenu) {
  // Checked first: hiding the open panel for a name that leads nowhere would strand the player.
  if (!HasMenu(newPanelMenu)) {
    engine::log::Error("The in-level menu has no panel \"{}\"", newPanelMenu);
    return;
  }
  // Skipped when the same panel is asked for again, so it is not switched off and on. From the
  // options to the how-to-play panel, the first is hidden and then the second shown.
  if (currentMenu != newPanelMenu) SetShown(menuDic[currentMenu].get(), false);
  currentMenu = newPanelMenu;
  SetShown(menuDic[currentMenu].get(), true);
  if (engine::Node* background = backgroundPanel.get(); background && !background->activeSelf())
    background->SetActive(true);
  menuOpen_ = true;
}

void InGameMenuController::OpenMenu(const std::string& startPanelMenu,
                                    bool showStandardBackground) {
  // MakeTransition checks the name too, but only after the location is hidden, which would leave
  // the player with neither location nor menu.
  if (!HasMenu(startPanelMenu)) {
    engine::log::Error("The in-level menu has no panel \"{}\"", startPanelMenu);
    return;
  }
  ShowLocation(false);
  SetShown(backgroundPanel.get(), showStandardBackground);
  MakeTransition(startPanelMenu);
}

void InGameMenuController::CloseMenu() {
  if (HasMenu(currentMenu)) SetShown(menuDic[currentMenu].get(), false);
  SetShown(backgroundPanel.get(), false);
  currentMenu = GameConstants::SceneGameplayOptionsMenu;
  menuOpen_ = false;
  ShowLocation(true);
}

void InGameMenuController::CloseItemsMenu() {
  SetShown(scarabsStatus.get(), false);
  SetShown(backgroundPanel.get(), false);
  menuOpen_ = false;
  ShowLocation(true);
}

void InGameMenuController::OpenRateMeWindow(std::function<void()> rateMeCallbackAction) {
  ShowLocation(false);
  SetShown(backgroundPanel.get(), true);
  // Shown directly, without MakeTransition, so the current panel and its name are left untouched.
  SetShown(blackRateMenu.get(), true);
  // A callback still kept from an earlier prompt is replaced without being run.
  callbackAction = std::move(rateMeCallbackAction);
  menuOpen_ = true;
}

void InGameMenuController::CloseRateMeMenu() {
  SetShown(backgroundPanel.get(), false);
  SetShown(blackRateMenu.get(), false);
  menuOpen_ = false;
  ShowLocation(true);
  // Taken out before it runs: the prompt's callback runs at most once, even when it closes the
  // prompt again or a second close arrives.
  std::function<void()> callback = std::move(callbackAction);
  // A moved-from std::function is valid but its content is unspecified, so it is emptied
  // explicitly.
  callbackAction = nullptr;
  // Runs last, when the prompt is already closed, so the callback may open another menu without
  // this method hiding it again.
  if (callback) callback();
}

}  // namespace keyhole
