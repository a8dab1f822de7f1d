// Byte downloads for the menus: the bytes reach the caller on a later frame with the link, the
// log tells start and end, a failure reaches the failure callback, and a node that goes first
// takes its transfer with it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/scene.h"
#include "game/net/www_loading.h"
#include "tests/support/harness.h"
#include "tests/support/loopback_server.h"

namespace keyhole::testing {
namespace {

using namespace std::chrono_literals;

// Returns quietly when ten real seconds run out, so the caller must check the awaited result
// itself. The short sleep gives the transfer wall-clock time between frames.
void StepUntil(TestGame& game, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    game.Step();
    std::this_thread::sleep_for(1ms);
  }
}

TEST(WWWLoading, DeliversTheBytesOnALaterFrameAndRemovesItsNode) {
  LoopbackServer server;
  TestGame game;
  server.Serve("promo.txt", "promoted", "text/plain");
  std::string got, gotLink;
  WWWLoading* loading = WWWLoading::CreateLoading();
  const std::string link = server.Url("/files/promo.txt");
  loading->DownloadBytes(
      link,
      [&](const std::vector<uint8_t>& bytes, const std::string& from) {
        got.assign(bytes.begin(), bytes.end());
        gotLink = from;
      },
      "");
  EXPECT_EQ(loading->Key(), link) << "an empty key is the link";
  // No frame has been stepped since the call, so this fails if DownloadBytes delivers from inside
  // itself.
  EXPECT_TRUE(got.empty());
  StepUntil(game, [&] { return !got.empty(); });
  EXPECT_EQ(got, "promoted");
  EXPECT_EQ(gotLink, link);
  EXPECT_TRUE(game.log().Contains("WWWLoading.DownloadCoroutine loading from link [" + link +
                                  "] starded."));
  EXPECT_TRUE(
      game.log().Contains("WWWLoading.DownloadCoroutine loading from link [" + link + "] done."));
  // Delivery and removal of the node need not share a frame; two further frames are allowed before
  // the node must be gone.
  game.Step(2);
  EXPECT_EQ(game.engine().scenes().FindNode("WWWLoading"), nullptr);
}

TEST(WWWLoading, AFailureReachesTheFailureCallbackAndAGoneNodeCancels) {
  LoopbackServer server;
  TestGame game;
  std::string reason;
  bool delivered = false;
  // The success callback sets the same flag that the second half checks, so a 404 delivered as
  // bytes would fail the test at its end.
  WWWLoading::CreateLoading()->DownloadBytes(
      server.Url("/404"),
      [&](const std::vector<uint8_t>&, const std::string&) { delivered = true; }, "key",
      [&](const std::string&, const std::string& why) { reason = why; });
  StepUntil(game, [&] { return !reason.empty(); });
  EXPECT_EQ(reason, "the server answered 404");

  WWWLoading* stalled = WWWLoading::CreateLoading();
  // Both callbacks set the flag here: once the node is destroyed, neither a success nor a failure
  // may be reported.
  stalled->DownloadBytes(
      server.Url("/stall"),
      [&](const std::vector<uint8_t>&, const std::string&) { delivered = true; }, "",
      [&](const std::string&, const std::string&) { delivered = true; });
  // The frames before the destroy let the download get going; the ten after it give a late
  // callback time to show itself.
  game.Step(2);
  engine::Destroy(&stalled->node());
  game.Step(10);
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace keyhole::testing
