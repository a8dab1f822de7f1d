// Downloads and the promotion document: a 10 MB body over loopback through the engine's HTTP
// client (worker thread, result handed to the main thread) next to libcurl's own easy perform of
// the same address in the same run, the peak memory of one such download against the body's
// size, and the promotion document's reading against a bare pugixml parse of it.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <sys/resource.h>

#include <pugixml.hpp>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "engine/engine.h"
#include "engine/http.h"
#include "game/promo/promotion_manager.h"

namespace {

using namespace std::chrono_literals;

// One process plays both ends of the transfer: a server thread hands out a static buffer while the
// main thread fetches it, first through the engine and later through plain libcurl. The server and
// the engine are function statics shared by the memory measurement and the benchmarks. The main
// function measures memory before it runs any benchmark, then turns the collected medians into
// ratios.
constexpr size_t kBody = 10u * 1024 * 1024;

// A server on 127.0.0.1 that streams the same static buffer for every request (no copy per
// request, so the server's own memory does not count against the client).
class Server {
 public:
  // The port is bound before the thread starts, so Url() has a real port number as soon as the
  // constructor returns. The wait at the end keeps callers from connecting, or the destructor from
  // stopping the server, before it is listening.
  Server() : body_(kBody, 'k') {
    server_.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(body_.size(), "application/octet-stream",
                               [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // Each call sends at most 262,144 bytes from the given offset,
                                 // and httplib calls again until the declared size is reached:
                                 // 10,485,760 / 262,144 = 40 full writes.
                                 return sink.write(body_.data() + offset,
                                                   std::min<size_t>(length, 256 * 1024));
                               });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running())
      std::this_thread::sleep_for(1ms);
  }
  ~Server() {
    // Stopping makes listen_after_bind return, which lets the join finish; destroying a thread
    // that is still joinable would terminate the program.
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/big"; }

 private:
  std::string body_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

Server& TheServer() {
  static Server server;
  return server;
}

keyhole::engine::Engine& TheEngine() {
  static keyhole::engine::Engine engine(
      keyhole::bench::HeadlessGameConfig("bench_download", KEYHOLE_CONTENT_DIR));
  return engine;
}

// Blocks until the callback has run. The callback writes to a local by reference, which is valid
// because the loop cannot end before it is set.
size_t DownloadOnce(keyhole::engine::Engine& engine, const std::string& url) {
  keyhole::engine::HttpRequest request;
  request.url = url;
  request.maxBytes = kBody + 1;
  // An optional rather than a plain count, so a result with an empty body (0 bytes) still ends the
  // wait.
  std::optional<size_t> got;
  engine.State<keyhole::engine::HttpClient>().Fetch(
      request, [&](const keyhole::engine::HttpResult& result) { got = result.body.size(); });
  while (!got) {
    // The result is delivered on this thread, so without draining here the loop would spin
    // forever.
    engine.mainThread().Drain();
    std::this_thread::yield();
  }
  return *got;
}

void BM_EngineDownload(benchmark::State& state) {
  keyhole::engine::Engine& engine = TheEngine();
  const std::string url = TheServer().Url();
  for (auto _ : state)
    benchmark::DoNotOptimize(DownloadOnce(engine, url));
}

// libcurl treats a return value other than size * count as a write error and aborts the transfer.
size_t AppendToVector(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::vector<uint8_t>*>(user);
  body->insert(body->end(), data, data + size * count);
  return size * count;
}

void BM_CurlEasyPerform(benchmark::State& state) {
  const std::string url = TheServer().Url();
  for (auto _ : state) {
    // A fresh vector and handle each time, so buffer growth and connection setup are part of the
    // measured time.
    std::vector<uint8_t> body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendToVector);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    benchmark::DoNotOptimize(body.data());
  }
}

const std::string kDocument = R"(<?xml version="1.0" encoding="utf-8"?>
<promotion>
  <mangFeat_img>https://promo.example.org/images/lighthouse-banner-1024x512.png</mangFeat_img>
  <mangFeat_link_and>https://promo.example.org/games/lighthouse?from=keyhole</mangFeat_link_and>
  <title>Keyhole: The Lighthouse</title>
  <subtitle>New rooms to escape, new puzzles to solve</subtitle>
  <version>3</version>
</promotion>)";

void BM_PromotionDocument(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(keyhole::CustomPromotion::Utilities::GetDictionaryFromXml(kDocument));
}

void BM_BarePugixml(benchmark::State& state) {
  for (auto _ : state) {
    pugi::xml_document document;
    // load_buffer parses a private copy, so kDocument stays intact for the next iteration.
    benchmark::DoNotOptimize(document.load_buffer(kDocument.data(), kDocument.size()));
  }
}

BENCHMARK(BM_EngineDownload)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CurlEasyPerform)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PromotionDocument)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_BarePugixml)->Repetitions(7)->ReportAggregatesOnly(true);

// The high-water mark of the whole process, in kilobytes on Linux; it never falls.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // The peak first, in a process that has done nothing large yet but start the server.
  keyhole::engine::log::SetConsoleEnabled(false);
  const std::string url = TheServer().Url();
  keyhole::engine::Engine& engine = TheEngine();
  const long before = PeakKilobytes();
  const size_t bytes = DownloadOnce(engine, url);
  // Growth of 20,480 KB becomes 20,971,520 bytes, which over a 10,485,760 byte body gives a ratio
  // of 2.
  const double peak = static_cast<double>(PeakKilobytes() - before) * 1024.0;

  keyhole::bench::MedianCollector collector;
  keyhole::bench::RunAll(argc, argv, collector);
  const double download = collector.Median("BM_EngineDownload");
  const double curl = collector.Median("BM_CurlEasyPerform");
  const double parse = collector.Median("BM_PromotionDocument");
  const double pugixml = collector.Median("BM_BarePugixml");
  keyhole::bench::PrintFigure("download_10mb_ms", download, "ms", "none");
  // A median is 0 when its benchmark did not run, for instance when filtered out, so the ratio
  // prints as 0 instead of dividing by zero.
  keyhole::bench::PrintFigure("download_vs_curl", curl > 0 ? download / curl : 0, "ratio", "1.2");
  keyhole::bench::PrintFigure("download_peak_memory_vs_body",
                              bytes > 0 ? peak / static_cast<double>(bytes) : 0, "ratio", "2");
  keyhole::bench::PrintFigure("promo_parse_vs_pugixml", pugixml > 0 ? parse / pugixml : 0, "ratio",
                              "2");
  return 0;
}
