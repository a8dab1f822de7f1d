#include "game/promo/promotion_manager.h"

#include "engine/engine.h"
#include "game/core/game_start.h"

namespace keyhole::CustomPromotion {
namespace {

// The game's start-up starts the loader afresh.
[[maybe_unused]] const bool kRegistered = RegisterGameStartStep(
    {"promo", kGameStartPromotion, [](GameManager&) { PromotionManager::Init(); }});

}  // namespace

namespace {

// The feature the promo widgets of one engine share.
struct SharedFeature {
  std::shared_ptr<FeatureInfo> feature;
};

}  // namespace

std::shared_ptr<FeatureInfo>& PromotionManager::_loadedFeature() {
  return engine::engine().State<SharedFeature>().feature;
}

void PromotionManager::Init() {
  _loadedFeature().reset();
}

std::shared_ptr<FeatureInfo> PromotionManager::LoadedFeature() {
  return _loadedFeature();
}

}  // namespace keyhole::CustomPromotion
