// Probes behind the reachability monitor: each answers at once with the status it knows, so the
// monitor can ask from the main thread every poll. ConstantReachabilityProbe always gives one
// status: Reachable in the game, either one in tests.
#pragma once

#include <memory>

namespace keyhole {

enum class ReachabilityStatus { NotReachable = 0, Reachable = 1 };

const char* ReachabilityStatusName(ReachabilityStatus status);

class ReachabilityProbe {
 public:
  virtual ~ReachabilityProbe() = default;
  // The latest known status; returns at once. May start a new check in the background.
  virtual ReachabilityStatus Check() = 0;
};

class ConstantReachabilityProbe final : public ReachabilityProbe {
 public:
  explicit ConstantReachabilityProbe(ReachabilityStatus status) : status_(status) {}
  ReachabilityStatus Check() override { return status_; }
  void Set(ReachabilityStatus status) { status_ = status; }

 private:
  ReachabilityStatus status_;
};

}  // namespace keyhole
