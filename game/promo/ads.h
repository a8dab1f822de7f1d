// Advertising: the banner's start-up, the bar behind it, the objects that make room for it, and
// the game's own house ads (the desktop implementation of the engine's ad services).
//
// Everything follows one user preference, the ads flag (GameManager::bIsAdsEnabled, raised
// through OnAdChanged). With ads off at start no banner starts in this run; switching them off
// hides the banner for the rest of the run; the bar and the scaled objects follow the flag both
// ways at once.
//
// House ads are content: the templates "Ads/HouseBanner" (a picture and its link, drawn at the
// bottom of the screen over everything and opened with the system on a tap) and "Ads/HouseVideo"
// (a full-screen sequence of frames with a countdown; its closed callback runs exactly once).
// A content folder that has them gets them installed as the engine's banner and video services
// at the game's start; one without them keeps the engine's silent defaults.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/ads.h"
#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/input.h"
#include "engine/object.h"
#include "toolkit/touch_events.h"

namespace keyhole::toolkit {
class Label;
class Sprite;
}  // namespace keyhole::toolkit

namespace keyhole {

// Starts the banner when its scene starts, if ads are enabled.
class AdNetworkInitializer final : public engine::Component {
 public:
  KEYHOLE_REFLECTED(AdNetworkInitializer);
  static constexpr int kMaxRetries = 3;  // after the first start: 2, 4, then 8 seconds later

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  // Hides the banner when ads are now disabled (a hidden banner stays hidden this run).
  void HideBanner();
  int Retries() const { return retries_; }
  bool GaveUp() const { return state_ == State::GaveUp; }
  const char* TypeName() const override { return "AdNetworkInitializer"; }

 private:
  enum class State { Idle, Waiting, Shown, GaveUp };
  void TryStart();

  State state_ = State::Idle;
  std::string appKey_;
  int retries_ = 0;
  double nextAttempt_ = 0;
  engine::EventToken adToken_ = 0;
};

// The bar behind the banner: its top anchor sits 100 units up while ads are on, and the bar
// hides while they are off.
class AdPanelController final : public engine::Component {
 public:
  KEYHOLE_REFLECTED(AdPanelController);
  engine::Ref<toolkit::Sprite> adBanerBG;

  void Start() override { Init(); }
  void OnEnable() override;
  void OnDestroy() override;
  void Init();
  void UpdateAdState();
  const char* TypeName() const override { return "AdPanelController"; }

 private:
  bool wasInit = false;
  engine::EventToken token_ = 0;
};

enum class ObjectScaleState : int32_t { state_NotScaled = 0, state_Scaled = 1 };

// Shrinks and lifts an object while ads are shown, and undoes it exactly once when they go.
class UISizeWithAdController final : public engine::Component {
 public:
  KEYHOLE_REFLECTED(UISizeWithAdController);

  ObjectScaleState scaleState = ObjectScaleState::state_NotScaled;
  engine::Ref<engine::Node> scaleObject;
  glm::vec3 scaleVector{0.9f, 0.9f, 0.9f};
  glm::vec3 baseScale{1.0f};
  float scaleDY = 50.0f;
  float scaleFactor = 1.0f;
  float scaleProportion1 = 1.3f;
  float scaleProportion2 = 1.5f;
  float scaleProportion3 = 1.6f;
  float scaleProportion4 = 1.7f;

  void Start() override { Init(); }
  void OnEnable() override;
  void OnDestroy() override;
  void Init();
  void CheckAdAndScaleIfNeed();
  // The screen factor from the aspect ratio (width / height); kept at 1 for a screen of no size.
  void SetScreenProportions();
  const char* TypeName() const override { return "UISizeWithAdController"; }

 private:
  bool wasInit = false;
  engine::EventToken token_ = 0;
};

// On the house banner's picture: a tap opens its link with the system (http and https only).
class HouseBanner final : public engine::Component, public toolkit::TouchHandler {
 public:
  KEYHOLE_REFLECTED(HouseBanner);
  std::string link;

  void OnClick() override;
  const char* TypeName() const override { return "HouseBanner"; }
};

// The house video: shows its frames one after another for `seconds`, with the seconds left in
// the countdown label, then closes. Closed() runs once, whether it ends, is skipped by the back
// key after skipAfter seconds, or is destroyed early.
class HouseVideo final : public engine::Component {
 public:
  KEYHOLE_REFLECTED(HouseVideo);
  engine::Ref<toolkit::Sprite> picture;
  engine::Ref<toolkit::Label> countdown;
  std::vector<std::string> frames;
  float frameSeconds = 0.5f;
  float seconds = 5.0f;
  float skipAfter = 3.0f;

  void Play(std::function<void(engine::VideoAdService::ShowResult)> onClosed);
  void Update() override;
  void OnDestroy() override;
  const char* TypeName() const override { return "HouseVideo"; }

 private:
  void Close(engine::VideoAdService::ShowResult result);

  std::function<void(engine::VideoAdService::ShowResult)> onClosed_;
  float elapsed_ = 0;
  engine::BackToken backToken_ = 0;
};

// Installs the house ads of the content folder as the engine's services (a game start step
// does this when the templates exist).
void InstallHouseAds();

}  // namespace keyhole
