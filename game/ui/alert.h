// The alert box: the loading overlay that covers the screen while a level loads, and the box that
// reports a missing internet connection. It is the template "Alerts/AlertPrefab"; menus hold one
// in their scene or make one with ShowLoadingOverlay.
//
//   AlertUIController* overlay = ShowLoadingOverlay();   // until the next scene replaces it
//   alert->SetAlertState(UIMiniMenuState::state_InternetError);   // a tap closes it
//
// Open, the box holds one request of the screen dimmer (under itself); closing or destroying it
// gives the request back. Its root carries a full-screen collider on a high panel, so nothing
// behind it can be tapped.
#pragma once

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/locations/blackout.h"
#include "toolkit/touch_events.h"

namespace keyhole::toolkit {
class Label;
class Sprite;
}  // namespace keyhole::toolkit

namespace keyhole {

// 1, 2 and 5 are reserved.
enum class UIMiniMenuState : int32_t {
  state_Loading = 0,
  state_InternetError = 3,
  state_Close = 4
};

class AlertUIController final : public engine::Component, public toolkit::TouchHandler {
 public:
  static constexpr const char* kErrorSprite = "alert_error";
  static constexpr const char* kLoadingKey = "loading";
  static constexpr const char* kNoInternetKey = "internet_is_not_available";

  engine::Ref<toolkit::Label> resultCaption;
  engine::Ref<toolkit::Label> text;
  engine::Ref<toolkit::Sprite> titleBackground;
  UIMiniMenuState menuState = UIMiniMenuState::state_Close;

  void SetAlertState(UIMiniMenuState newState);
  // A tap closes the connection alert; the loading overlay ignores taps.
  void OnClick() override;
  bool HoldsBlackout() const { return _blackout.held(); }

  void OnDestroy() override;
  const char* TypeName() const override { return "AlertUIController"; }

 private:
  KEYHOLE_REFLECTED(AlertUIController);
  BlackoutRequest _blackout;
};

// Added to an alert used as the loading overlay: each time it is enabled it moves under the
// scene's camera at (0, 50, 0) with scale 1.
class LoadingScreenController final : public engine::Component {
 public:
  void OnEnable() override;
  const char* TypeName() const override { return "LoadingScreenController"; }

 private:
  KEYHOLE_REFLECTED(LoadingScreenController);
};

// Makes an alert from the template, adds a LoadingScreenController and puts it into
// state_Loading. Logs an error and returns nullptr when the template cannot be made.
AlertUIController* ShowLoadingOverlay();

}  // namespace keyhole
