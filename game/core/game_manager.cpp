/*
 * Carries the state that outlives a single scene: the chosen language, the menus' return targets,
 * the saved level, the collected-item count and the ads switch. Init must run first, since it
 * picks the language, fills the return targets and then runs the registered start steps, one of
 * which creates the level helper. Counts and switches are read from the user records on each call
 * rather than cached, and a setter writes its record before raising events. Showing an ad hands
 * the caller's continuation to a shared object, which both the video's close and a timer can
 * finish.
 */
#include "game/core/game_manager.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "engine/ads.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/core/game_constants.h"
#include "game/core/pack_config_manager.h"
#include "game/core/user_records.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "toolkit/localization.h"

namespace keyhole {

KEYHOLE_COMPONENT(GameManager);

namespace {

// The core's own step: the level helper, which restores the saved level index.
[[maybe_unused]] const bool kRestoreRegistered = RegisterGameStartStep(
    {"core.saved-level", kRestoreSavedLevel, [](GameManager& game) { game.RestoreSavedLevel(); }});

}  // namespace

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

// The steps come last, so each can rely on the language and the return targets being set.
void GameManager::Init() {
  node().KeepAcrossLoads();
  ChooseLanguage();
  FillReturnTargets();
  for (const GameStartStep& step : GameStartSteps())
    step.run(*this);
}

// Until this step has run there is no level helper, and SaveGameParameters does nothing.
void GameManager::RestoreSavedLevel() {
  levelHelper_ = std::make_unique<class LevelHelper>();
  levelHelper_->LoadUserData();
}

namespace {

// Texts of different length are unequal, as both ends are given to std::equal. The casts matter
// because std::tolower is undefined for negative char values.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

void GameManager::ChooseLanguage() {
  toolkit::Localization& table = toolkit::Localization::Current();
  std::string system = engine::app().systemLanguage();
  const auto& known = table.knownLanguages();
  // A language given by name matches in any case ("german" is German).
  auto match = std::find_if(known.begin(), known.end(), [&](const std::string& name) {
    return SameIgnoringCase(name, system);
  });
  // Takes the table's own spelling: "german" becomes "German". Without a match the name is still
  // tried as it came.
  if (match != known.end()) system = *match;
  // Falls back to the first known language; an empty table leaves the current language alone.
  if (!table.SetCurrentLanguage(system) && !known.empty()) {
    table.SetCurrentLanguage(known.front());
    // A locale the game has no text for falls back quietly; a language asked for by name is a
    // mistake worth a line.
    if (engine::app().systemLanguageOverridden()) {
      std::string names;
      for (const std::string& name : known)
        names += (names.empty() ? "" : ", ") + name;
      engine::log::Warning("Unknown language '{}'; the known ones are {}. Using {}", system, names,
                           table.currentLanguage());
    }
  }
  engine::log::Info("System language: {}; Localization language: {}", system,
                    table.currentLanguage());
}

// Clearing first makes a repeated call start over with just these menus, each returning to the
// start menu.
void GameManager::FillReturnTargets() {
  lastTransition.clear();
  for (TransitionMenuType menu :
       {TransitionMenuType::transition_Rate, TransitionMenuType::transition_HowToPlay,
        TransitionMenuType::transition_Walkthroughs, TransitionMenuType::transition_WatchVideo,
        TransitionMenuType::transition_MoreGamesAndroid}) {
    lastTransition.emplace(menu, GameConstants::SceneStartMenu);
  }
}

void GameManager::OnApplicationPause(bool paused) {
  if (paused) SaveGameParameters();
}

void GameManager::SaveGameParameters() {
  if (levelHelper_) levelHelper_->SaveUserData();
}

int GameManager::CollectedItemsCount() const {
  return UserSettings::Get<UserData>()->CollectedItems;
}

int GameManager::MaxItemsCount() const {
  return UserSettings::Get<ItemSettings>()->ItemsCount();
}

// Clamps to 0..maximum: with a maximum of 10, 12 is stored as 10 and -3 as 0. onItemsCollected
// follows each call that ends at the maximum, even if the count was there already.
void GameManager::SetCollectedItemsCount(int count) {
  const int maximum = MaxItemsCount();
  auto userData = UserSettings::Get<UserData>();
  userData->CollectedItems = std::max(0, std::min(count, maximum));
  SaveUserRecord(userData);
  // Copied before the events, so a listener that sets the count again cannot change what this call
  // reports.
  const int stored = userData->CollectedItems;
  onItemsCountChanged.Raise(stored);
  if (stored == maximum) onItemsCollected.Raise();
}

bool GameManager::IsSecretRoom() const {
  return IsItemCollected() && isSecretRoom;
}

// The condition is tested here and again on reading, so a stored true stops being reported while
// IsItemCollected is false.
void GameManager::SetIsSecretRoom(bool value) {
  isSecretRoom = IsItemCollected() ? value : false;
}

bool GameManager::bIsAdsEnabled() const {
  return UserSettings::Get<UserPrefs>()->IsAdEnable;
}

// Saves even an unchanged value, but raises OnAdChanged only on a real change.
void GameManager::SetbIsAdsEnabled(bool enabled) {
  auto prefs = UserSettings::Get<UserPrefs>();
  const bool old = prefs->IsAdEnable;
  prefs->IsAdEnable = enabled;
  SaveUserRecord(prefs);
  if (enabled != old) OnAdChanged.Raise();
}

// Answers before returning, through at most one of the callbacks. With no check installed the
// answer is onError.
void GameManager::IsInternetAvailable(const std::function<void()>& onSuccess,
                                      const std::function<void()>& onError) {
  if (internetCheck_ && internetCheck_()) {
    if (onSuccess) onSuccess();
  } else {
    if (onError) onError();
  }
}

namespace {

// One ad's continuation: whichever of the video's close and the watchdog comes first runs it;
// the other (and a second close) finds it gone.
struct PendingAdContinuation {
  std::function<void()> callback;
  engine::RoutineId watchdog = 0;
  bool done = false;
};

void FinishAd(const std::shared_ptr<PendingAdContinuation>& pending) {
  if (pending->done) return;
  // Set before the callback runs, so a callback that leads back here cannot run twice.
  pending->done = true;
  // A close may arrive when no engine is running, hence TryGet; id 0 means there is no timer to
  // cancel.
  if (engine::Engine* running = engine::Engine::TryGet(); running && pending->watchdog != 0)
    running->routines().CancelInvoke(pending->watchdog);
  std::function<void()> callback = std::move(pending->callback);
  pending->callback = nullptr;
  if (callback) callback();
}

}  // namespace

// With no video ready, or with ads switched off, the callback runs before this returns; otherwise
// it waits for the close or the watchdog.
void GameManager::ShowAdVideo(std::function<void()> callback) {
  engine::VideoAdService& ads = engine::videoAds();
  if (ads.IsReady(kRewardedVideoPlacement) && bIsAdsEnabled()) {
    engine::log::Info("ShowAdVideo: showing the video of placement {}", kRewardedVideoPlacement);
    auto pending = std::make_shared<PendingAdContinuation>();
    pending->callback = std::move(callback);
    // Owned by the manager, which survives scene loads: the watchdog goes only with the game.
    pending->watchdog = engine::routines().Invoke(
        kAdWatchdogSeconds,
        [pending] {
          if (pending->done) return;
          engine::log::Warning("ShowAdVideo: the video did not close within {} s; continuing",
                               kAdWatchdogSeconds);
          // This timer is already firing, so FinishAd must not try to cancel it.
          pending->watchdog = 0;
          FinishAd(pending);
        },
        this);
    // Shown only after the watchdog's id is stored, so even an immediate close can cancel it. The
    // result is ignored: the game goes on however the video ended.
    ads.Show(kRewardedVideoPlacement, [pending](engine::VideoAdService::ShowResult) {
      if (pending->done) {
        engine::log::Info("ShowAdVideo: video closed after the game went on; ignored");
        return;
      }
      engine::log::Info("ShowAdVideo: video closed");
      FinishAd(pending);
    });
    return;
  }
  engine::log::Info("ShowAdVideo: no video to show, continuing");
  if (callback) callback();
}

void GameManager::PlayVideoWithParameters(int, bool, bool) {}

}  // namespace keyhole
