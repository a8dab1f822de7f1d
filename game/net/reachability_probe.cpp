/*
 * Names a reachability status for log lines; anything but Reachable reads NotReachable.
 */
#include "game/net/reachability_probe.h"

namespace keyhole {

const char* ReachabilityStatusName(ReachabilityStatus status) {
  return status == ReachabilityStatus::Reachable ? "Reachable" : "NotReachable";
}

}  // namespace keyhole
