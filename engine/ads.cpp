/*
 * Each getter looks up the current engine's state on every call and returns the installed service,
 * or the built-in one beside it while that pointer is null.
 */
#include "engine/ads.h"

#include "engine/engine.h"

namespace keyhole::engine {
namespace {

class NoVideoAds final : public VideoAdService {
 public:
  bool IsReady(const std::string&) override { return false; }
  void Show(const std::string&, std::function<void(ShowResult)> onClosed) override {
    // Runs before Show returns, so callers must be ready for the result inside their own call; the
    // test skips an empty handler, which would throw if called.
    if (onClosed) onClosed(ShowResult::Failed);
  }
};

class NoBanner final : public BannerAdService {
 public:
  bool Available() override { return true; }
  bool Start(const std::string&) override { return true; }
  void LoadBanner(int, int) override {}
  void Display() override {}
  void Hide() override {}
  // Stays false even after Display, though Start reports success.
  bool Shown() const override { return false; }
};

// Each engine's services: a test double installed into one engine ends with it.
struct VideoAds {
  NoVideoAds none;
  std::unique_ptr<VideoAdService> installed;
};

struct BannerAds {
  NoBanner none;
  std::unique_ptr<BannerAdService> installed;
};

}  // namespace

VideoAdService& videoAds() {
  VideoAds& ads = Engine::Get().State<VideoAds>();
  return ads.installed ? *ads.installed : ads.none;
}

void SetVideoAdService(std::unique_ptr<VideoAdService> service) {
  // Destroys the service installed before, so references videoAds() returned to it dangle.
  Engine::Get().State<VideoAds>().installed = std::move(service);
}

BannerAdService& bannerAds() {
  BannerAds& ads = Engine::Get().State<BannerAds>();
  return ads.installed ? *ads.installed : ads.none;
}

void SetBannerAdService(std::unique_ptr<BannerAdService> service) {
  Engine::Get().State<BannerAds>().installed = std::move(service);
}

}  // namespace keyhole::engine
