// The HTTP client against a real server on loopback: delivery on a later frame, retries that
// stop, failures that are not retried, caps, slow and stalled peers, cancellation and the
// engine's end during a transfer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "engine/http.h"
#include "tests/support/harness.h"
#include "tests/support/loopback_server.h"

namespace keyhole::engine {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Each test gets a fresh fixture, so the server's hit counters start anew and can be compared with
// exact numbers.
class HttpTest : public ::testing::Test {
 protected:
  // Limits small enough that a case using up its attempts still ends quickly. Four attempts have
  // three waits between them, each held to 20 ms at most. The 64 KiB cap is the one the oversized
  // bodies must exceed, and the 3 s total stays under the 10 s that Run waits.
  HttpRequest Quick(const std::string& path) {
    HttpRequest request;
    request.url = server.Url(path);
    request.maxBytes = 64 * 1024;
    request.firstRetryDelay = 5ms;
    request.maxRetryDelay = 20ms;
    request.maxAttempts = 4;
    request.totalTimeout = 3000ms;
    return request;
  }
  // Steps frames until the callback ran (bounded in wall time).
  std::optional<HttpResult> Run(HttpRequest request) {
    // Stays empty if no callback came before the deadline, so callers assert on the result before
    // they read it.
    std::optional<HttpResult> got;
    int calls = 0;
    HttpClient& client = game.engine().State<HttpClient>();
    client.Fetch(std::move(request), [&](const HttpResult& r) {
      got = r;
      ++calls;
    });
    EXPECT_FALSE(got) << "the callback never runs inside Fetch";
    const auto deadline = Clock::now() + 10s;
    // Results are delivered by stepping the game, so the loop has to keep making frames; the short
    // sleep leaves the transfer time to progress between them.
    while (!got && Clock::now() < deadline) {
      game.Step();
      std::this_thread::sleep_for(1ms);
    }
    // A few more frames give a second, wrong delivery the chance to show. The count may also be 0,
    // when the deadline passed first.
    game.Step(3);
    EXPECT_LE(calls, 1);
    return got;
  }

  // Declared before the game, so it is destroyed after it: the engine ends its transfers while the
  // server still exists.
  testing::LoopbackServer server;
  testing::TestGame game{testing::TestGameOptions{.installPlugins = false}};
};

TEST_F(HttpTest, ABodyArrivesOnALaterFrameAndAFlakyPeerIsRetriedUntilItAnswers) {
  auto ok = Run(Quick("/ok"));
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->ok);
  EXPECT_EQ(std::string(ok->body.begin(), ok->body.end()), "hello");

  auto flaky = Run(Quick("/flaky"));
  ASSERT_TRUE(flaky);
  EXPECT_TRUE(flaky->ok);
  // Two failed attempts and the one that answered, within the four that Quick allows.
  EXPECT_EQ(flaky->attempts, 3);
  EXPECT_EQ(std::string(flaky->body.begin(), flaky->body.end()), "third time");
}

TEST_F(HttpTest, RetriesAreBoundedAndPermanentFailuresAreNotRetried) {
  auto storm = Run(Quick("/500"));
  ASSERT_TRUE(storm);
  EXPECT_FALSE(storm->ok);
  // Exactly Quick's maxAttempts. The server's own count must agree, so the client can neither stop
  // early nor send requests it does not report.
  EXPECT_EQ(storm->attempts, 4);
  EXPECT_EQ(server.stormHits, 4);

  struct Case {
    std::string url;
    const char* why;
  };
  const Case permanent[] = {
      {server.Url("/404"), "a 404"},
      {server.Url("/loop"), "a redirect loop"},
      {server.Url("/to-file"), "a redirect to a file link"},
      {server.Url("/big"), "a body over the cap, with its length announced"},
      {server.Url("/big-chunked"), "a chunked body over the cap"},
      {server.Url("/gzip-bomb"), "a small body that decompresses past the cap"},
      {"javascript:alert(1)", "a script link"},
      {"file:///etc/passwd", "a file link"},
      {"not a link", "text that does not parse"},
  };
  for (const Case& c : permanent) {
    // The rows hold whole links, some of them for no server at all, so the path given to Quick is
    // replaced.
    HttpRequest request = Quick("");
    request.url = c.url;
    auto result = Run(request);
    ASSERT_TRUE(result) << c.why;
    EXPECT_FALSE(result->ok) << c.why;
    EXPECT_TRUE(result->permanent) << c.why << ": " << result->error;
    // At most one rather than exactly one: a link may be refused before anything is sent.
    EXPECT_LE(result->attempts, 1) << c.why;
    EXPECT_TRUE(result->body.empty()) << c.why;
  }
  // Seen from the server's side as well, the 404 was asked for once.
  EXPECT_EQ(server.notFoundHits, 1);
}

// The protocol rules on real chains of redirects: http and https only at every hop, no step down
// from https to http anywhere in a chain that began on https, at most 5 redirects, success on 2xx
// only. The https server's certificate is trusted through the request alone, so the second row
// shows that verification is on.
TEST_F(HttpTest, ProtocolRulesHoldOnEveryHopOfARedirectChain) {
  testing::LoopbackServer secure(testing::LoopbackServer::Tls::On);
  // Builds one hop: a link on `from` that redirects to `to`. The target is encoded because it may
  // itself hold a "?to=" link; via(secure, via(server, x)) goes from the https server to the http
  // one and then to x, and the inner query must reach the first server as a single value.
  auto via = [](const testing::LoopbackServer& from, const std::string& to) {
    return from.Url("/redirect?to=" + httplib::detail::encode_query_param(to));
  };
  const std::string plainOk = server.Url("/ok");
  struct Case {
    const char* what;
    std::string url;
    bool ok;
    // Failing rows and the 204 keep the empty default, and the body is compared for them too, so
    // nothing received on the way may be handed over with a failure.
    const char* body = "";
    bool trusted = true;
  };
  // "https to http to https" ends on an https address, so a check of the last link alone would let
  // it pass; the step down in the middle has to be noticed. The two rows for five and six hops sit
  // on either side of the redirect limit.
  const Case cases[] = {
      {"https, the server's certificate trusted", secure.Url("/ok"), true, "hello"},
      {"https, the system's store only", secure.Url("/ok"), false, "", false},
      {"https to https", via(secure, secure.Url("/ok")), true, "hello"},
      {"https to http", via(secure, plainOk), false},
      {"https to https to http", via(secure, via(secure, plainOk)), false},
      {"https to http to https", via(secure, via(server, secure.Url("/ok"))), false},
      {"http to https", via(server, secure.Url("/ok")), true, "hello"},
      {"five redirects", server.Url("/hops/5"), true, "arrived"},
      {"six redirects", server.Url("/hops/6"), false},
      {"a redirect to ftp", via(server, "ftp://127.0.0.1:1/x"), false},
      {"a redirect to gopher", via(server, "gopher://127.0.0.1:1/x"), false},
      {"a redirect to dict", via(server, "dict://127.0.0.1:1/x"), false},
      {"a redirect to a file", via(server, "file:///etc/hostname"), false},
      {"204, no content", server.Url("/status/204"), true},
      {"300 without a location", server.Url("/status/300"), false},
      {"302 without a location", server.Url("/status/302"), false},
      {"304, not modified", server.Url("/status/304"), false},
  };
  for (const Case& c : cases) {
    HttpRequest request = Quick("");
    request.url = c.url;
    if (c.trusted) request.trustedCertificates = secure.Certificate();
    auto result = Run(request);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->ok, c.ok) << c.what << ": " << result->error;
    EXPECT_EQ(std::string(result->body.begin(), result->body.end()), c.body) << c.what;
    if (!c.ok) {
      EXPECT_TRUE(result->permanent) << c.what << ": " << result->error;
      // Every row starts from an http or https link that can be requested, so a failure here takes
      // exactly one attempt.
      EXPECT_EQ(result->attempts, 1) << c.what;
    }
  }
  // The "http to https" row does use the http server, but only its redirect path; its /ok is named
  // solely as the target of chains that began on https.
  EXPECT_EQ(server.okHits, 0) << "no chain that began on https reached the http server";
}

TEST_F(HttpTest, ASlowPeerIsGivenUpByTheSpeedFloor) {
  HttpRequest request = Quick("/slow");
  // With a single attempt the time measured below is that of one transfer, with no retries added.
  request.maxAttempts = 1;
  request.lowSpeedWindow = 1s;
  const auto started = Clock::now();
  auto result = Run(request);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->ok);
  EXPECT_LT(Clock::now() - started, 5s);
}

TEST_F(HttpTest, CancellingOrEndingTheEngineDuringAStallRunsNoCallbackAndDoesNotHang) {
  bool called = false;
  HttpClient& client = game.engine().State<HttpClient>();
  HttpTransferId id = client.Fetch(Quick("/stall"), [&](const HttpResult&) { called = true; });
  game.Step(5);
  EXPECT_TRUE(client.Cancel(id));
  // The first Cancel ended the transfer, so its id no longer names anything to cancel.
  EXPECT_FALSE(client.Cancel(id));

  // Held by pointer so that the test can end this engine in the middle of a transfer; the
  // fixture's own game lives until the test is over.
  auto other =
      std::make_unique<testing::TestGame>(testing::TestGameOptions{.installPlugins = false});
  other->engine().State<HttpClient>().Fetch(Quick("/stall"),
                                            [&](const HttpResult&) { called = true; });
  other->Step(5);
  const auto ending = Clock::now();
  other.reset();
  EXPECT_LT(Clock::now() - ending, 3s) << "the engine's end joins its workers promptly";
  // Steps the first game again, so that a late callback from the cancelled transfer would still be
  // caught.
  game.Step(5);
  EXPECT_FALSE(called);
}

TEST(WebLinks, OnlyAbsoluteHttpAndHttpsLinksWithAHostAreWebLinks) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/a?b=1", true},
      {"http://127.0.0.1:8080/", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.org/x", false},
      {"https://", false},
      {"/relative/path", false},
      {"", false},
      {"data:text/html,hi", false},
  };
  for (auto [link, expected] : cases)
    EXPECT_EQ(IsWebLink(link), expected) << link;
}

}  // namespace
}  // namespace keyhole::engine
