/*
 * Runs an HTTP or HTTPS server on its own thread, with handlers that answer well or misbehave in a
 * fixed way. The constructor picks the server kind, registers the handlers, binds a port, starts
 * the thread and returns once the server is running. Handlers run on the server's threads, so they
 * share state with the test through atomic counters, the stopping flag and a file table behind a
 * mutex. The destructor raises that flag before it stops the server, which lets the long-running
 * handlers finish.
 */
#include "tests/support/loopback_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include <chrono>

namespace keyhole::testing {
namespace {

using namespace std::chrono_literals;

std::string Gzip(const std::string& data) {
  z_stream stream{};
  // Window bits 15 plus 16 ask zlib for a gzip header and trailer instead of its own format.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // The bound covers the worst case, so a single deflate call with Z_FINISH can write everything;
  // the string is cut to the real length afterwards.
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

// The two pointers are owned but not freed by this type: whoever receives it must free both.
struct Certified {
  X509* certificate = nullptr;
  EVP_PKEY* key = nullptr;
  std::string pem;
};

// A self-signed certificate for 127.0.0.1 on a new P-256 key, valid for a day. It is its own
// authority (basic constraints CA), so a client can trust it alone.
Certified MakeCertificate() {
  Certified made;
  made.key = EVP_EC_gen("P-256");
  made.certificate = X509_new();
  X509* cert = made.certificate;
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Starting a minute in the past keeps the certificate valid for a clock slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, made.key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is both issuer and subject. The "hash" identifier below is computed from its
  // public key, so the key must already be set.
  X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
  for (auto [id, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                           std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                           std::pair{NID_subject_key_identifier, "hash"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
  }
  // Signing comes last because the signature covers every field and extension set above.
  X509_sign(cert, made.key, EVP_sha256());
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(out, cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(out, &data);
  // The data pointer belongs to the BIO, so the text is copied out before the BIO is freed.
  made.pem.assign(data, static_cast<size_t>(size));
  BIO_free(out);
  return made;
}

}  // namespace

LoopbackServer::LoopbackServer(Tls tls) {
  if (tls == Tls::On) {
    Certified made = MakeCertificate();
    certificate_ = made.pem;
    server_ = std::make_unique<httplib::SSLServer>(made.certificate, made.key);
    // The server's TLS context holds its own references, so ours are released here.
    X509_free(made.certificate);
    EVP_PKEY_free(made.key);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  server_->Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
    ++okHits;
    res.set_content("hello", "text/plain");
  });
  // A redirect to any address: /redirect?to=<address>.
  server_->Get("/redirect", [](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect(req.get_param_value("to"));
  });
  // A chain of redirects: /hops/<n> leads to /hops/<n - 1>, and /hops/0 answers.
  server_->Get(R"(/hops/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int left = std::stoi(req.matches[1].str());
    if (left == 0) {
      res.set_content("arrived", "text/plain");
    } else {
      res.set_redirect("/hops/" + std::to_string(left - 1));
    }
  });
  // An answer with any status and no body or location: /status/<code>.
  server_->Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1].str());
  });
  server_->Get("/flaky", [this](const httplib::Request&, httplib::Response& res) {
    // Requests one and two get 503; the third and later ones succeed.
    if (++flakyHits < 3) {
      res.status = 503;
      return;
    }
    res.set_content("third time", "text/plain");
  });
  server_->Get("/500", [this](const httplib::Request&, httplib::Response& res) {
    ++stormHits;
    res.status = 500;
  });
  server_->Get("/404", [this](const httplib::Request&, httplib::Response& res) {
    ++notFoundHits;
    res.status = 404;
  });
  server_->Get("/loop",
               [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  server_->Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd");
  });
  server_->Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(100000, 'x'), "application/octet-stream");
  });
  server_->Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream",
                                     [](size_t offset, httplib::DataSink& sink) {
                                       // The offset is the number of bytes sent so far: ten chunks
                                       // of 10000 go out, then the call at 100000 ends the body.
                                       if (offset >= 100000) {
                                         sink.done();
                                         return true;
                                       }
                                       std::string chunk(10000, 'y');
                                       return sink.write(chunk.data(), chunk.size());
                                     });
  });
  server_->Get("/gzip-bomb", [](const httplib::Request&, httplib::Response& res) {
    // Eight MiB of zeros shrink to a small body that the client inflates. The static builds it
    // once, on the first request.
    static const std::string bomb = Gzip(std::string(8 << 20, '\0'));
    res.set_header("Content-Encoding", "gzip");
    res.set_content(bomb, "application/octet-stream");
  });
  server_->Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
      // One byte goes out every 200 ms without end; returning false on stopping breaks off the
      // response.
      if (stopping) return false;
      std::this_thread::sleep_for(200ms);
      return sink.write("z", 1);
    });
  });
  server_->Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
    // Waits up to 5 seconds (100 times 50 ms) in short naps, so shutdown is noticed within one
    // nap.
    for (int i = 0; i < 100 && !stopping; ++i)
      std::this_thread::sleep_for(50ms);
    res.set_content("late", "text/plain");
  });
  server_->Get("/files/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(filesMutex_);
    auto it = files_.find(req.matches[1].str());
    if (it == files_.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second.first, it->second.second);
  });
  // Binding before the thread starts means port_ is set before anything can read it.
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Without this wait, a server destroyed at once could be told to stop before it was listening.
  while (!server_->is_running())
    std::this_thread::sleep_for(1ms);
}

LoopbackServer::~LoopbackServer() {
  // The flag goes first: join waits for handlers still running, and the slow one ends only when it
  // sees the flag.
  stopping = true;
  server_->stop();
  thread_.join();
}

std::string LoopbackServer::Url(const std::string& path) const {
  return std::string(certificate_.empty() ? "http" : "https") +
         "://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::Serve(const std::string& name, std::string body, std::string type) {
  std::lock_guard lock(filesMutex_);
  // A repeated name replaces the earlier body and type; the lock keeps a running request from
  // seeing half of the change.
  files_[name] = {std::move(body), std::move(type)};
}

}  // namespace keyhole::testing
