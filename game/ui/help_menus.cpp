/*
 * Runs the help screens: each one connects its Back key when enabled and leaves navigation to the
 * menus helpers. The help menu and the walkthrough tile both lead to a video through
 * OpenWatchVideo, and they hand over the choice by storing a video index in GameManager, which the
 * watch-video screen reads later. The order matters: index, ad gate, return target, then the
 * switch of screen. The watch-video screen turns the index into a checked link as soon as it is
 * enabled and leaves at once, so its return target must already be stored by then.
 */
#include "game/ui/help_menus.h"

#include <memory>
#include <string>

#include "engine/application.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "game/ui/alert.h"
#include "game/ui/menu_support.h"
#include "toolkit/operations.h"

namespace keyhole {

KEYHOLE_COMPONENT(HelpMenuController).Field("alert", &HelpMenuController::alert);
KEYHOLE_COMPONENT(HowToPlayMenuController);
KEYHOLE_COMPONENT(WalkthroughsMenuController)
    .Field("walkUIController", &WalkthroughsMenuController::walkUIController)
    .Field("leftButton", &WalkthroughsMenuController::leftButton)
    .Field("rightButton", &WalkthroughsMenuController::rightButton);
KEYHOLE_COMPONENT(WalkthroughsUIClickController)
    .Base<ScrollItemClick>()
    .Field("alert", &WalkthroughsUIClickController::alert);
KEYHOLE_ENUM(VideoProcessState).Value("videoDefault", VideoProcessState::videoDefault);
KEYHOLE_COMPONENT(WatchVideoController);

namespace {

using toolkit::RegisterOperation;

// The chain runs while globals are initialised, for its side effects. Because && stops at the
// first false, a registration that returned false would skip those after it.
[[maybe_unused]] const bool kOperations =
    RegisterOperation<HelpMenuController>("OnLaterButtonClick",
                                          &HelpMenuController::OnLaterButtonClick) &&
    RegisterOperation<HelpMenuController>("OnWatchButtonClick",
                                          &HelpMenuController::OnWatchButtonClick) &&
    RegisterOperation<HowToPlayMenuController>("OnBackButtonClick",
                                               &HowToPlayMenuController::OnBackButtonClick) &&
    RegisterOperation<WalkthroughsMenuController>("OnBackButtonClick",
                                                  &WalkthroughsMenuController::OnBackButtonClick) &&
    RegisterOperation<WalkthroughsMenuController>("OnMoreGamesClick",
                                                  &WalkthroughsMenuController::OnMoreGamesClick) &&
    RegisterOperation<WalkthroughsMenuController>("OnLeftButtonClick",
                                                  &WalkthroughsMenuController::OnLeftButtonClick) &&
    RegisterOperation<WalkthroughsMenuController>(
        "OnRightButtonClick", &WalkthroughsMenuController::OnRightButtonClick) &&
    RegisterOperation<WalkthroughsMenuController>(
        "OnFacebookButtonClick", &WalkthroughsMenuController::OnFacebookButtonClick) &&
    RegisterOperation<WalkthroughsUIClickController>("OnClick",
                                                     &WalkthroughsUIClickController::OnClick) &&
    RegisterOperation<WatchVideoController>("ReturnToLastMenu",
                                            &WatchVideoController::ReturnToLastMenu);

// The second argument is the same text that the class's TypeName() returns, so a renamed class
// needs changing in both places.
[[maybe_unused]] const bool kScenes =
    RegisterMenuScene(GameConstants::SceneHelpMenu, "HelpMenuController") &&
    RegisterMenuScene(GameConstants::SceneHowToPlayMenu, "HowToPlayMenuController") &&
    RegisterMenuScene(GameConstants::SceneWalkthroughsMenu, "WalkthroughsMenuController") &&
    RegisterMenuScene(GameConstants::SceneWatchVideoMenu, "WatchVideoController");

// Inclusive: 64 characters pass and 65 are refused. The error text in OpenCurrentVideo spells the
// number out and has to change with it.
constexpr size_t kMaxVideoCode = 64;

void SetShown(const engine::Ref<engine::Node>& node, bool shown) {
  if (engine::Node* n = node.get()) n->SetActive(shown);
}

void ShowNoInternet(const engine::Ref<AlertUIController>& alert) {
  if (AlertUIController* box = alert.get())
    box->SetAlertState(UIMiniMenuState::state_InternetError);
}

// Opens the watch-video menu through the ad gate, returning to `from` afterwards. Panel or scene
// is decided now, before the ad; the continuation runs at most once, whatever the ad service
// does.
void OpenWatchVideo(const char* from) {
  GameManager* game = GameManager::Instance();
  if (!game) return;
  // Held as a Ref rather than a raw pointer, because the callback asks it again after the ad, when
  // the level may be gone.
  engine::Ref<InGameMenuController> host = menus::Host();
  // Kept apart from the host: inside the callback a null host alone could not tell "there was no
  // level" from "the level ended during the ad".
  const bool inLevel = host.get() != nullptr;
  // Shared through a pointer so that copies of the callback see one flag; a bool captured by value
  // would be separate in each copy.
  auto done = std::make_shared<bool>(false);
  game->ShowAdVideo([host, inLevel, done, returnTo = std::string(from)] {
    if (*done) return;
    *done = true;
    // Must come before either switch, since the watch-video screen asks for this target while it
    // is being enabled.
    menus::SetReturnTarget(TransitionMenuType::transition_WatchVideo, returnTo);
    if (!inLevel) {
      menus::LoadScene(GameConstants::SceneWatchVideoMenu);
      return;
    }
    if (InGameMenuController* menu = host.get()) {
      menu->MakeTransition(GameConstants::SceneWatchVideoMenu);
    } else {
      // A request that began in a level is not turned into a scene load here, so whatever replaced
      // the level stays on screen.
      engine::log::Warning("The level ended before the walkthrough video could open");
    }
  });
}

}  // namespace

// Works as an allow-list, because the code goes into the link unescaped: characters such as '/',
// '?', '&' or '%' would change the link's structure. For example "a_B-9" passes, while "ab&t=1"
// fails at the '&'. The explicit ranges do not depend on the locale, and bytes outside ASCII fail
// them too.
bool IsValidVideoCode(std::string_view code) {
  if (code.empty() || code.size() > kMaxVideoCode) return false;
  for (char c : code) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Help ------------------------------------------------------------------------------------------

void HelpMenuController::OnEnable() {
  // Paired with Stop in OnDisable, so this handler listens while the menu is shown and not while
  // it is hidden.
  back_.Listen([this] { OnLaterButtonClick(); });
}

void HelpMenuController::OnDisable() {
  back_.Stop();
}

void HelpMenuController::OnLaterButtonClick() {
  menus::PlayTap();
  // The host is asked first because closing a panel keeps the running level, whereas the path
  // below loads a level scene.
  if (InGameMenuController* host = menus::Host()) {
    host->CloseMenu();
    return;
  }
  PackConfigManager* catalogue = PackConfigManager::Instance();
  // A missing catalogue and a missing actual level both end up as null and share the start-menu
  // fallback.
  std::shared_ptr<GameLevel> level = catalogue ? catalogue->GetActualLevel() : nullptr;
  if (!level) {
    engine::log::Warning("The help menu has no level to return to; going to the start menu");
    menus::LoadScene(GameConstants::SceneStartMenu);
    return;
  }
  menus::LoadLevelScene(level->LevelSceneName());
}

void HelpMenuController::OnWatchButtonClick() {
  // The offline branch stays without a tap sound, because the sound is played in StartWatchVideo.
  if (GameManager* game = GameManager::Instance())
    game->IsInternetAvailable([this] { StartWatchVideo(); }, [this] { NotInternet(); });
}

void HelpMenuController::StartWatchVideo() {
  menus::PlayTap();
  GameManager* game = GameManager::Instance();
  PackConfigManager* catalogue = PackConfigManager::Instance();
  // Checked before the index is stored, so leaving here keeps the previous video index.
  if (!game || !catalogue) return;
  // Without an actual level this is -1, which the watch-video menu refuses.
  game->SetCurrentVideoIndex(
      catalogue->GetFullIndex(catalogue->ActualPackIndex(), catalogue->ActualLevelIndex()));
  OpenWatchVideo(GameConstants::SceneHelpMenu);
}

void HelpMenuController::NotInternet() {
  ShowNoInternet(alert);
}

// How to play -----------------------------------------------------------------------------------

void HowToPlayMenuController::OnEnable() {
  back_.Listen([this] { OnBackButtonClick(); });
}

void HowToPlayMenuController::OnDisable() {
  back_.Stop();
}

// Needs no host check of its own, unlike the help menu's way back: the destination is whatever was
// stored for this transition.
void HowToPlayMenuController::OnBackButtonClick() {
  menus::PlayTap();
  menus::ReturnTo(TransitionMenuType::transition_HowToPlay);
}

// Walkthroughs ----------------------------------------------------------------------------------

void WalkthroughsMenuController::Start() {
  // The carousel is filled before the arrows are judged, since CheckButtons asks it whether there
  // is anything earlier or later to show.
  if (WalkthroughsPrefabsController* carousel = walkUIController.get()) carousel->Fill();
  CheckButtons();
}

void WalkthroughsMenuController::OnEnable() {
  back_.Listen([this] { OnBackButtonClick(); });
}

void WalkthroughsMenuController::OnDisable() {
  back_.Stop();
}

// Takes the arrows' visibility from the carousel each time instead of keeping a copy, so it has to
// be called after every move. Without a carousel both arrows are hidden.
void WalkthroughsMenuController::CheckButtons() {
  WalkthroughsPrefabsController* carousel = walkUIController.get();
  SetShown(leftButton, carousel && carousel->CanShowEarlier());
  SetShown(rightButton, carousel && carousel->CanShowLater());
}

void WalkthroughsMenuController::OnBackButtonClick() {
  menus::PlayTap();
  menus::ReturnTo(TransitionMenuType::transition_Walkthroughs);
}

void WalkthroughsMenuController::OnMoreGamesClick() {
  menus::PlayTap();
  // Stored before the switch, so that the more-games menu can lead back to the walkthroughs.
  menus::SetReturnTarget(TransitionMenuType::transition_MoreGamesAndroid,
                         GameConstants::SceneWalkthroughsMenu);
  menus::SwitchTo(GameConstants::SceneMoreGamesMenu);
}

void WalkthroughsMenuController::OnLeftButtonClick() {
  menus::PlayTap();
  // Moves by one position: from start index 3 the left arrow asks for 2 with false, and the right
  // arrow asks for 4 with true. The index is not limited here; hiding the arrow at the end of the
  // range is CheckButtons' part.
  if (WalkthroughsPrefabsController* carousel = walkUIController.get())
    carousel->MovePrefabsToSide(carousel->StartPrefabIndex() - 1, false);
  CheckButtons();
}

void WalkthroughsMenuController::OnRightButtonClick() {
  menus::PlayTap();
  if (WalkthroughsPrefabsController* carousel = walkUIController.get())
    carousel->MovePrefabsToSide(carousel->StartPrefabIndex() + 1, true);
  CheckButtons();
}

void WalkthroughsMenuController::OnFacebookButtonClick() {
  menus::PlayTap();
}

// Walkthrough tile ------------------------------------------------------------------------------

void WalkthroughsUIClickController::OnClick() {
  // Played before the state is examined, so a closed or locked tile also answers with the sound.
  menus::PlayTap();
  const ScrollItemUIController* look = node().GetComponent<ScrollItemUIController>();
  // A tile without a ScrollItemUIController counts as closed, and its tap goes no further.
  const UIScrollItemState state = look ? look->GetItemState() : UIScrollItemState::item_Close;
  if (state == UIScrollItemState::item_Close || state == UIScrollItemState::item_Lock) return;
  GameManager* game = GameManager::Instance();
  if (!game) return;
  // Stored before the connection check, so the index stays changed even when the player turns out
  // to be offline. The watch-video screen reads it from the manager later.
  game->SetCurrentVideoIndex(index);
  game->IsInternetAvailable([this] { IsInternetAction(); }, [this] { NotInternetAction(); });
}

void WalkthroughsUIClickController::IsInternetAction() {
  OpenWatchVideo(GameConstants::SceneWalkthroughsMenu);
}

void WalkthroughsUIClickController::NotInternetAction() {
  ShowNoInternet(alert);
}

// Watch video -----------------------------------------------------------------------------------

bool WatchVideoController::ShownAsMenu() const {
  // Inside a level the host's answer is final: the scene there is the level's own, so comparing
  // its name would say nothing about the panel.
  if (const InGameMenuController* host = menus::Host())
    return host->CurrentMenu() == GameConstants::SceneWatchVideoMenu;
  const engine::Scene* scene = node().scene();
  return scene && scene->name() == GameConstants::SceneWatchVideoMenu;
}

void WatchVideoController::OnEnable() {
  // Connected before the check below, so the Back key still works when the screen was shown
  // without a request and stays up.
  back_.Listen([this] {
    engine::log::Info("Back button");
    ReturnToLastMenu();
  });
  // Without this test, a panel saved as active would open a link and navigate away as soon as the
  // level enabled it.
  if (!ShownAsMenu()) {
    engine::log::Warning("The watch-video menu on {} was shown outside its menu; nothing opens",
                         node().name());
    return;
  }
  // The result is ignored on purpose of the flow: opened or refused, the player goes back, and the
  // reason for a refusal is found in the log.
  OpenCurrentVideo();
  ReturnToLastMenu();
}

void WatchVideoController::OnDisable() {
  back_.Stop();
}

// A series of gates: manager, list, index, code, complete link. The first that fails returns false
// before anything is handed to the system.
bool WatchVideoController::OpenCurrentVideo() {
  GameManager* game = GameManager::Instance();
  if (!game) return false;
  const int index = game->CurrentVideoIndex();
  std::shared_ptr<WalkthroughLinks> links;
  // Missing settings data is turned into a logged refusal; an exception of another type passes
  // through to the caller.
  try {
    links = ApplicationSettings::Get<WalkthroughLinks>();
  } catch (const SettingsDataNotFound& error) {
    engine::log::Error("The walkthrough links could not be read: {}", error.what());
    return false;
  }
  // With 10 links, 0 to 9 pass while -1 and 10 are refused. Ruling out negatives here is what
  // makes the conversion to size_t below valid.
  if (index < 0 || index >= static_cast<int>(links->Links.size())) {
    engine::log::Error("There is no walkthrough video {} (the list holds {}); nothing is opened",
                       index, links->Links.size());
    return false;
  }
  // A reference into the list, valid because links keeps the settings object alive until the
  // method ends.
  const std::string& code = links->Links[static_cast<size_t>(index)];
  if (!IsValidVideoCode(code)) {
    // The placeholder receives the index, not the rejected text, so the log shows which entry to
    // look at.
    engine::log::Error(
        "The walkthrough video code {} is not 1 to 64 letters, digits, '_' or '-'; nothing is "
        "opened",
        index);
    return false;
  }
  const std::string link = std::string(GameConstants::kYouTubePrefix) + code;
  engine::log::Info("Walkthrough video: {}", link);
  // Checks the joined link, prefix included, whereas the test above covered the code alone.
  if (!engine::IsOpenableUrl(link)) {
    engine::log::Error("The walkthrough link {} is not an http or https link", link);
    return false;
  }
  return engine::app().OpenURL(link);
}

// Reached from OnEnable after the opening attempt, from the Back key and as a registered
// operation. It relies on the target that OpenWatchVideo stored.
void WatchVideoController::ReturnToLastMenu() {
  currentState = VideoProcessState::videoDefault;
  menus::ReturnTo(TransitionMenuType::transition_WatchVideo);
}

}  // namespace keyhole
