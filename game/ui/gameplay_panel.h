// The level's button bar: hint, settings, collected items and more games, each a menu of the
// in-level host, or its scene outside a level.
//
// UIGamePlayPanelControllerWithRate is the variant a level carries in place of the plain one: on
// its first frame it decides whether the level exit asks for a rating (GameManager::NeedRate).
// The prompt is due in the fourth and the eighth level of the first pack (indices 3 and 7), once
// each, until the player has followed the rating link.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/content/reflected.h"

namespace keyhole {

class UIGamePlayPanelController : public engine::Component {
 public:
  // Tap, then the "HelpMenu" panel (in a level) or scene.
  void OnHintButtonClick();
  // Tap, then the "GameplayOptionsMenu" panel or scene.
  void OnSettingsButtonClick();
  // Tap, then the "ScarabsStatus" panel; nothing outside a level.
  void OnItemButtonClick();
  // Tap, then in a level "MoreGamesMenu" with "[Exit scene]" as its return target (its Back
  // goes back to the game); outside, the scene with the return target unchanged.
  void OnMoreGamesButtonClick();

  const char* TypeName() const override { return "UIGamePlayPanelController"; }

 private:
  KEYHOLE_REFLECTED(UIGamePlayPanelController);
};

class UIGamePlayPanelControllerWithRate final : public UIGamePlayPanelController {
 public:
  // The level indices of the first pack whose exit may ask for a rating.
  static constexpr int kRateLevels[] = {3, 7};

  // NeedRate := not WasRate and NeedToShowRateMenu().
  void Start() override;
  // The actual pack is the first, the actual level one of kRateLevels, and the last prompt
  // came at a lower level.
  bool NeedToShowRateMenu() const;

  // WasRate and LastRateLevel of UserPrefs; each write saves UserPrefs.
  static bool WasRate();
  static void SetWasRate(bool value);
  static int32_t LastRatedLevel();
  static void SetLastRatedLevel(int32_t level);

  const char* TypeName() const override { return "UIGamePlayPanelControllerWithRate"; }

 private:
  KEYHOLE_REFLECTED(UIGamePlayPanelControllerWithRate);
};

}  // namespace keyhole
