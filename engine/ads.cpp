#include "engine/ads.h"

#include "engine/plugin.h"

namespace keyhole::engine {
namespace {

class NoVideoAds final : public VideoAdService {
 public:
  bool IsReady(const std::string&) override { return false; }
  void Show(const std::string&, std::function<void(ShowResult)> onClosed) override {
    if (onClosed) onClosed(ShowResult::Failed);
  }
};

std::unique_ptr<VideoAdService>& Installed() {
  static std::unique_ptr<VideoAdService> service;
  return service;
}

// A service installed for one engine (a test double) ends with it and never reaches the next.
[[maybe_unused]] const bool kRegistered = RegisterPlugin({
    .name = "engine.ads",
    .order = -100,
    .install = nullptr,
    .uninstall = [](Engine&) { Installed().reset(); },
});

}  // namespace

VideoAdService& videoAds() {
  static NoVideoAds fallback;
  auto& installed = Installed();
  return installed ? *installed : fallback;
}

void SetVideoAdService(std::unique_ptr<VideoAdService> service) {
  Installed() = std::move(service);
}

}  // namespace keyhole::engine
