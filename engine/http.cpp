#include "engine/http.h"

#include <curl/curl.h>
#include "engine/shared_library.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/assert.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace keyhole::engine {
namespace {

// libcurl is opened when the first link is checked or the first transfer is made, not when the
// program starts: with the TLS, compression and name libraries it brings it is about a quarter of
// the shared libraries the program would otherwise load and relocate before its first frame.
// Opened once per process and never closed, with the library's process-wide set-up (like the font
// library's): it holds no state of ours. `error` says why it is not there.
struct CurlLibrary {
  std::string error;
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  decltype(&curl_easy_setopt) easySetopt = nullptr;
  decltype(&curl_easy_perform) easyPerform = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_free) free = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_set) urlSet = nullptr;
  decltype(&curl_url_get) urlGet = nullptr;
  decltype(&curl_url_cleanup) urlCleanup = nullptr;

  bool loaded() const { return error.empty(); }
};

CurlLibrary OpenCurl() {
  CurlLibrary curl;
  LibraryOpener library(KEYHOLE_CURL_LIBRARY, "libcurl", curl.error);
  if (!library.opened()) return curl;
  library.Find(curl.globalInit, "curl_global_init");
  library.Find(curl.easyInit, "curl_easy_init");
  library.Find(curl.easySetopt, "curl_easy_setopt");
  library.Find(curl.easyPerform, "curl_easy_perform");
  library.Find(curl.easyGetinfo, "curl_easy_getinfo");
  library.Find(curl.easyCleanup, "curl_easy_cleanup");
  library.Find(curl.easyStrerror, "curl_easy_strerror");
  library.Find(curl.free, "curl_free");
  library.Find(curl.url, "curl_url");
  library.Find(curl.urlSet, "curl_url_set");
  library.Find(curl.urlGet, "curl_url_get");
  library.Find(curl.urlCleanup, "curl_url_cleanup");
  if (curl.loaded() && curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    curl.error = "libcurl could not be set up";
  }
  if (!curl.loaded()) log::Error("HTTP: {}; no link is taken and no transfer made", curl.error);
  return curl;
}

const CurlLibrary& Curl() {
  static const CurlLibrary curl = OpenCurl();
  return curl;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The scheme of a link that parses as an absolute address with a host, else empty.
std::string SchemeOf(const std::string& link) {
  const CurlLibrary& curl = Curl();
  if (!curl.loaded()) return {};
  CURLU* url = curl.url();
  if (!url) return {};
  std::string scheme;
  char* part = nullptr;
  if (curl.urlSet(url, CURLUPART_URL, link.c_str(), 0) == CURLUE_OK &&
      curl.urlGet(url, CURLUPART_HOST, &part, 0) == CURLUE_OK && part && *part) {
    curl.free(part);
    part = nullptr;
    if (curl.urlGet(url, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part) scheme = Lower(part);
  }
  if (part) curl.free(part);
  curl.urlCleanup(url);
  return scheme;
}

bool IsPermanent(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:  // also a redirect to a refused scheme
    case CURLE_URL_MALFORMAT:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR:  // the body passed its cap
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_BAD_CONTENT_ENCODING:
      return true;
    default:
      return false;
  }
}

bool IsRetriedStatus(long status) {
  return status >= 500 || status == 408 || status == 429;
}

}  // namespace

bool IsWebLink(const std::string& link) {
  const std::string scheme = SchemeOf(link);
  return scheme == "http" || scheme == "https";
}

struct HttpClient::Transfer {
  HttpTransferId id = 0;
  HttpRequest request;
  Done done;
  MainThreadQueue::Poster poster;
  std::thread worker;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> exited{false};
  std::mutex sleepMutex;
  std::condition_variable wake;

  Transfer(HttpTransferId transferId, HttpRequest r, Done d, MainThreadQueue::Poster p)
      : id(transferId), request(std::move(r)), done(std::move(d)), poster(std::move(p)) {}

  // What the write callback sees.
  struct Sink {
    std::vector<uint8_t>* body;
    size_t maxBytes;
    CURL* curl = nullptr;
    bool overflowed = false;
    bool reserved = false;
  };

  static size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (!sink->reserved) {
      // An announced length (within the cap) is reserved once, so the body is not copied as it
      // grows; a compressed or chunked body grows as it comes.
      sink->reserved = true;
      curl_off_t length = -1;
      if (Curl().easyGetinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
          length > 0 && static_cast<size_t>(length) <= sink->maxBytes) {
        sink->body->reserve(static_cast<size_t>(length));
      }
    }
    if (sink->body->size() + bytes > sink->maxBytes) {
      sink->overflowed = true;
      return 0;  // a short write ends the transfer with CURLE_WRITE_ERROR
    }
    sink->body->insert(sink->body->end(), data, data + bytes);
    return bytes;
  }

  static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
  }

  // One attempt; fills result (ok, status, error, permanent, body).
  void Attempt(HttpResult& result) {
    result.body.clear();
    result.error.clear();
    result.status = 0;
    const CurlLibrary& lib = Curl();
    CURL* curl = lib.easyInit();
    if (!curl) {
      result.error = "the transfer could not be set up";
      return;
    }
    const bool secure = SchemeOf(request.url) == "https";
    Sink sink{&result.body, request.maxBytes, curl};
    lib.easySetopt(curl, CURLOPT_URL, request.url.c_str());
    lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A transfer that began on https stays there.
    lib.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easySetopt(curl, CURLOPT_MAXREDIRS, 5L);
    lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(request.connectTimeout.count()));
    lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    lib.easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytes);
    lib.easySetopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedWindow.count()));
    lib.easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_blob trusted{request.trustedCertificates.data(), request.trustedCertificates.size(),
                      CURL_BLOB_COPY};
    if (!request.trustedCertificates.empty()) lib.easySetopt(curl, CURLOPT_CAINFO_BLOB, &trusted);
    lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Every encoding the library knows; the cap applies to the decoded bytes.
    lib.easySetopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    lib.easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    lib.easySetopt(curl, CURLOPT_WRITEDATA, &sink);
    lib.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
    lib.easySetopt(curl, CURLOPT_XFERINFODATA, this);
    lib.easySetopt(curl, CURLOPT_USERAGENT, "Keyhole");
    const CURLcode code = lib.easyPerform(curl);
    lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    lib.easyCleanup(curl);

    if (code == CURLE_OK && result.status >= 200 && result.status < 300) {
      result.ok = true;
      return;
    }
    result.ok = false;
    if (code == CURLE_OK) {
      result.error = "the server answered " + std::to_string(result.status);
      result.permanent = !IsRetriedStatus(result.status);
    } else if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) {
      result.error = "the body is larger than " + std::to_string(request.maxBytes) + " bytes";
      result.permanent = true;
    } else {
      result.error = lib.easyStrerror(code);
      result.permanent = IsPermanent(code);
    }
    result.body.clear();
  }

  // False when cancelled while waiting.
  bool Sleep(std::chrono::milliseconds delay) {
    std::unique_lock lock(sleepMutex);
    return !wake.wait_for(lock, delay, [this] { return cancelled.load(); });
  }

  void Run(HttpClient* client) {
    HttpResult result;
    if (!Curl().loaded()) {
      result.error = Curl().error;
      result.permanent = true;
    } else if (!IsWebLink(request.url)) {
      result.error = "not an http or https link";
      result.permanent = true;
    } else {
      std::chrono::milliseconds delay = request.firstRetryDelay;
      const int attempts = std::max(1, request.maxAttempts);
      while (!cancelled && result.attempts < attempts) {
        ++result.attempts;
        Attempt(result);
        if (result.ok || result.permanent || cancelled || result.attempts == attempts) break;
        if (!Sleep(delay)) break;
        delay = std::min(delay * 2, request.maxRetryDelay);
      }
    }
    if (!cancelled) {
      // Handed over whole: the main thread reads the result only inside this task.
      poster.Post([client, id = id, result = std::move(result)] { client->Deliver(id, result); });
    }
    exited = true;
  }
};

HttpClient::HttpClient() {
  Curl();  // opened and set up here, on the main thread, before any worker uses it
}

HttpClient::~HttpClient() {
  std::map<HttpTransferId, std::shared_ptr<Transfer>> transfers;
  {
    std::lock_guard lock(mutex_);
    transfers.swap(transfers_);
  }
  for (auto& [id, transfer] : transfers) {
    transfer->cancelled = true;
    transfer->wake.notify_all();
  }
  for (auto& [id, transfer] : transfers) {
    if (transfer->worker.joinable()) transfer->worker.join();
  }
  for (auto& transfer : cancelled_) {
    if (transfer->worker.joinable()) transfer->worker.join();
  }
}

HttpTransferId HttpClient::Fetch(HttpRequest request, Done done) {
  Engine& engine = Engine::Get();
  KEYHOLE_ASSERT(engine.mainThread().IsMainThread(), "HttpClient::Fetch off the main thread");
  Reap();
  std::lock_guard lock(mutex_);
  const HttpTransferId id = ++lastId_;
  auto transfer = std::make_shared<Transfer>(id, std::move(request), std::move(done),
                                             engine.mainThread().poster());
  transfers_[id] = transfer;
  transfer->worker = std::thread([transfer, this] { transfer->Run(this); });
  return id;
}

void HttpClient::Deliver(HttpTransferId id, const HttpResult& result) {
  std::shared_ptr<Transfer> transfer;
  {
    std::lock_guard lock(mutex_);
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;  // cancelled after the result was posted
    transfer = it->second;
    transfers_.erase(it);
  }
  // The worker ends right after posting.
  if (transfer->worker.joinable()) transfer->worker.join();
  if (transfer->done) transfer->done(result);
}

bool HttpClient::Cancel(HttpTransferId id) {
  std::shared_ptr<Transfer> transfer;
  {
    std::lock_guard lock(mutex_);
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return false;
    transfer = it->second;
    transfers_.erase(it);
  }
  transfer->cancelled = true;
  transfer->wake.notify_all();
  // Joined later (Reap or the end): a worker in a transfer notices within a second.
  cancelled_.push_back(std::move(transfer));
  return true;
}

void HttpClient::Reap() {
  std::erase_if(cancelled_, [](const std::shared_ptr<Transfer>& transfer) {
    if (!transfer->exited) return false;
    if (transfer->worker.joinable()) transfer->worker.join();
    return true;
  });
}

size_t HttpClient::running() const {
  std::lock_guard lock(mutex_);
  return transfers_.size();
}

}  // namespace keyhole::engine
