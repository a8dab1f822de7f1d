// The rate menu and the more-games menu. Both are a scene of their own or a panel of the level's
// menu host (game/ui/menus.h); the rate menu is also the prompt that interrupts a level exit.
//
// The rate menu opens the store page of RateMeSettings and records that the player rated only
// when the link really opened; a second tap while the menu stays open opens nothing more. Skip
// leaves for the target stored under transition_Rate: "CloseAndContinueGame" closes the level's
// menu, "RateMeInScene" closes the prompt (and so continues the level exit), a panel name
// switches to it, and outside a level the target loads as a scene.
//
// The more-games menu shows the promoted game (a LoadCustomPromo widget over a shipped picture)
// and opens its link; Back leaves for the target stored under transition_MoreGamesAndroid.
#pragma once

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/ui/menus.h"

namespace keyhole {

class AlertUIController;
namespace CustomPromotion {
class LoadCustomPromo;
}  // namespace CustomPromotion

class RateMenuController final : public engine::Component {
 public:
  KEYHOLE_REFLECTED(RateMenuController);
  static constexpr const char* kTypeName = "RateMenuController";

  engine::Ref<AlertUIController> alert;

  void OnEnable() override;
  void OnDisable() override;

  void OnRateButtonClick();
  void StartRate();
  void NotInternet();
  void OnSkipButtonClick();
  const char* TypeName() const override { return kTypeName; }

 private:
  MenuBackKey backKey_;
  bool opened_ = false;
};

class MoreGamesMenuController final : public engine::Component {
 public:
  KEYHOLE_REFLECTED(MoreGamesMenuController);
  static constexpr const char* kTypeName = "MoreGamesMenuController";

  engine::Ref<CustomPromotion::LoadCustomPromo> moreGamesLoader;

  void OnEnable() override;
  void OnDisable() override;

  void OnBackButtonClick();
  void OnDownloadButtonClick();
  void OnRateButtonClick();
  void OnFacebookButtonClick();
  const char* TypeName() const override { return kTypeName; }

 private:
  MenuBackKey backKey_;
};

}  // namespace keyhole
