// The conventions every menu follows, in one place, and the in-level menu host.
//
// Every menu is a scene of its own, loaded by name. Inside a level the same menus are panels of
// the level's InGameMenuController instead; while a host is registered with the game manager,
// moving to another menu is a panel switch by name, otherwise a scene load of the same name.
//
//   menus::PlayTap();                                         // every button first
//   menus::SetReturnTarget(TransitionMenuType::transition_HowToPlay, "OptionsMenu");
//   menus::SwitchTo(GameConstants::SceneHowToPlayMenu);       // panel in a level, else a scene
//   menus::ReturnTo(TransitionMenuType::transition_HowToPlay); // the opened menu's Back
//   menus::LoadLevelScene("Study");                           // behind the loading overlay
//
// Scene loads never strand the player: a name that no scene has logs and goes to "StartMenu"
// instead (and nowhere when that one is missing too); a load that fails while building does the
// same, and a loading overlay shown for it is taken down.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/input.h"
#include "engine/object.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"

namespace keyhole {

class AlertUIController;

namespace menus {

// The tap sound GameConstants::TapSFX through the game's audio manager.
void PlayTap();
// The in-level menu host, or nullptr outside a level.
InGameMenuController* Host();
// A scene load by name, deferred to the end of the frame. A name that no scene has (or a
// failure while building it) logs and loads "StartMenu" instead, never more than once in a row.
void LoadScene(const std::string& name);
// In a level a panel switch on the host (MakeTransition), outside a scene load.
void SwitchTo(const std::string& name);
// The return target stored for a menu kind; "StartMenu" when none was ever stored.
std::string ReturnTarget(TransitionMenuType type);
void SetReturnTarget(TransitionMenuType type, const std::string& name);
// Leaves a menu for its stored return target. In a level: "[Exit scene]" closes the menu back to
// the game, a panel name switches to that panel, anything else loads it as a scene. Outside a
// level: a flag loads "StartMenu", a name loads that scene.
void ReturnTo(TransitionMenuType type);
// Shows the loading overlay (Alerts/AlertPrefab) and loads a level scene. A scene that cannot be
// loaded is checked first: the overlay is not shown and "StartMenu" loads instead.
void LoadLevelScene(const std::string& scene);
// The same behind an overlay the caller made already (the level exit shows one while it decides
// where to go): it is shown, and taken down if the scene cannot be loaded or its build fails.
// A null overlay makes one as above.
void LoadLevelScene(const std::string& scene, AlertUIController* overlay);
// Whether a return target is one of the flags rather than a scene or panel name.
bool IsFlag(const std::string& name);

}  // namespace menus

// A menu's Back action on the back key (Escape, which is also the Android back key): listening
// while the menu's node is enabled, so the newest open menu answers first and a hidden panel
// never does. A member of the menu component; call Listen from OnEnable and Stop from OnDisable.
class MenuBackKey {
 public:
  MenuBackKey() = default;
  MenuBackKey(const MenuBackKey&) = delete;
  MenuBackKey& operator=(const MenuBackKey&) = delete;
  ~MenuBackKey() { Stop(); }

  void Listen(std::function<void()> onBack);
  void Stop();
  bool listening() const { return token_ != 0; }

 private:
  engine::BackToken token_ = 0;
};

// The in-level menu host: one per level scene. It hides the current location while a menu is
// open and shows it again when the menu closes; at most one panel of its name table is open.
class InGameMenuController final : public engine::Component {
 public:
  static constexpr const char* kTypeName = "InGameMenuController";

  engine::Ref<engine::Node> backgroundPanel;
  engine::Ref<engine::Node> helpMenuPanel;
  engine::Ref<engine::Node> gameplayOptionsMenu;
  engine::Ref<engine::Node> howToPlayMenu;
  engine::Ref<engine::Node> walkthroughsMenu;
  engine::Ref<engine::Node> moreGamesMenu;
  engine::Ref<engine::Node> rateMenu;
  engine::Ref<engine::Node> watchMenu;
  engine::Ref<engine::Node> winGameMenu;
  engine::Ref<engine::Node> secretRoomMenu;
  engine::Ref<engine::Node> scarabsStatus;
  // The rate prompt shown after a level win; not in the name table.
  engine::Ref<engine::Node> blackRateMenu;

  void Awake() override;
  void OnDestroy() override;

  // Whether the name table has a panel by this name.
  bool HasMenu(const std::string& name) const;
  // Switches from the current panel to the named one and shows the background. An unknown name
  // logs and changes nothing (the current panel stays open).
  void MakeTransition(const std::string& newPanelMenu);
  // Hides the current location and switches to the named panel; the background ends up shown
  // in both variants (the switch shows it when hidden).
  void OpenMenu(const std::string& startPanelMenu) { OpenMenu(startPanelMenu, true); }
  void OpenMenu(const std::string& startPanelMenu, bool showStandardBackground);
  // Hides the current panel and the background, resets the current name, shows the location.
  void CloseMenu();
  // Hides the item status panel and the background and shows the location; the current name
  // is left as it is.
  void CloseItemsMenu();
  // Hides the location, shows the background and the rate prompt, keeps the callback.
  void OpenRateMeWindow(std::function<void()> rateMeCallbackAction);
  // Hides the prompt and the background, shows the location, runs the kept callback once.
  void CloseRateMeMenu();

  const std::string& CurrentMenu() const { return currentMenu; }
  bool IsMenuOpen() const { return menuOpen_; }
  const char* TypeName() const override { return kTypeName; }

 private:
  KEYHOLE_REFLECTED(InGameMenuController);
  void BuildNameTable();
  void ShowLocation(bool shown);
  static void SetShown(engine::Node* panel, bool shown);

  std::map<std::string, engine::Ref<engine::Node>> menuDic;
  std::string currentMenu = GameConstants::SceneGameplayOptionsMenu;
  std::function<void()> callbackAction;
  bool menuOpen_ = false;
};

}  // namespace keyhole
