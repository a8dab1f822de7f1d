// HttpClient: fetches the bytes behind a web link on a worker thread, one thread per transfer,
// and hands the result to the main thread through the engine's work queue (main_thread.h).
//
//   engine::HttpRequest request{.url = "https://example.org/promo.xml", .maxBytes = 64 * 1024};
//   engine.State<engine::HttpClient>().Fetch(request, [](const engine::HttpResult& result) {
//     if (result.ok) Use(result.body);   // main thread, a later frame
//   });
//
// Outside input decides what is fetched, so every transfer is bounded and checked:
// - http and https only, on the first request and on every redirect (at most 5); a transfer that
//   began on https never follows a redirect to http; TLS peers and host names are verified;
// - success is a 2xx answer only; the body is capped by the caller (counted as it arrives, after
//   decompression, so neither a missing Content-Length nor a compressed bomb gets past it);
// - time-outs: connecting, the whole transfer, and a floor on the speed over a window;
// - failures that a retry may mend (time-outs, refused or reset connections, 5xx, 408, 429) are
//   retried with a back-off that doubles from firstRetryDelay up to maxRetryDelay, at most
//   maxAttempts attempts in all; permanent ones (a link that does not parse, a refused protocol
//   or redirect, other 4xx, an oversize body) fail at once.
// The callback runs exactly once per transfer, on the main thread, never inside Fetch: with the
// body on success, with the reason otherwise. Cancel() and the engine's end stop a transfer
// without a callback; the engine's end also joins every worker, so none outlives its engine.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace keyhole::engine {

struct HttpRequest {
  std::string url;
  // The largest body accepted, in bytes.
  size_t maxBytes = 4u * 1024 * 1024;
  int maxAttempts = 8;
  std::chrono::milliseconds firstRetryDelay{100};
  std::chrono::milliseconds maxRetryDelay{30000};
  std::chrono::milliseconds connectTimeout{5000};
  std::chrono::milliseconds totalTimeout{30000};
  // A transfer slower than lowSpeedBytes per second for lowSpeedWindow is given up.
  long lowSpeedBytes = 512;
  std::chrono::seconds lowSpeedWindow{10};
  // Certificates (PEM) to trust instead of the system's store; empty: the system's store.
  // Verification is never off: this only names whom to trust.
  std::string trustedCertificates;
};

struct HttpResult {
  bool ok = false;
  std::vector<uint8_t> body;
  // The last HTTP status seen (0 when no answer arrived).
  long status = 0;
  // Why it failed, for the log; empty on success.
  std::string error;
  // The failure is one no retry can mend.
  bool permanent = false;
  int attempts = 0;
};

using HttpTransferId = uint64_t;

class HttpClient {
 public:
  using Done = std::function<void(const HttpResult&)>;

  HttpClient();
  // Cancels every transfer and joins its worker.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Main thread. Starts a transfer; `done` runs once on the main thread in a later frame.
  HttpTransferId Fetch(HttpRequest request, Done done);
  // Main thread. Stops a transfer without its callback; false when it is not running any more.
  bool Cancel(HttpTransferId id);
  // Transfers whose callback has not run yet.
  size_t running() const;

 private:
  struct Transfer;
  // Main thread: hands a posted result to its callback, unless the transfer was cancelled.
  void Deliver(HttpTransferId id, const HttpResult& result);
  // Joins the workers of cancelled transfers that have ended.
  void Reap();

  mutable std::mutex mutex_;
  std::map<HttpTransferId, std::shared_ptr<Transfer>> transfers_;
  // Cancelled transfers whose worker may still be finishing an attempt.
  std::vector<std::shared_ptr<Transfer>> cancelled_;
  HttpTransferId lastId_ = 0;
};

// Whether a link may be fetched or opened: it parses as an absolute http or https address with a
// host. Surrounding spaces are not trimmed here: callers trim what they show or open.
bool IsWebLink(const std::string& link);

}  // namespace keyhole::engine
