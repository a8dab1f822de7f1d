#include "game/net/reachability_probe.h"

#include <curl/curl.h>

#include <mutex>

namespace keyhole {

const char* ReachabilityStatusName(ReachabilityStatus status) {
  return status == ReachabilityStatus::Reachable ? "Reachable" : "NotReachable";
}

namespace {

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One connection attempt; true when the server accepted (and, for https, the TLS handshake with
// a verified certificate succeeded). Gives up early when `abort` is set.
bool Connect(const std::string& url, int timeoutMs, const std::atomic<bool>& abort) {
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!easy || !multi) {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
    return false;
  }
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_multi_add_handle(multi, easy);

  bool reachable = false;
  int running = 1;
  while (running && !abort.load(std::memory_order_acquire)) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    if (running) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE) reachable = message->data.result == CURLE_OK;
  }
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  return reachable && !abort.load(std::memory_order_acquire);
}

}  // namespace

NetworkReachabilityProbe::NetworkReachabilityProbe(std::string url, int timeoutMs)
    : url_(std::move(url)), timeoutMs_(timeoutMs) {
  InitCurlOnce();
}

NetworkReachabilityProbe::~NetworkReachabilityProbe() {
  abort_.store(true, std::memory_order_release);
  if (worker_.joinable()) worker_.join();
}

ReachabilityStatus NetworkReachabilityProbe::Check() {
  if (!running_.load(std::memory_order_acquire)) {
    if (worker_.joinable()) worker_.join();  // finished: joins at once
    running_.store(true, std::memory_order_release);
    worker_ = std::thread([this] { RunCheck(); });
  }
  return static_cast<ReachabilityStatus>(status_.load(std::memory_order_acquire));
}

void NetworkReachabilityProbe::RunCheck() {
  bool reachable = Connect(url_, timeoutMs_, abort_);
  if (!abort_.load(std::memory_order_acquire)) {
    status_.store(static_cast<int>(reachable ? ReachabilityStatus::Reachable
                                             : ReachabilityStatus::NotReachable),
                  std::memory_order_release);
    finished_.fetch_add(1, std::memory_order_acq_rel);
  }
  running_.store(false, std::memory_order_release);
}

}  // namespace keyhole
