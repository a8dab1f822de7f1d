// The cross-promotion: a small XML document on a server names a picture and a link for another
// game; the menus' promo widgets show the picture and open the link on a tap.
//
//   PromotionManager::LoadDefaultInfoForServer([](std::shared_ptr<FeatureInfo> feature) { ... });
//
// One feature per engine, shared by every widget. It is fetched once per run, at the address of
// the shipped CustomPromotionSettings record (XmlServerAndroidUrl: this runtime runs nowhere the
// iOS address is meant for). An empty address means "no promotion": one log line, no request.
// Everything from the server is bounded and checked: the document at most 64 KiB and
// well-formed, both values present and no name carrying text twice, the picture at most 4 MiB,
// PNG or JPEG, at most 2048 pixels a side (read from its header before decoding).
//
// The feature is published only after a good parse: every widget that asked before is called
// back then, once, with a blank 4x4 picture; when the real picture arrives the feature raises
// imageChanged and the widgets follow it. A request that fails (no address, a failing server
// after the download's own retries, a bad document) calls no one back and is not tried again
// in this run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/image.h"
#include "engine/object.h"
#include "game/promo/promotion_document.h"

namespace keyhole::toolkit {
class Texture;
}  // namespace keyhole::toolkit

namespace keyhole::CustomPromotion {

class FeatureInfo {
 public:
  const std::string& ImageUrl() const { return imageUrl_; }
  void SetImageUrl(std::string url) { imageUrl_ = std::move(url); }
  const std::string& Link() const { return link_; }
  void SetLink(std::string link) { link_ = std::move(link); }
  const std::shared_ptr<const engine::Image>& Image() const { return image_; }
  void SetImage(std::shared_ptr<const engine::Image> image);
  // Takes Link and ImageUrl from a document's values; false (nothing changed) when either is
  // missing or empty.
  bool SetInfo(const PromotionValues& info);

  // Raised when the picture changes (the downloaded one replaces the blank one).
  engine::Event<> imageChanged;

 private:
  std::string imageUrl_;
  std::string link_;
  std::shared_ptr<const engine::Image> image_;
};

class PromotionManager {
 public:
  using OnFeatureLoaded = std::function<void(std::shared_ptr<FeatureInfo>)>;

  // Forgets the shared feature and any failed request; run once by GameManager at start-up.
  static void Init();
  // The feature shared by the promo widgets, or nullptr while none is published.
  static std::shared_ptr<FeatureInfo> LoadedFeature();
  // Calls back at once when the feature is published, else when it is (see the top). maxDelay
  // is kept for the widgets' callers and not used.
  static void LoadDefaultInfoForServer(OnFeatureLoaded onFeatureLoaded, float maxDelay = 10);
  // Parses a document and publishes its feature, then fetches its picture: the second half of
  // a request (also what a test drives with a document of its own).
  static bool LoadDefaultParamethersFromXml(const std::string& xmlFileText);
};

// The promo widget: shows the feature's picture in a texture widget and opens its link on a
// tap. LoadMainPromo and LoadCustomPromo behave the same; menus use either name.
class PromoWidget : public engine::Component {
 public:
  static constexpr const char* kMissingUrl = "LoadCustomPromo.OpenUrl error: url is missing!";

  engine::Ref<toolkit::Texture> texture;

  void Start() override { SetupDefaultInfo(); }
  void OnDestroy() override;
  void SetupDefaultInfo();
  void FearureLoaded(std::shared_ptr<FeatureInfo> info);
  // Opens the feature's link with the system; logs kMissingUrl when there is none. Only http
  // and https links open.
  void OpenUrl();
  const std::shared_ptr<FeatureInfo>& Info() const { return _info; }

 private:
  void ShowImage();

  std::shared_ptr<FeatureInfo> _info;
  engine::EventToken imageToken_ = 0;
};

class LoadMainPromo final : public PromoWidget {
 public:
  KEYHOLE_REFLECTED(LoadMainPromo);
  const char* TypeName() const override { return "LoadMainPromo"; }
};

class LoadCustomPromo final : public PromoWidget {
 public:
  KEYHOLE_REFLECTED(LoadCustomPromo);
  const char* TypeName() const override { return "LoadCustomPromo"; }
};

}  // namespace keyhole::CustomPromotion
