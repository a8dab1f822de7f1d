// The advertising services of the platform.
//
// The video-ad service: whether a video is ready for a placement, and showing it with a handler
// that runs when the video closes. The banner service: a banner at the bottom of the screen,
// started once with the game's application key, loaded, displayed and hidden.
//
// The default services have no ad network behind them: no video is ever ready and the banner
// shows nothing. A platform build (or the game's house ads, or a test) installs its own with
// SetVideoAdService / SetBannerAdService. The services belong to the current engine: every new
// Engine starts with the defaults, and an installed service ends with its engine.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace keyhole::engine {

class VideoAdService {
 public:
  enum class ShowResult { Finished, Skipped, Failed };

  virtual ~VideoAdService() = default;
  virtual bool IsReady(const std::string& placement) = 0;
  // Shows the video; `onClosed` runs once on the main thread when it closes, whatever the result.
  virtual void Show(const std::string& placement, std::function<void(ShowResult)> onClosed) = 0;
};

class BannerAdService {
 public:
  virtual ~BannerAdService() = default;
  // Whether the service can be started now (an ad network may need some frames after start).
  virtual bool Available() = 0;
  // Starts the service with the game's application key; false when the start failed.
  virtual bool Start(const std::string& appKey) = 0;
  // Loads a banner of this size (in points) for the bottom of the screen.
  virtual void LoadBanner(int width, int height) = 0;
  virtual void Display() = 0;
  // Takes effect at once.
  virtual void Hide() = 0;
  virtual bool Shown() const = 0;
};

// The current engine's services (the defaults unless others were installed).
VideoAdService& videoAds();
BannerAdService& bannerAds();
// Install a service into the current engine; nullptr restores the default.
void SetVideoAdService(std::unique_ptr<VideoAdService> service);
void SetBannerAdService(std::unique_ptr<BannerAdService> service);

}  // namespace keyhole::engine
