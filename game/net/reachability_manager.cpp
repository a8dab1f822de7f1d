/*
 * Polls a reachability probe at intervals of game time and derives a current and an average status
 * from the results. Init makes the first poll due and chooses the probe; Update polls, then idles
 * the component until shortly before the next poll. Each result passes through
 * SetCurrentReachabilityStatus, which settles the average from the stored history before it
 * records the result and announces a change. A static registration ties the monitor into the
 * game's start-up.
 */
#include "game/net/reachability_manager.h"

#include <sys/utsname.h>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/core/game_manager.h"
#include "game/core/game_start.h"

namespace keyhole {

KEYHOLE_COMPONENT(ReachabilityManager)
    .Field("sendingInterval", &ReachabilityManager::sendingInterval);

namespace {

// The probe factory of one engine: a factory installed by a test ends with its engine.
struct ProbeSetup {
  ReachabilityManager::ProbeFactory factory;
};

// The game's start-up creates the monitor, polls it once, and lets the game manager ask it.
[[maybe_unused]] const bool kStartRegistered = RegisterGameStartStep(
    {"net.reachability", kGameStartReachability, [](GameManager& game) {
       if (ReachabilityManager* reachability = ReachabilityManager::Instance())
         reachability->Poll();
       // Looks the monitor up on each call instead of keeping a pointer, and answers false when
       // there is none. It reads the current status, so one differing poll changes the answer.
       game.SetInternetCheck([] {
         ReachabilityManager* reachability = ReachabilityManager::Instance();
         return reachability &&
                reachability->CurrentReachabilityStatus() == ReachabilityStatus::Reachable;
       });
     }});

#ifndef NDEBUG
std::string OperatingSystemDescription() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return std::string(name.sysname) + " " + name.release + " " + name.machine;
}
#endif

}  // namespace

// Only stores the factory. A monitor reads it in Init, and only when it has no probe yet, so one
// already set up keeps its probe.
void ReachabilityManager::SetProbeFactory(ProbeFactory factory) {
  engine::engine().State<ProbeSetup>().factory = std::move(factory);
}

std::unique_ptr<ReachabilityProbe> ReachabilityManager::DefaultProbe() {
  return std::make_unique<ConstantReachabilityProbe>(ReachabilityStatus::Reachable);
}

void ReachabilityManager::Init() {
  _reachabilityStatusHistory.clear();
#ifndef NDEBUG
  engine::log::Info("OPERATION SYSTEM: " + OperatingSystemDescription());
#endif
  // Puts the last poll one second further back than the interval, so the next Poll finds it
  // overdue.
  sendTime = engine::time().time() - sendingInterval - 1.0;
  isSending = false;
  if (!probe_) {
    const ProbeSetup* setup = engine::engine().FindState<ProbeSetup>();
    probe_ = setup && setup->factory ? setup->factory() : DefaultProbe();
  }
  node().KeepAcrossLoads();
}

void ReachabilityManager::Update() {
  Poll();
  // Until the interval is nearly over there is nothing to do: leave the frame's Updates and come
  // back a little early, so the poll still comes on the first frame past the interval.
  const double left = sendTime + sendingInterval - engine::time().time();
  // With a 4 second interval and a poll at 10.0, the monitor idles until about 13.5 and then looks
  // at each frame. An interval of 0.5 or less never idles.
  if (left <= kWakeEarly) return;
  SetIdle(true);
  engine::routines().Invoke(
      left - kWakeEarly, [this] { SetIdle(false); }, this);
}

void ReachabilityManager::Poll() {
  double now = engine::time().time();
  // isSending stays set after a poll and blocks further ones until the interval has passed. The
  // comparison is strict: exactly 4 seconds after a poll still waits.
  if (now - sendTime > sendingInterval) isSending = false;
  if (isSending) return;
  isSending = true;
  sendTime = now;
  SetCurrentReachabilityStatus(probe_ ? probe_->Check() : ReachabilityStatus::Reachable);
}

void ReachabilityManager::SetCurrentReachabilityStatus(ReachabilityStatus status) {
  auto& history = _reachabilityStatusHistory;
  // Compares the new result with up to two stored before it, as it is appended only later. After a
  // run of Reachable, the average therefore turns on the third NotReachable in a row; the very
  // first result sets it directly.
  size_t recent = std::min<size_t>(_averageHistoryCount, history.size());
  bool recentAgree = true;
  for (size_t i = history.size() - recent; i < history.size(); ++i) {
    if (history[i] != status) recentAgree = false;
  }
  if (history.empty() || recentAgree) SetAverageReachabilityStatus(status);

  // Trimming comes before the append, so the history grows to four entries and stays there.
  if (history.size() > static_cast<size_t>(_historyCapacity)) history.erase(history.begin());
  history.push_back(status);

  if (status == _currentReachabilityStatus) return;
  _currentReachabilityStatus = status;
#ifndef NDEBUG
  engine::log::Info(std::string(" Network status changed = ") + ReachabilityStatusName(status));
#endif
  // Raised after the average has been settled and the new status stored, so listeners read
  // up-to-date values from both getters.
  OnInternetReachabilityStatusChangedEvent.Raise(status);
}

void ReachabilityManager::SetAverageReachabilityStatus(ReachabilityStatus status) {
  if (status == _averageReachabilityStatus) return;
  _averageReachabilityStatus = status;
#ifndef NDEBUG
  engine::log::Info(std::string("AVERAGE Network status changed = ") +
                    ReachabilityStatusName(status));
#endif
  OnAverageInternetStatusChangedEvent.Raise(status);
}

}  // namespace keyhole
