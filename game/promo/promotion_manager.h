// PromotionManager: the cross-promotion loader shared by the menus' promo widgets. For now it
// holds the feature they share (one per engine); fetching the promotion document and its picture
// joins it later.
#pragma once

#include <memory>
#include <string>

namespace keyhole::CustomPromotion {

// A promoted feature: its picture's address, the picture (once downloaded) and the link it opens.
class FeatureInfo {
 public:
  const std::string& ImageUrl() const { return imageUrl_; }
  void SetImageUrl(std::string url) { imageUrl_ = std::move(url); }
  const std::string& Link() const { return link_; }
  void SetLink(std::string link) { link_ = std::move(link); }

 private:
  std::string imageUrl_;
  std::string link_;
};

class PromotionManager {
 public:
  // Forgets the shared feature; run once by GameManager at start-up.
  static void Init();
  // The feature shared by the promo widgets, or nullptr while none is loaded.
  static std::shared_ptr<FeatureInfo> LoadedFeature();

 private:
  static std::shared_ptr<FeatureInfo>& _loadedFeature();
};

}  // namespace keyhole::CustomPromotion
