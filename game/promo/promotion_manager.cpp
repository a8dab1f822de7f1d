#include "game/promo/promotion_manager.h"

namespace keyhole::CustomPromotion {

std::shared_ptr<FeatureInfo>& PromotionManager::_loadedFeature() {
  static std::shared_ptr<FeatureInfo> feature;
  return feature;
}

void PromotionManager::Init() {
  _loadedFeature().reset();
}

std::shared_ptr<FeatureInfo> PromotionManager::LoadedFeature() {
  return _loadedFeature();
}

}  // namespace keyhole::CustomPromotion
