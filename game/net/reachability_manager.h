// ReachabilityManager: the game's one source for whether the internet is available.
//
// It polls its probe (reachability_probe.h) once when created and then on the first frame that
// comes more than sendingInterval (4) seconds of game time after the previous poll. Each result
// goes into a short history; the average status changes only when the last two results agree.
// Either change raises its event. Menus ask through GameManager::IsInternetAvailable.
//
// The probe: by default every poll reads Reachable, so every network-gated menu action proceeds
// (the monitor never reports NotReachable by itself). Tests install their own probe with
// SetProbeFactory (for every monitor the current engine makes afterwards) or SetProbe to see the
// other path.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/content/reflected.h"
#include "engine/event.h"
#include "game/core/mono_singleton.h"
#include "game/net/reachability_probe.h"

namespace keyhole {

class ReachabilityManager final : public MonoSingleton<ReachabilityManager> {
 public:
  KEYHOLE_REFLECTED(ReachabilityManager);
  static constexpr const char* kTypeName = "ReachabilityManager";
  static constexpr int _averageHistoryCount = 2;  // recent results that must agree
  static constexpr int _historyCapacity = 3;      // the history is trimmed above this
  // How long before a poll is due the monitor starts looking at each frame again, seconds.
  static constexpr double kWakeEarly = 0.5;

  using OnInternetReachabilityStatusChanged = engine::Event<ReachabilityStatus>;
  using OnAverageInternetStatusChanged = engine::Event<ReachabilityStatus>;
  using ProbeFactory = std::function<std::unique_ptr<ReachabilityProbe>()>;

  // Empty history, first poll due at once, survives scene loads.
  void Init() override;
  // Polls; between polls the monitor leaves the frame's Updates (a change of sendingInterval
  // counts from the next poll on).
  void Update() override;
  // One poll step (also run once by GameManager at start-up).
  void Poll();

  ReachabilityStatus CurrentReachabilityStatus() const { return _currentReachabilityStatus; }
  void SetCurrentReachabilityStatus(ReachabilityStatus status);
  ReachabilityStatus AverageReachabilityStatus() const { return _averageReachabilityStatus; }
  void SetAverageReachabilityStatus(ReachabilityStatus status);

  const std::vector<ReachabilityStatus>& History() const { return _reachabilityStatusHistory; }
  double SendTime() const { return sendTime; }

  OnInternetReachabilityStatusChanged OnInternetReachabilityStatusChangedEvent;
  OnAverageInternetStatusChanged OnAverageInternetStatusChangedEvent;

  // Minimum game time between polls, seconds.
  float sendingInterval = 4.0f;

  void SetProbe(std::unique_ptr<ReachabilityProbe> probe) { probe_ = std::move(probe); }
  ReachabilityProbe* Probe() const { return probe_.get(); }
  // The probe every monitor the current engine initialises from now on gets (nullptr: the
  // default probe). It ends with that engine.
  static void SetProbeFactory(ProbeFactory factory);

 private:
  static std::unique_ptr<ReachabilityProbe> DefaultProbe();

  ReachabilityStatus _averageReachabilityStatus = ReachabilityStatus::Reachable;
  std::vector<ReachabilityStatus> _reachabilityStatusHistory;
  ReachabilityStatus _currentReachabilityStatus = ReachabilityStatus::Reachable;
  double sendTime = 0.0;
  bool isSending = false;
  std::unique_ptr<ReachabilityProbe> probe_;
};

}  // namespace keyhole
