// A real HTTP server on 127.0.0.1 (a free port), for the network tests: a fixed set of paths
// that answer, fail, stall, redirect badly or send too much.
#pragma once

#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace keyhole::testing {

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Url(const std::string& path) const;
  // Serves `body` at "/files/<name>" from now on (any time, also while requests run).
  void Serve(const std::string& name, std::string body, std::string type);

  std::atomic<int> flakyHits{0}, stormHits{0}, notFoundHits{0};
  std::atomic<bool> stopping{false};

 private:
  httplib::Server server_;
  std::mutex filesMutex_;
  std::map<std::string, std::pair<std::string, std::string>> files_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace keyhole::testing
