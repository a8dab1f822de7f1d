// Probes behind the reachability monitor: each answers at once with the latest status it knows,
// so the monitor can ask from the main thread every poll.
//
// NetworkReachabilityProbe checks a server for real: a connection (TCP, and TLS with the
// certificate verified for https) on a worker thread with a time-out. A check starts when asked
// and none is under way; its answer is what the next ask returns. Until the first answer the
// probe reads Reachable. ConstantReachabilityProbe always gives one status (tests, and builds
// without a server to ask).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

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

class NetworkReachabilityProbe final : public ReachabilityProbe {
 public:
  static constexpr int kDefaultTimeoutMs = 3000;

  // `url`: an http or https address whose server must accept a connection.
  explicit NetworkReachabilityProbe(std::string url, int timeoutMs = kDefaultTimeoutMs);
  // Stops a check under way (within a tenth of a second) and waits for its thread.
  ~NetworkReachabilityProbe() override;
  NetworkReachabilityProbe(const NetworkReachabilityProbe&) = delete;
  NetworkReachabilityProbe& operator=(const NetworkReachabilityProbe&) = delete;

  ReachabilityStatus Check() override;
  // Number of checks that have finished (tests wait for it).
  int finishedChecks() const { return finished_.load(std::memory_order_acquire); }

 private:
  void RunCheck();

  std::string url_;
  int timeoutMs_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> abort_{false};
  std::atomic<int> status_{static_cast<int>(ReachabilityStatus::Reachable)};
  std::atomic<int> finished_{0};
};

}  // namespace keyhole
