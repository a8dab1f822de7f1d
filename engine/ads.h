// The video-ad service of the platform: whether a video is ready for a placement, and showing it
// with a handler that runs when the video closes.
//
// The default service has no ad network behind it and never has a video ready. A platform build
// (or a test) installs its own with SetVideoAdService. The service belongs to the current engine:
// every new Engine starts with the default, and an installed service ends with its engine.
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

// The current engine's service (the default one unless another was installed).
VideoAdService& videoAds();
// Installs a service into the current engine; nullptr restores the default.
void SetVideoAdService(std::unique_ptr<VideoAdService> service);

}  // namespace keyhole::engine
