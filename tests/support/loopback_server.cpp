#include "tests/support/loopback_server.h"

#include <zlib.h>

#include <chrono>

namespace keyhole::testing {
namespace {

using namespace std::chrono_literals;

std::string Gzip(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

LoopbackServer::LoopbackServer() {
  server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  server_.Get("/flaky", [this](const httplib::Request&, httplib::Response& res) {
    if (++flakyHits < 3) {
      res.status = 503;
      return;
    }
    res.set_content("third time", "text/plain");
  });
  server_.Get("/500", [this](const httplib::Request&, httplib::Response& res) {
    ++stormHits;
    res.status = 500;
  });
  server_.Get("/404", [this](const httplib::Request&, httplib::Response& res) {
    ++notFoundHits;
    res.status = 404;
  });
  server_.Get("/loop",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd");
  });
  server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(100000, 'x'), "application/octet-stream");
  });
  server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [](size_t offset, httplib::DataSink& sink) {
                                       if (offset >= 100000) {
                                         sink.done();
                                         return true;
                                       }
                                       std::string chunk(10000, 'y');
                                       return sink.write(chunk.data(), chunk.size());
                                     });
  });
  server_.Get("/gzip-bomb", [](const httplib::Request&, httplib::Response& res) {
    static const std::string bomb = Gzip(std::string(8 << 20, '\0'));
    res.set_header("Content-Encoding", "gzip");
    res.set_content(bomb, "application/octet-stream");
  });
  server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
      if (stopping) return false;
      std::this_thread::sleep_for(200ms);
      return sink.write("z", 1);
    });
  });
  server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 100 && !stopping; ++i)
      std::this_thread::sleep_for(50ms);
    res.set_content("late", "text/plain");
  });
  server_.Get("/files/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(filesMutex_);
    auto it = files_.find(req.matches[1].str());
    if (it == files_.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second.first, it->second.second);
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running())
    std::this_thread::sleep_for(1ms);
}

LoopbackServer::~LoopbackServer() {
  stopping = true;
  server_.stop();
  thread_.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::Serve(const std::string& name, std::string body, std::string type) {
  std::lock_guard lock(filesMutex_);
  files_[name] = {std::move(body), std::move(type)};
}

}  // namespace keyhole::testing
