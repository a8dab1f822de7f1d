// A real HTTP server on 127.0.0.1 (a free port), for the network tests: a fixed set of paths
// that answer, fail, stall, redirect badly or send too much. With Tls::On it serves https with a
// certificate made for 127.0.0.1 when the server starts; a client trusts it only through
// Certificate() (the system's store does not know it).
#pragma once

#include <httplib.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace keyhole::testing {

class LoopbackServer {
 public:
  enum class Tls { Off, On };

  explicit LoopbackServer(Tls tls = Tls::Off);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // The address of `path` on this server (http or https by its mode).
  std::string Url(const std::string& path) const;
  // The server's certificate (PEM) with Tls::On, else empty.
  const std::string& Certificate() const { return certificate_; }
  // Serves `body` at "/files/<name>" from now on (any time, also while requests run).
  void Serve(const std::string& name, std::string body, std::string type);

  std::atomic<int> okHits{0}, flakyHits{0}, stormHits{0}, notFoundHits{0};
  std::atomic<bool> stopping{false};

 private:
  std::string certificate_;
  std::unique_ptr<httplib::Server> server_;
  std::mutex filesMutex_;
  std::map<std::string, std::pair<std::string, std::string>> files_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace keyhole::testing
