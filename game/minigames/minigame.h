// Minigame: a puzzle location. Its pieces are the gameplay objects beneath its node; its win
// rule watches them and reports; it runs its own operations when it starts (first time or
// again), is won, or is left unsolved.
//
//   start (ActivateLocation):  shown; unless a run is in progress: reset (selfRestored), the
//                              rule starts checking, the running flags are set, then the
//                              RunMiniGameFirstTime or RunMiniGameNotFirstTime run and the
//                              RunMiniGame run;
//   win report while running:  the run ends, the rule stops, the WinMinigame run; a popup that
//                              does not keep its content is popped when it is the top of the
//                              back stack;
//   leave (DeactivateLocation): with workOnlyInCurrentLocation the rule stops and the run ends;
//                              a started, unsolved minigame runs LeaveMinigame first.
//
// The running flags are set before the start runs, so a start operation that starts the same
// minigame again only shows it, and a win during the start runs stands. Reports that arrive
// while no run is in progress are ignored.
#pragma once

#include <vector>

#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"
#include "game/locations/location.h"
#include "game/logic/operations.h"
#include "game/minigames/win_rule.h"

namespace keyhole {

class IResettable;

class Minigame final : public Location {
 public:
  keyhole::WinRule* WinRule() const { return _winRule.get(); }
  std::vector<MinigameOperation> OperationsList() const { return _minigameOperations; }
  std::vector<MinigameOperation>& mutableOperations() { return _minigameOperations; }

  bool IsWin() const { return _isWin; }
  bool IsStarted() const { return _isStartedMinigame; }
  bool IsFirstStart() const { return _isFirstStartMinigame; }

  void StartMinigame();
  void ResetMinigame();
  void ProcessOperations(MinigameEvent minigameEvent);
  void WinRuleCheckWinCompleted(keyhole::WinRule* sender, const CheckWinArgs& e);
  // Every gameplay object beneath the node, inactive ones included (collected once).
  std::vector<GameplayObject*> GetGameplayObjects();

  void Init() override;
  void ActivateLocation() override { StartMinigame(); }
  void DeactivateLocation() override;

  GOIDKind IdentityKind() const override { return GOIDKind::Minigame; }
  void Start() override { Prepare(); }
  void OnDestroy() override;
  const char* TypeName() const override { return "Minigame"; }

  // Authored flags.
  bool showContentAfterWin = true;
  bool selfRestored = true;
  bool canStartAfterWin = false;
  bool workOnlyInCurrentLocation = true;

 private:
  KEYHOLE_REFLECTED(Minigame);
  // The creation steps (resettable pieces, first reset, the rule's report), once. They run
  // when the level initialises its locations, when all pieces have taken their snapshots.
  void Prepare();
  // Pops the back stack after a popup's win, when this minigame is its top.
  void CloseAfterWin();

  engine::Ref<keyhole::WinRule> _winRule;
  std::vector<MinigameOperation> _minigameOperations;
  bool _isWin = false;
  bool _isStartedMinigame = false;
  bool _isFirstStartMinigame = true;
  bool _prepared = false;
  std::vector<engine::Ref<engine::Component>> _iResettableObjects;
  std::vector<engine::Ref<GameplayObject>> _gameplayObject;
  bool _gameplayObjectsCollected = false;
  engine::EventToken _ruleToken = 0;
};

}  // namespace keyhole
