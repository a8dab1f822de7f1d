#include "engine/ads.h"

#include "engine/engine.h"

namespace keyhole::engine {
namespace {

class NoVideoAds final : public VideoAdService {
 public:
  bool IsReady(const std::string&) override { return false; }
  void Show(const std::string&, std::function<void(ShowResult)> onClosed) override {
    if (onClosed) onClosed(ShowResult::Failed);
  }
};

// Each engine's service: a test double installed into one engine ends with it.
struct VideoAds {
  NoVideoAds none;
  std::unique_ptr<VideoAdService> installed;
};

}  // namespace

VideoAdService& videoAds() {
  VideoAds& ads = Engine::Get().State<VideoAds>();
  return ads.installed ? *ads.installed : ads.none;
}

void SetVideoAdService(std::unique_ptr<VideoAdService> service) {
  Engine::Get().State<VideoAds>().installed = std::move(service);
}

}  // namespace keyhole::engine
