/*
 * Carries out the taps of the rate menu and the more-games menu, whose handlers are registered by
 * name as toolkit operations. A rate tap passes two callbacks to the connection check: StartRate
 * opens the store page and then saves the rated flag, while NotInternet raises the alert. Both
 * menus leave through a target stored per TransitionMenuType, so whoever opens one of them has to
 * store its target first. The back key is listened to between OnEnable and OnDisable and runs the
 * same handler as the menu's leave button.
 */
#include "game/ui/rate_menus.h"

#include <cctype>

#include "engine/application.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/http.h"
#include "engine/log.h"
#include "game/core/user_records.h"
#include "game/promo/promotion_manager.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "game/ui/alert.h"
#include "toolkit/label.h"
#include "toolkit/operations.h"
#include "toolkit/sprite.h"
#include "toolkit/texture.h"

namespace keyhole {

KEYHOLE_COMPONENT(RateMenuController).Field("alert", &RateMenuController::alert);
KEYHOLE_COMPONENT(MoreGamesMenuController)
    .Field("moreGamesLoader", &MoreGamesMenuController::moreGamesLoader);

namespace {

// Runs during static initialisation. The && chain stops at the first registration that returns
// false, which would leave the names after it unregistered.
[[maybe_unused]] const bool kOperations =
    toolkit::RegisterOperation<RateMenuController>("OnRateButtonClick",
                                                   &RateMenuController::OnRateButtonClick) &&
    toolkit::RegisterOperation<RateMenuController>("OnSkipButtonClick",
                                                   &RateMenuController::OnSkipButtonClick) &&
    toolkit::RegisterOperation<MoreGamesMenuController>(
        "OnBackButtonClick", &MoreGamesMenuController::OnBackButtonClick) &&
    toolkit::RegisterOperation<MoreGamesMenuController>(
        "OnDownloadButtonClick", &MoreGamesMenuController::OnDownloadButtonClick) &&
    toolkit::RegisterOperation<MoreGamesMenuController>(
        "OnRateButtonClick", &MoreGamesMenuController::OnRateButtonClick) &&
    toolkit::RegisterOperation<MoreGamesMenuController>(
        "OnFacebookButtonClick", &MoreGamesMenuController::OnFacebookButtonClick);

// Works on the half-open range [begin, end): " a b " gives begin 1 and end 4, so substr(1, 3)
// returns "a b". For blank text begin reaches end, the second loop does not run and the result is
// empty.
std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  // std::isspace is undefined for negative values other than EOF, which a plain char can hold for
  // non-ASCII bytes, hence the cast.
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    --end;
  return text.substr(begin, end - begin);
}

// An unset URL, a blank one and settings that throw on reading all come back as an empty string,
// so StartRate needs a single check for them.
std::string StorePage() {
  try {
    return Trim(ApplicationSettings::Get<RateMeSettings>()->URL.value_or(""));
  } catch (const std::exception& error) {
    engine::log::Error("The rate menu cannot read RateMeSettings: {}", error.what());
    return {};
  }
}

}  // namespace

void RateMenuController::OnEnable() {
  // Each time the menu is enabled the store page may be opened once more.
  opened_ = false;
  backKey_.Listen([this] { OnSkipButtonClick(); });
}

void RateMenuController::OnDisable() {
  backKey_.Stop();
}

void RateMenuController::OnRateButtonClick() {
  menus::PlayTap();
  if (GameManager* game = GameManager::Instance())
    game->IsInternetAvailable([this] { StartRate(); }, [this] { NotInternet(); });
}

void RateMenuController::StartRate() {
  if (opened_) return;  // a double tap opens one page
  const std::string page = StorePage();
  if (page.empty() || !engine::IsWebLink(page)) {
    engine::log::Error("The rate menu has no store page to open (\"{}\")", page);
    return;
  }
  if (!engine::app().OpenURL(page)) {
    engine::log::Warning("The store page {} could not be opened; the game counts as not rated",
                         page);
    return;
  }
  // Set after OpenURL has succeeded, so a failed attempt can be tried again with another tap.
  opened_ = true;
  // The page is already open here, so a record that cannot be read or saved is logged and the menu
  // carries on.
  try {
    auto prefs = UserSettings::Get<UserPrefs>();
    if (!prefs->WasRate) {
      prefs->WasRate = true;
      SaveUserRecord(prefs);
    }
  } catch (const std::exception& error) {
    engine::log::Error("The rate menu cannot record the rating: {}", error.what());
  }
}

void RateMenuController::NotInternet() {
  if (AlertUIController* box = alert.get())
    box->SetAlertState(UIMiniMenuState::state_InternetError);
}

void RateMenuController::OnSkipButtonClick() {
  menus::PlayTap();
  const std::string target = menus::ReturnTarget(TransitionMenuType::transition_Rate);
  InGameMenuController* host = menus::Host();
  // Without a host there is no panel to close. The close action and the flags are not scene names,
  // so they lead to the start menu instead of being loaded.
  if (!host) {
    menus::LoadScene(menus::IsFlag(target) || target == GameConstants::RateMeCloseAction
                         ? std::string(GameConstants::SceneStartMenu)
                         : target);
  } else if (target == GameConstants::RateMeCloseAction) {
    host->CloseMenu();
  } else if (target == GameConstants::FlagRateMeInScene) {
    host->CloseRateMeMenu();
  } else {
    host->MakeTransition(target);
  }
}

void MoreGamesMenuController::OnEnable() {
  backKey_.Listen([this] { OnBackButtonClick(); });
}

void MoreGamesMenuController::OnDisable() {
  backKey_.Stop();
}

void MoreGamesMenuController::OnBackButtonClick() {
  menus::PlayTap();
  menus::ReturnTo(TransitionMenuType::transition_MoreGamesAndroid);
}

void MoreGamesMenuController::OnDownloadButtonClick() {
  if (CustomPromotion::LoadCustomPromo* loader = moreGamesLoader.get()) {
    loader->OpenUrl();
    return;
  }
  engine::log::Error(CustomPromotion::PromoWidget::kMissingUrl);
}

void MoreGamesMenuController::OnRateButtonClick() {
  menus::PlayTap();
  // Stored before the switch, because the rate menu's skip handler reads this target to find its
  // way back here.
  menus::SetReturnTarget(TransitionMenuType::transition_Rate, GameConstants::SceneMoreGamesMenu);
  menus::SwitchTo(GameConstants::SceneRateMenu);
}

void MoreGamesMenuController::OnFacebookButtonClick() {
  menus::PlayTap();
}

}  // namespace keyhole
