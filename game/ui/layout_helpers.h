// Screen layout helpers: small components on the UI objects of menu and level scenes that adapt
// them to the device once, when they are created or first shown.
//
//   ButtonUIController        a themed button: label font size, touch area and background size
//                             from the per-language FontConfig entry, then a sideways shift
//   UIController              the UI root's design height by the screen's aspect class
//   UIProportionController    the UI root's design height so the design width stays visible
//   UILayerController         a panel's (or particle effect's) drawing order, on the first frame
//   AnchorsUpdater            places a panel's anchored widgets before the first frame is drawn
//   UIButtonPlatformChecker   hides marked more-games and social buttons
//   GameplayPanelType, UIItemType   markers that name what a panel or UI element is
//
// The themed button template "UI/ThemedButton" carries a ButtonUIController; the content
// checker reports a themed button without a label, a sprite or a box collider.
#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"

namespace keyhole::toolkit {
class Label;
class Panel;
class Sprite;
}  // namespace keyhole::toolkit

namespace keyhole {

class ButtonConfig;
class Language;

// Which per-language metrics a themed button takes.
enum class ButtonType : int32_t {
  BaseButton = 0,
  SpecialButton1 = 1,
  SpecialButton2 = 2,
  BigButton = 3
};
// Whether a themed button moves sideways by its shift distance after sizing.
enum class ShiftPositionVector : int32_t { Center = 0, Left = 1, Right = 2 };

class ButtonUIController final : public engine::Component {
 public:
  ButtonType buttonType = ButtonType::BaseButton;
  ShiftPositionVector shiftPositionVector = ShiftPositionVector::Center;
  // The background; unset: the first sprite on the object or its children.
  engine::Ref<toolkit::Sprite> background;

  // The metrics taken from the configuration when the button was created.
  int32_t fontSize = 0;
  int32_t buttonWidth = 0;
  int32_t buttonHeight = 0;
  int32_t shiftDistance = 0;

  // The metrics of `type` in a language entry; an unknown type logs "Incorrect state" and
  // gives the base button's.
  static const ButtonConfig& ConfigOf(const Language& language, ButtonType type);
  // The first label (sprite) on the node or beneath it, passing over children switched off:
  // what a themed button finds when it is created, and what the checker asks of it.
  static toolkit::Label* FirstLabel(const engine::Node& node);
  static toolkit::Sprite* FirstSprite(const engine::Node& node);

  // Sizes and shifts the button from FontConfig for the current interface language. A label
  // that shrinks to fit (TextFit::Shrink) also takes the button's size less 16 units left and
  // right and 8 above and below, so a long text stays on the button in every language. A
  // missing FontConfig, label, sprite or collider is logged and leaves the button as authored.
  void Awake() override;
  const char* TypeName() const override { return "ButtonUIController"; }

 private:
  KEYHOLE_REFLECTED(ButtonUIController);
};

// The design heights of the aspect classes.
enum class UIScreenHeight : int32_t { Default = 1024, iPhone5 = 1136 };

// On the UI root: sets the root's design height to the screen's aspect class when created.
class UIController final : public engine::Component {
 public:
  // The aspect class of a height / width ratio (single precision, bounds excluded):
  // 1.52 < r < 1.6800001 and 1.6888889 < r < 1.8666667 give iPhone5, anything else Default.
  static UIScreenHeight AspectClassOf(float ratio);
  // The class of a screen; one without width or height (a minimised window) has no ratio and
  // keeps `previous`.
  static UIScreenHeight AspectClassOf(int screenWidth, int screenHeight, UIScreenHeight previous);
  // The class of the current screen; a minimised window keeps the class found last (Default
  // before any).
  UIScreenHeight AspectRatio();

  void Awake() override;
  const char* TypeName() const override { return "UIController"; }

 private:
  KEYHOLE_REFLECTED(UIController);
  UIScreenHeight _lastAspect = UIScreenHeight::Default;
};

enum class ResolutionType : int32_t { resolutionByWidthHeight = 0, resolutionByWidthOnly = 1 };

// On the UI root: fits the root's design height to the screen when created, then lays out
// startPanel at once.
class UIProportionController final : public engine::Component {
 public:
  ResolutionType currentUIResolution = ResolutionType::resolutionByWidthHeight;
  float baseWidth = 960.0f;
  float baseHeight = 640.0f;
  engine::Ref<toolkit::Panel> startPanel;

  // The design height, minimum and maximum heights a fitting rule gives a screen; used by the
  // two operations below and by tests. A screen without width or height gives none.
  struct Fit {
    int designHeight = 0;
    int minHeight = 0;
    int maxHeight = 0;
    bool setsLimits = false;  // the width-only rule leaves the minimum and maximum alone
  };
  static bool FitFor(ResolutionType type, float baseWidth, float baseHeight, int screenWidth,
                     int screenHeight, Fit& out);

  // Apply one fitting rule to a root (a zero-size screen leaves it as it was).
  void SetResolutionByWidthHeight(engine::Node& root);
  void SetResolutionByWidthOnly(engine::Node& root);

  void Awake() override;
  const char* TypeName() const override { return "UIProportionController"; }

 private:
  KEYHOLE_REFLECTED(UIProportionController);
  void Apply(engine::Node& root, ResolutionType type);
};

// On a panel (or a particle effect): its sorting order, set on the first frame. The value is the
// sorting order itself; higher is drawn on top.
class UILayerController final : public engine::Component {
 public:
  enum class LayerPosition : int32_t {
    baseLayer = 0,
    baseLayerHigher = 1,
    baseLayerTheHighest = 2,
    popUpLayer = 3,
    popUpLayerHigher = 4,
    popUpLayerTheHighest = 5,
    inventoryLayer = 6,
    inventoryLayerHigher = 7,
    UILayer = 8
  };

  LayerPosition currentLayer = LayerPosition::baseLayer;

  // A panel already at the order is left alone (its draw list is not rebuilt).
  void Start() override;
  const char* TypeName() const override { return "UILayerController"; }

 private:
  KEYHOLE_REFLECTED(UILayerController);
};

// On a panel: places its anchored widgets when created, before the first frame is drawn.
class AnchorsUpdater final : public engine::Component {
 public:
  void Awake() override;
  const char* TypeName() const override { return "AnchorsUpdater"; }

 private:
  KEYHOLE_REFLECTED(AnchorsUpdater);
};

// btn_Shown (1) names the value that leaves a button shown.
enum class UIButtonType : int32_t { btn_MoreGames = 0, btn_Shown = 1, btn_Facebook = 2 };

// Deactivates its object when created if it is a more-games or social button.
class UIButtonPlatformChecker final : public engine::Component {
 public:
  UIButtonType currentButtonType = UIButtonType::btn_Shown;

  void Awake() override;
  const char* TypeName() const override { return "UIButtonPlatformChecker"; }

 private:
  KEYHOLE_REFLECTED(UIButtonPlatformChecker);
};

// 2 is reserved.
enum class GameplayType : int32_t {
  Default = 0,
  GameplayOptionsMenu = 1,
  HelpMenu = 3,
  HowToPlayMenu = 4,
  ItemCollectionsStatus = 5,
  MoreGamesMenu = 6,
  RateMenu = 7,
  WalkthroughsMenu = 8
};

// Names what an in-game panel is; no game logic branches on it.
class GameplayPanelType final : public engine::Component {
 public:
  GameplayType CurrentGameplayType() const { return _gameplayType; }
  const char* TypeName() const override { return "GameplayPanelType"; }

 private:
  KEYHOLE_REFLECTED(GameplayPanelType);
  GameplayType _gameplayType = GameplayType::Default;
};

enum class UIItemTypes : int32_t {
  UI_default = 0,
  UI_subitem = 1,
  UI_item_background = 2,
  UI_item_texture = 3,
  UI_item_text = 4,
  UI_item_sprite = 5
};

// Names what a UI element is; nothing reads it.
class UIItemType final : public engine::Component {
 public:
  UIItemTypes type = UIItemTypes::UI_default;
  bool isScenePanel = false;
  bool isPrefabItem = false;
  const char* TypeName() const override { return "UIItemType"; }

 private:
  KEYHOLE_REFLECTED(UIItemType);
};

}  // namespace keyhole
