/*
 * Turns taps on the level's button bar into menus and decides at level start whether a rating
 * prompt is due. Each button plays the tap sound, then asks menus::Host() for the in-level host;
 * the host opens a panel, and without one most buttons load a scene instead. The rating variant
 * combines the actual pack and level with two values kept in the saved UserPrefs record and passes
 * the result to GameManager.
 */
#include "game/ui/gameplay_panel.h"

#include <algorithm>
#include <iterator>

#include "engine/content/reflect.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/core/pack_config_manager.h"
#include "game/core/user_records.h"
#include "game/settings/records.h"
#include "game/ui/menus.h"
#include "toolkit/operations.h"

namespace keyhole {

KEYHOLE_COMPONENT(UIGamePlayPanelController);
KEYHOLE_COMPONENT(UIGamePlayPanelControllerWithRate).Base<UIGamePlayPanelController>();

namespace {

// The constant exists for its initialiser, which registers the handlers by name during static
// initialisation. The && chain stops at the first registration that returns false.
[[maybe_unused]] const bool kOperations =
    toolkit::RegisterOperation<UIGamePlayPanelController>(
        "OnHintButtonClick", &UIGamePlayPanelController::OnHintButtonClick) &&
    toolkit::RegisterOperation<UIGamePlayPanelController>(
        "OnSettingsButtonClick", &UIGamePlayPanelController::OnSettingsButtonClick) &&
    toolkit::RegisterOperation<UIGamePlayPanelController>(
        "OnItemButtonClick", &UIGamePlayPanelController::OnItemButtonClick) &&
    toolkit::RegisterOperation<UIGamePlayPanelController>(
        "OnMoreGamesButtonClick", &UIGamePlayPanelController::OnMoreGamesButtonClick);

// In a level the host's panel, outside the scene of the same name.
void OpenMenuOrScene(const char* name) {
  if (InGameMenuController* host = menus::Host()) {
    host->OpenMenu(name);
  } else {
    menus::LoadScene(name);
  }
}

}  // namespace

void UIGamePlayPanelController::OnHintButtonClick() {
  menus::PlayTap();
  OpenMenuOrScene(GameConstants::SceneHelpMenu);
}

void UIGamePlayPanelController::OnSettingsButtonClick() {
  menus::PlayTap();
  OpenMenuOrScene(GameConstants::SceneGameplayOptionsMenu);
}

void UIGamePlayPanelController::OnItemButtonClick() {
  menus::PlayTap();
  if (InGameMenuController* host = menus::Host()) host->OpenMenu(GameConstants::PanelScarabsStatus);
}

void UIGamePlayPanelController::OnMoreGamesButtonClick() {
  menus::PlayTap();
  if (InGameMenuController* host = menus::Host()) {
    // The return target is set before the panel opens, so it is already in place when the menu
    // starts.
    menus::SetReturnTarget(TransitionMenuType::transition_MoreGamesAndroid,
                           GameConstants::SceneExitFlag);
    host->OpenMenu(GameConstants::SceneMoreGamesMenu);
    return;
  }
  menus::LoadScene(GameConstants::SceneMoreGamesMenu);
}

void UIGamePlayPanelControllerWithRate::Start() {
  // The flag is written in both cases, so a true left by an earlier level is reset when no prompt
  // is due here.
  if (GameManager* game = GameManager::Instance())
    game->SetNeedRate(!WasRate() && NeedToShowRateMenu());
}

bool UIGamePlayPanelControllerWithRate::NeedToShowRateMenu() const {
  PackConfigManager* catalogue = PackConfigManager::Instance();
  // Level indices count within a pack, so without this check level 3 of a later pack would qualify
  // too.
  if (!catalogue || catalogue->ActualPackIndex() != 0) return false;
  const int level = catalogue->ActualLevelIndex();
  const bool rateLevel =
      std::find(std::begin(kRateLevels), std::end(kRateLevels), level) != std::end(kRateLevels);
  // The strict comparison gives one prompt per rate level once SetLastRatedLevel has stored it.
  // With 3 stored, replaying level 3 fails (3 < 3) and level 7 passes (3 < 7); with 7 stored,
  // neither passes.
  return rateLevel && LastRatedLevel() < level;
}

bool UIGamePlayPanelControllerWithRate::WasRate() {
  return UserSettings::Get<UserPrefs>()->WasRate;
}

void UIGamePlayPanelControllerWithRate::SetWasRate(bool value) {
  auto prefs = UserSettings::Get<UserPrefs>();
  prefs->WasRate = value;
  // Saving takes the whole record, so the change goes into the fetched UserPrefs and the other
  // preferences are saved along with it.
  SaveUserRecord(prefs);
}

int32_t UIGamePlayPanelControllerWithRate::LastRatedLevel() {
  return UserSettings::Get<UserPrefs>()->LastRateLevel;
}

void UIGamePlayPanelControllerWithRate::SetLastRatedLevel(int32_t level) {
  auto prefs = UserSettings::Get<UserPrefs>();
  prefs->LastRateLevel = level;
  SaveUserRecord(prefs);
}

}  // namespace keyhole
