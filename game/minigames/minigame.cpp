/*
 * Runs a puzzle location from start to win or leave, with a win rule deciding the outcome.
 * Initialisation, the engine's start and the first activation all pass through the same one-time
 * preparation, which gathers resettable pieces and subscribes to the rule. A running flag then
 * gates the flow: it turns a repeated start into a plain show, lets win reports through, and marks
 * a leave as unsolved. Each transition updates that flag before its operations run, because
 * operations may call back into the minigame.
 */
#include "game/minigames/minigame.h"

#include "engine/cast.h"
#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/locations/location_manager.h"
#include "game/minigames/win_rule.h"
#include "game/scene/action_data.h"
#include "game/scene/resettable.h"

namespace keyhole {

KEYHOLE_COMPONENT(Minigame)
    .Base<Location>()
    .Field("_winRule", &Minigame::_winRule)
    .Required()
    .Field("_minigameOperations", &Minigame::_minigameOperations)
    .Field("showContentAfterWin", &Minigame::showContentAfterWin)
    .Field("selfRestored", &Minigame::selfRestored)
    .Field("canStartAfterWin", &Minigame::canStartAfterWin)
    .Field("workOnlyInCurrentLocation", &Minigame::workOnlyInCurrentLocation)
    .State("_isWin", &Minigame::_isWin)
    .State("_isStartedMinigame", &Minigame::_isStartedMinigame)
    .State("_isFirstStartMinigame", &Minigame::_isFirstStartMinigame)
    .State("_minigameOperations", &Minigame::_minigameOperations)
    .OnlyShrinks();

void Minigame::Prepare() {
  if (_prepared) return;
  // Set before the work so that whichever of Init, Start or StartMinigame comes first does it
  // alone. A second pass would subscribe twice and overwrite _ruleToken, leaving the first
  // subscription with no token to remove it.
  _prepared = true;
  for (engine::Component* component : node().GetComponentsInChildren<engine::Component>(false)) {
    if (engine::CachedCast<IResettable>(component)) _iResettableObjects.emplace_back(component);
  }
  ResetMinigame();
  if (keyhole::WinRule* rule = _winRule.get()) {
    _ruleToken =
        rule->CheckWinCompleted.Subscribe([this](keyhole::WinRule* sender, const CheckWinArgs& e) {
          WinRuleCheckWinCompleted(sender, e);
        });
  } else {
    engine::log::Error("Minigame {}: no win rule; it can never be won", node().name());
  }
}

void Minigame::Init() {
  Prepare();
  Location::Init();
}

// Clears the win and stops the check before the pieces go back, but leaves the running and
// first-start flags alone.
void Minigame::ResetMinigame() {
  _isWin = false;
  if (keyhole::WinRule* rule = _winRule.get()) rule->EndCheck();
  for (const auto& entry : _iResettableObjects) {
    if (auto* resettable = engine::CachedCast<IResettable>(entry.get())) resettable->Reset();
  }
}

void Minigame::StartMinigame() {
  Prepare();
  if (_isWin && !canStartAfterWin) {
    if (showContentAfterWin) SetIsActive(true);
    return;
  }
  SetIsActive(true);
  if (_isStartedMinigame) return;
  if (selfRestored) ResetMinigame();
  if (keyhole::WinRule* rule = _winRule.get()) rule->StartCheck();
  // Copied before the flag is cleared, since it still has to choose between the first-time and
  // repeat operations below.
  bool firstStart = _isFirstStartMinigame;
  _isStartedMinigame = true;
  _isFirstStartMinigame = false;
  ProcessOperations(firstStart ? MinigameEvent::RunMiniGameFirstTime
                               : MinigameEvent::RunMiniGameNotFirstTime);
  ProcessOperations(MinigameEvent::RunMiniGame);
}

void Minigame::DeactivateLocation() {
  keyhole::WinRule* rule = _winRule.get();
  if (workOnlyInCurrentLocation && rule) rule->EndCheck();
  // Read before the running flag is cleared. With workOnlyInCurrentLocation false the run survives
  // the leave, so the next start only shows the pieces as they stand, without a reset or start
  // operations.
  bool unsolvedRun = IsActive() && _isStartedMinigame && !_isWin;
  if (workOnlyInCurrentLocation) _isStartedMinigame = false;
  if (unsolvedRun) ProcessOperations(MinigameEvent::LeaveMinigame);
  if (!showContentAfterWin || IsPopup()) SetIsActive(false);
}

void Minigame::WinRuleCheckWinCompleted(keyhole::WinRule* /*sender*/, const CheckWinArgs& e) {
  if (!_isStartedMinigame) return;
  // A report with IsWin false leaves the run going, so a later report can still win it.
  _isWin = e.IsWin;
  if (!e.IsWin) return;
  // Cleared before the win operations, so a further report raised by them is dropped and they run
  // once per win.
  _isStartedMinigame = false;
  if (keyhole::WinRule* rule = _winRule.get()) rule->EndCheck();
  ProcessOperations(MinigameEvent::WinMinigame);
  if (!showContentAfterWin && IsPopup()) CloseAfterWin();
}

void Minigame::CloseAfterWin() {
  LocationManager* manager = LocationManager::Instance();
  if (!manager) return;
  const auto& stack = manager->LocationsStack();
  // PopLocation takes no target, so popping while another location is on top would close the wrong
  // one.
  if (stack.empty() || stack.back().get() != this) {
    engine::log::Warning("Minigame {} was won but is not the top of the back stack; it stays",
                         node().name());
    return;
  }
  manager->PopLocation();
}

void Minigame::ProcessOperations(MinigameEvent minigameEvent) {
  RunMinigameOperations(_minigameOperations, minigameEvent,
                        MinigameInvoker(&node(), SelectedObject()));
}

std::vector<GameplayObject*> Minigame::GetGameplayObjects() {
  if (!_gameplayObjectsCollected) {
    _gameplayObjectsCollected = true;
    for (GameplayObject* object : node().GetComponentsInChildren<GameplayObject>(true)) {
      _gameplayObject.emplace_back(object);
    }
  }
  std::vector<GameplayObject*> objects;
  for (const auto& ref : _gameplayObject) {
    // Pieces destroyed since the one-time collection are skipped; pieces added later do not
    // appear.
    if (GameplayObject* object = ref.get()) objects.push_back(object);
  }
  return objects;
}

void Minigame::OnDestroy() {
  if (keyhole::WinRule* rule = _winRule.get()) {
    rule->EndCheck();
    // The handler captures this, so it must not outlive the minigame.
    rule->CheckWinCompleted.Unsubscribe(_ruleToken);
  }
  Location::OnDestroy();
}

}  // namespace keyhole
