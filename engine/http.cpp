#include "engine/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "engine/assert.h"
#include "engine/engine.h"
#include "engine/main_thread.h"

namespace keyhole::engine {
namespace {

// The library's process-wide set-up, done once and never undone (like the font library's): it
// holds no state of ours.
void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The scheme of a link that parses as an absolute address with a host, else empty.
std::string SchemeOf(const std::string& link) {
  CURLU* url = curl_url();
  if (!url) return {};
  std::string scheme;
  char* part = nullptr;
  if (curl_url_set(url, CURLUPART_URL, link.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_HOST, &part, 0) == CURLUE_OK && part && *part) {
    curl_free(part);
    part = nullptr;
    if (curl_url_get(url, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part) scheme = Lower(part);
  }
  if (part) curl_free(part);
  curl_url_cleanup(url);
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
  EnsureCurl();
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
      if (curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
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
    CURL* curl = curl_easy_init();
    if (!curl) {
      result.error = "the transfer could not be set up";
      return;
    }
    const bool secure = SchemeOf(request.url) == "https";
    Sink sink{&result.body, request.maxBytes, curl};
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A transfer that began on https stays there.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(request.lowSpeedWindow.count()));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_blob trusted{request.trustedCertificates.data(), request.trustedCertificates.size(),
                      CURL_BLOB_COPY};
    if (!request.trustedCertificates.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &trusted);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Every encoding the library knows; the cap applies to the decoded bytes.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Keyhole");
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);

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
      result.error = curl_easy_strerror(code);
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
    if (!IsWebLink(request.url)) {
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
  EnsureCurl();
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
