// The cross-promotion against a real server on loopback: one document for every widget, the
// picture followed when it arrives, documents and pictures that are refused, no request without
// an address, and only web links opened.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/application.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "game/promo/promotion_manager.h"
#include "tests/support/harness.h"
#include "tests/support/loopback_server.h"
#include "toolkit/texture.h"

namespace keyhole::testing {
namespace {

using namespace std::chrono_literals;
using CustomPromotion::FeatureInfo;
using CustomPromotion::LoadCustomPromo;
using CustomPromotion::PromotionManager;

// The picture goes through a temporary file to get real encoded bytes. A failed save is reported
// with EXPECT, since the ASSERT macros need a function that returns void.
std::string Png(int width, int height) {
  engine::Image image(width, height, {10, 200, 90, 255});
  TempDir dir;
  EXPECT_TRUE(image.SavePng(dir.path() / "p.png"));
  return ReadFile(dir.path() / "p.png");
}

// The values are inserted as they are, without XML escaping, so a caller must not pass text
// containing < or & unless the document is meant to break.
std::string Document(const std::string& image, const std::string& link) {
  return "<?xml version=\"1.0\"?><feature><mangFeat_img>" + image +
         "</mangFeat_img><mangFeat_link_and>" + link + "</mangFeat_link_and></feature>";
}

class PromotionTest : public ::testing::Test {
 protected:
  void SetUp() override { UseAddress(server.Url("/files/promo.xml")); }
  void UseAddress(const std::string& address) {
    // The address goes into xmlserverandroidurl alone and the other two stay empty, so a request
    // that reaches the server shows which attribute was read.
    WriteFile(game.dataDir() / "ApplicationSettings" / "CustomPromotionSettings.xml",
              "<CustomPromotionSettings xmlurl=\"\" xmlserverandroidurl=\"" + address +
                  "\" xmlserveriosurl=\"\" />");
  }
  // The texture starts square with its height tied to its width, so a picture of another shape
  // must show up in aspectRatio. It is linked to the widget before the next frame runs.
  LoadCustomPromo* Widget(const std::string& name) {
    engine::Node* node = game.scene().CreateNode(name);
    auto* texture = node->AddComponent<toolkit::Texture>();
    texture->aspectLock = toolkit::AspectLock::FromWidth;
    texture->SetSize(300, 300);
    auto* widget = node->AddComponent<LoadCustomPromo>();
    widget->texture = texture;
    return widget;
  }
  // Runs for the whole time with no early exit, which also suits tests that expect nothing to
  // happen.
  void StepFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      game.Step();
      std::this_thread::sleep_for(2ms);
    }
  }

  // The server is declared before the game, so it is destroyed after it and outlives the game's
  // transfers.
  LoopbackServer server;
  TestGame game;
};

TEST_F(PromotionTest, TwoWidgetsShareOneDocumentAndFollowThePictureWhenItArrives) {
  server.Serve("promo.xml", Document(server.Url("/files/pic.png"), "https://example.org/game"),
               "text/xml");
  server.Serve("pic.png", Png(400, 200), "image/png");
  LoadCustomPromo* first = Widget("First");
  LoadCustomPromo* second = Widget("Second");
  // The time has to cover two downloads in a row, because the picture's address is known only once
  // the document has been read.
  StepFor(300ms);
  ASSERT_NE(first->Info(), nullptr);
  EXPECT_EQ(first->Info(), second->Info()) << "one feature for both";
  EXPECT_EQ(first->Info()->Image()->width(), 400) << "the picture replaced the blank one";
  // 400 by 200 gives 2.0, in place of the square the widget began with.
  EXPECT_FLOAT_EQ(first->texture.get()->aspectRatio, 2.0f);
  EXPECT_EQ(second->texture.get()->mainTexture(), first->Info()->Image());
  EXPECT_EQ(game.log().Count("WWWLoading.DownloadCoroutine loading from link [" +
                             server.Url("/files/promo.xml") + "] starded."),
            1);

  first->OpenUrl();
  EXPECT_EQ(game.engine().app().openedUrls(), std::vector<std::string>{"https://example.org/game"});
}

TEST_F(PromotionTest, BadDocumentsAndPicturesGiveNoFeatureOrKeepTheBlankPicture) {
  struct Case {
    const char* what;
    std::string document;
  };
  // The NUL case passes an explicit length of 5, since a string built from a plain literal would
  // end at the NUL and lose the character under test.
  const Case cases[] = {
      {"not well-formed", "<feature><mangFeat_img>x</feature>"},
      {"a NUL character", Document("http://a/b.png", "http://a/c") + std::string("<x/\0>", 5)},
      {"no link", "<feature><mangFeat_img>http://a/b.png</mangFeat_img></feature>"},
      {"a value twice",
       Document("http://a/b.png", "http://a/c") + "<mangFeat_img>http://a/d.png</mangFeat_img>"},
  };
  for (const Case& c : cases) {
    // Starting again from Init keeps one case from being judged by what an earlier one left.
    PromotionManager::Init();
    bool called = false;
    EXPECT_FALSE(PromotionManager::LoadDefaultParamethersFromXml(c.document)) << c.what;
    PromotionManager::LoadDefaultInfoForServer(
        [&](std::shared_ptr<FeatureInfo>) { called = true; });
    EXPECT_FALSE(called) << c.what << ": a failed request calls no one back";
    EXPECT_EQ(PromotionManager::LoadedFeature(), nullptr) << c.what;
  }

  PromotionManager::Init();
  // In a PNG the width and height are big-endian 32-bit numbers at bytes 16 and 20, and hex 7530
  // is 30000. The data is still a 16x16 picture, so the declared size alone is huge. The length 8
  // is given because the text begins with NUL bytes.
  server.Serve("huge.png", Png(16, 16).replace(16, 8, std::string("\0\0\x75\x30\0\0\x75\x30", 8)),
               "image/png");
  // Both values are padded with spaces. The picture is still fetched, as the log then names its
  // declared size, while the link is handed back with its spaces.
  ASSERT_TRUE(PromotionManager::LoadDefaultParamethersFromXml(
      Document(" " + server.Url("/files/huge.png") + " ", " javascript:alert(1) ")));
  StepFor(200ms);
  auto feature = PromotionManager::LoadedFeature();
  ASSERT_NE(feature, nullptr);
  EXPECT_EQ(feature->Link(), " javascript:alert(1) ") << "values keep their white space";
  // Width 4 is that of the blank picture, which stays in place when the download is refused.
  EXPECT_EQ(feature->Image()->width(), 4) << "a picture declaring 30000x30000 is refused";
  EXPECT_TRUE(game.log().Contains("30000x30000"));
  LoadCustomPromo* widget = Widget("Widget");
  game.Step(2);
  widget->OpenUrl();
  EXPECT_TRUE(game.engine().app().openedUrls().empty()) << "only web links open";
}

TEST_F(PromotionTest, AnEmptyAddressMeansNoPromotionAndNoRequest) {
  // Replaces the working address from SetUp before a widget exists. Two spaces count as empty.
  UseAddress("  ");
  LoadCustomPromo* widget = Widget("Widget");
  StepFor(100ms);
  EXPECT_EQ(widget->Info(), nullptr);
  EXPECT_TRUE(game.log().Contains("no promotion address is set"));
  // A download logs its start under this name, so its absence shows that no request was made.
  EXPECT_FALSE(game.log().Contains("WWWLoading"));
  widget->OpenUrl();
  EXPECT_TRUE(game.log().Contains("LoadCustomPromo.OpenUrl error: url is missing!"));
}

}  // namespace
}  // namespace keyhole::testing
