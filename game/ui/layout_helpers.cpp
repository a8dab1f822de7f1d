/*
 * Fits UI nodes to the screen size and the interface language when they wake, and sets drawing
 * order when they start. The enum and component registrations tie text names to the values and
 * fields these methods read. Button sizing takes metrics from FontConfig and writes them to a
 * label, a collider and a sprite. The two root controllers turn the backend's window size into a
 * Root's designHeight and then call UpdateScale. Where a needed component is missing or the screen
 * has no size, the methods return early and leave the sizes they would have set.
 */
#include "game/ui/layout_helpers.h"

#include <algorithm>
#include <cmath>

#include "engine/backend.h"
#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "game/settings/font_config.h"
#include "game/settings/settings.h"
#include "toolkit/label.h"
#include "toolkit/localization.h"
#include "toolkit/panel.h"
#include "toolkit/root.h"
#include "toolkit/sprite.h"

namespace keyhole {

// Each registration pairs an enumerator with its text name. The two are written separately, so
// renaming or adding an enumerator in the header does not change the names here.
KEYHOLE_ENUM(ButtonType)
    .Value("BaseButton", ButtonType::BaseButton)
    .Value("SpecialButton1", ButtonType::SpecialButton1)
    .Value("SpecialButton2", ButtonType::SpecialButton2)
    .Value("BigButton", ButtonType::BigButton);

KEYHOLE_ENUM(ShiftPositionVector)
    .Value("Center", ShiftPositionVector::Center)
    .Value("Left", ShiftPositionVector::Left)
    .Value("Right", ShiftPositionVector::Right);

KEYHOLE_ENUM(UIScreenHeight)
    .Value("Default", UIScreenHeight::Default)
    .Value("iPhone5", UIScreenHeight::iPhone5);

KEYHOLE_ENUM(ResolutionType)
    .Value("resolutionByWidthHeight", ResolutionType::resolutionByWidthHeight)
    .Value("resolutionByWidthOnly", ResolutionType::resolutionByWidthOnly);

namespace {
using Layer = UILayerController::LayerPosition;
}  // namespace

// This enum is nested in UILayerController, so it is built directly under the short name
// "LayerPosition". The variable is there for the registration its initialiser performs; no code
// here reads it.
[[maybe_unused]] static const auto kLayerPositionEnum =
    engine::content::EnumBuilder<Layer>("LayerPosition")
        .Value("baseLayer", Layer::baseLayer)
        .Value("baseLayerHigher", Layer::baseLayerHigher)
        .Value("baseLayerTheHighest", Layer::baseLayerTheHighest)
        .Value("popUpLayer", Layer::popUpLayer)
        .Value("popUpLayerHigher", Layer::popUpLayerHigher)
        .Value("popUpLayerTheHighest", Layer::popUpLayerTheHighest)
        .Value("inventoryLayer", Layer::inventoryLayer)
        .Value("inventoryLayerHigher", Layer::inventoryLayerHigher)
        .Value("UILayer", Layer::UILayer);

KEYHOLE_ENUM(UIButtonType)
    .Value("btn_MoreGames", UIButtonType::btn_MoreGames)
    .Value("btn_Shown", UIButtonType::btn_Shown)
    .Value("btn_Facebook", UIButtonType::btn_Facebook);

KEYHOLE_ENUM(GameplayType)
    .Value("Default", GameplayType::Default)
    .Value("GameplayOptionsMenu", GameplayType::GameplayOptionsMenu)
    .Value("HelpMenu", GameplayType::HelpMenu)
    .Value("HowToPlayMenu", GameplayType::HowToPlayMenu)
    .Value("ItemCollectionsStatus", GameplayType::ItemCollectionsStatus)
    .Value("MoreGamesMenu", GameplayType::MoreGamesMenu)
    .Value("RateMenu", GameplayType::RateMenu)
    .Value("WalkthroughsMenu", GameplayType::WalkthroughsMenu);

KEYHOLE_ENUM(UIItemTypes)
    .Value("UI_default", UIItemTypes::UI_default)
    .Value("UI_subitem", UIItemTypes::UI_subitem)
    .Value("UI_item_background", UIItemTypes::UI_item_background)
    .Value("UI_item_texture", UIItemTypes::UI_item_texture)
    .Value("UI_item_text", UIItemTypes::UI_item_text)
    .Value("UI_item_sprite", UIItemTypes::UI_item_sprite);

// fontSize, buttonWidth, buttonHeight and shiftDistance are left out because Awake overwrites them
// from FontConfig.
KEYHOLE_COMPONENT(ButtonUIController)
    .Field("buttonType", &ButtonUIController::buttonType)
    .Field("shiftPositionVector", &ButtonUIController::shiftPositionVector)
    .Field("background", &ButtonUIController::background);

// No field is registered: _lastAspect is run-time state that starts at Default and changes in
// AspectRatio.
KEYHOLE_COMPONENT(UIController);

namespace {

// Design sizes beyond this are a typing error, not a layout.
constexpr float kMaxBaseSize = 100000.0f;

// Rejects zero, negatives, infinities and NaN; 100000 itself passes. The field validation and
// FitFor share this test, so a size reported in content is also refused at run time. The positive
// lower bound keeps baseWidth / baseHeight from dividing by zero.
bool UsableBaseSize(float value) {
  return std::isfinite(value) && value > 0.0f && value <= kMaxBaseSize;
}

// The window's size as the backend reports it. The drawing canvas never goes below one pixel,
// so a minimised window (reported as 0 wide or high) shows only here.
glm::ivec2 ScreenSize() {
  engine::Backend& backend = engine::engine().backend();
  return {backend.width(), backend.height()};
}

}  // namespace

KEYHOLE_COMPONENT(UIProportionController)
    .Field("currentUIResolution", &UIProportionController::currentUIResolution)
    .Field("baseWidth", &UIProportionController::baseWidth)
    .Field("baseHeight", &UIProportionController::baseHeight)
    .Field("startPanel", &UIProportionController::startPanel)
    .Validate([](const UIProportionController& c, std::vector<std::string>& problems) {
      // The limit in this message is plain text and has to be changed together with kMaxBaseSize.
      if (!UsableBaseSize(c.baseWidth) || !UsableBaseSize(c.baseHeight))
        problems.push_back("baseWidth and baseHeight must be above 0 and at most 100000");
    });

KEYHOLE_COMPONENT(UILayerController).Field("currentLayer", &UILayerController::currentLayer);
KEYHOLE_COMPONENT(AnchorsUpdater);
KEYHOLE_COMPONENT(UIButtonPlatformChecker)
    .Field("currentButtonType", &UIButtonPlatformChecker::currentButtonType);
KEYHOLE_COMPONENT(GameplayPanelType).Field("_gameplayType", &GameplayPanelType::_gameplayType);
KEYHOLE_COMPONENT(UIItemType)
    .Field("type", &UIItemType::type)
    .Field("isScenePanel", &UIItemType::isScenePanel)
    .Field("isPrefabItem", &UIItemType::isPrefabItem);

// --- ButtonUIController ---------------------------------------------------------------------

namespace {

// Units left free beside and above and below a shrinking label.
constexpr int kLabelMarginX = 16;
constexpr int kLabelMarginY = 8;

// While a node is being switched on, its children are not yet active in the hierarchy, so the
// walk reads each child's own flag.
template <class T>
T* FirstOnOrBeneath(const engine::Node& node) {
  // Searches depth first, with a node's own component ahead of its children's. A child that is
  // switched off hides its whole subtree, but the flag of the starting node is not read, so a
  // button can be searched before it is active itself.
  if (T* own = node.GetComponent<T>()) return own;
  for (const auto& child : node.children()) {
    if (!child->activeSelf()) continue;
    if (T* found = FirstOnOrBeneath<T>(*child)) return found;
  }
  return nullptr;
}

}  // namespace

toolkit::Label* ButtonUIController::FirstLabel(const engine::Node& node) {
  return FirstOnOrBeneath<toolkit::Label>(node);
}

toolkit::Sprite* ButtonUIController::FirstSprite(const engine::Node& node) {
  return FirstOnOrBeneath<toolkit::Sprite>(node);
}

// The switch has no default, so a number that matches no enumerator, such as 7, drops out of it to
// the warning and the base button's metrics.
const ButtonConfig& ButtonUIController::ConfigOf(const Language& language, ButtonType type) {
  switch (type) {
    case ButtonType::BaseButton:
      return language.UIBaseButtonConfig();
    case ButtonType::SpecialButton1:
      return language.UISpecialButton1Config();
    case ButtonType::SpecialButton2:
      return language.UISpecialButton2Config();
    case ButtonType::BigButton:
      return language.UIBigButtonConfig();
  }
  engine::log::Warning("Incorrect state");
  return language.UIBaseButtonConfig();
}

// Label, sprite, collider and configuration are all obtained before any size is written, so a
// failure cannot leave a button half resized. A background found by the search is stored in the
// field, even if a later check fails.
void ButtonUIController::Awake() {
  engine::Node& self = node();
  toolkit::Label* label = FirstLabel(self);
  if (!background.get()) background = FirstSprite(self);
  toolkit::Sprite* sprite = background.get();
  auto* collider = self.GetComponent<engine::BoxCollider>();
  if (!label || !sprite || !collider) {
    engine::log::Error(
        "Themed button {} cannot be sized: it needs a label, a sprite and a box "
        "collider",
        self.name());
    return;
  }

  // Declared outside the try block so that the configuration stays held while entry and metrics,
  // which are obtained through it, are in use.
  std::shared_ptr<FontConfig> config;
  try {
    config = ApplicationSettings::Get<FontConfig>();
  } catch (const SettingsDataNotFound& e) {
    engine::log::Error("Themed button {} cannot be sized: {}", self.name(), e.what());
    return;
  }
  const std::string& language = toolkit::Localization::Current().currentLanguage();
  const Language* entry = config->GetLanguageConfig(language);
  if (!entry) {
    engine::log::Error("Themed button {} cannot be sized: FontConfig has no languages",
                       self.name());
    return;
  }
  // The metrics are copied into the fields first, and the sizes below are set from those copies.
  const ButtonConfig& metrics = ConfigOf(*entry, buttonType);
  fontSize = metrics.GetFontSize();
  buttonWidth = metrics.GetBackgroundWidth();
  buttonHeight = metrics.GetBackgroundHeight();
  shiftDistance = metrics.GetShiftDistance();

  label->fontSize = fontSize;
  // A 200 x 60 button gives the label 168 x 44. A button 20 wide would give 20 - 32 = -12, which
  // the lower bound turns into 1.
  if (label->fit == toolkit::Label::TextFit::Shrink) {
    // A shrinking label gets the button's face, so a long text stays on the button.
    label->SetSize(std::max(1, buttonWidth - 2 * kLabelMarginX),
                   std::max(1, buttonHeight - 2 * kLabelMarginY));
  }
  // The configuration has no depth, so the collider keeps its authored z size.
  glm::vec3 area = collider->size();
  collider->SetSize({static_cast<float>(buttonWidth), static_cast<float>(buttonHeight), area.z});
  sprite->SetSize(buttonWidth, buttonHeight);

  if (shiftPositionVector == ShiftPositionVector::Center) return;
  // The shift is added to the current position, so running this method twice would move the button
  // twice. With x = 100 and a distance of 30, Right gives 130 and Left gives 70.
  glm::vec3 position = self.transform().localPosition();
  float shift = static_cast<float>(shiftDistance);
  position.x += shiftPositionVector == ShiftPositionVector::Right ? shift : -shift;
  self.transform().SetLocalPosition(position);
}

// --- UIController ---------------------------------------------------------------------------

UIScreenHeight UIController::AspectClassOf(float ratio) {
  // The ratio is height over width: 1136 / 640 = 1.775 falls in the second band and 1280 / 800 =
  // 1.6 in the first, while 960 / 640 = 1.5 is Default. Ratios between the bands, such as 1.685,
  // are Default too.
  if (ratio > 1.52f && ratio < 1.6800001f) return UIScreenHeight::iPhone5;
  if (ratio > 1.6888889f && ratio < 1.8666667f) return UIScreenHeight::iPhone5;
  return UIScreenHeight::Default;
}

UIScreenHeight UIController::AspectClassOf(int screenWidth, int screenHeight,
                                           UIScreenHeight previous) {
  if (screenWidth <= 0 || screenHeight <= 0) return previous;
  return AspectClassOf(static_cast<float>(screenHeight) / static_cast<float>(screenWidth));
}

UIScreenHeight UIController::AspectRatio() {
  glm::ivec2 screen = ScreenSize();
  // The stored class is both the fallback passed in and the result kept, so a window without size
  // returns the earlier answer unchanged.
  _lastAspect = AspectClassOf(screen.x, screen.y, _lastAspect);
  return _lastAspect;
}

void UIController::Awake() {
  auto* root = node().GetComponent<toolkit::Root>();
  if (!root) {
    engine::log::Error("UIController on {} needs a Root on its object", node().name());
    return;
  }
  // Checked before AspectRatio is asked: with no class found yet it would answer Default, and the
  // root's authored height would be replaced by 1024.
  glm::ivec2 screen = ScreenSize();
  if (screen.x <= 0 || screen.y <= 0) return;  // a minimised window: the root keeps its height
  // The enumerator values are the design heights themselves, so the cast yields 1024 or 1136.
  root->designHeight = static_cast<int>(AspectRatio());
  root->UpdateScale();
}

// --- UIProportionController -----------------------------------------------------------------

bool UIProportionController::FitFor(ResolutionType type, float baseWidth, float baseHeight,
                                    int screenWidth, int screenHeight, Fit& out) {
  // Both refusals come before out is touched, so on false the caller's Fit keeps its old contents.
  if (screenWidth <= 0 || screenHeight <= 0) return false;
  if (!UsableBaseSize(baseWidth) || !UsableBaseSize(baseHeight)) return false;
  // Single precision, as the fitting rules are written: 960 x (1080 / 2400) gives 432.
  float heightPerWidth = static_cast<float>(screenHeight) / static_cast<float>(screenWidth);
  // Fractions are cut off, not rounded, and a result below one becomes 1, so a design height is
  // never zero.
  auto truncated = [](float value) { return std::max(1, static_cast<int>(value)); };
  int byWidth = truncated(baseWidth * heightPerWidth);
  out = {};
  if (type == ResolutionType::resolutionByWidthOnly) {
    out.designHeight = byWidth;
    return true;
  }
  // With a 960 x 640 base, a 1024 x 768 screen is narrower in proportion (1.333 against 1.5), so
  // designHeight becomes 960 x 0.75 = 720 while both limits stay 640. A 2400 x 1080 screen (2.222)
  // keeps 640 throughout.
  int base = truncated(baseHeight);
  out.designHeight = base;
  out.minHeight = base;
  out.maxHeight = base;
  out.setsLimits = true;
  float widthPerHeight = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
  if (widthPerHeight < baseWidth / baseHeight) out.designHeight = byWidth;
  return true;
}

void UIProportionController::Apply(engine::Node& root, ResolutionType type) {
  auto* scaling = root.GetComponent<toolkit::Root>();
  if (!scaling) {
    engine::log::Error("UIProportionController: {} has no Root", root.name());
    return;
  }
  // The root scales the interface so that its design height fills the screen height.
  scaling->scaling = toolkit::Root::Scaling::DesignHeight;
  // The scaling mode has already been set at this point, so it changes even when no fit is found;
  // the heights and the scale do not.
  Fit fit;
  glm::ivec2 screen = ScreenSize();
  if (!FitFor(type, baseWidth, baseHeight, screen.x, screen.y, fit))
    return;  // a screen without size (or a design size without one) keeps the root as it was
  scaling->designHeight = fit.designHeight;
  if (fit.setsLimits) {
    scaling->minHeight = fit.minHeight;
    scaling->maxHeight = fit.maxHeight;
  }
  scaling->UpdateScale();
}

void UIProportionController::SetResolutionByWidthHeight(engine::Node& root) {
  Apply(root, ResolutionType::resolutionByWidthHeight);
}

void UIProportionController::SetResolutionByWidthOnly(engine::Node& root) {
  Apply(root, ResolutionType::resolutionByWidthOnly);
}

void UIProportionController::Awake() {
  // A value other than resolutionByWidthOnly takes the width and height rule.
  if (currentUIResolution == ResolutionType::resolutionByWidthOnly) {
    SetResolutionByWidthOnly(node());
  } else {
    SetResolutionByWidthHeight(node());
  }
  // Refreshed after the root has been fitted, so that the panel is laid out at the new scale. An
  // unset startPanel is skipped.
  if (toolkit::Panel* panel = startPanel.get()) panel->Refresh();
}

// --- UILayerController, AnchorsUpdater, UIButtonPlatformChecker -----------------------------

void UILayerController::Start() {
  // The enumerator's number is used directly as the sorting order, so renumbering LayerPosition
  // changes what is drawn on top.
  int order = static_cast<int>(currentLayer);
  // The panel is looked for first; on a node with both a panel and a particle source, the source's
  // order is not touched.
  if (auto* panel = node().GetComponent<toolkit::Panel>()) {
    if (panel->sortingOrder == order) return;
    panel->sortingOrder = order;
    panel->Redraw();
    return;
  }
  if (auto* source = node().GetComponent<engine::ParticleSource>()) {
    source->sortingOrder = order;
    return;
  }
  engine::log::Warning("UILayerController on {} finds neither a panel nor a particle source",
                       node().name());
}

void AnchorsUpdater::Awake() {
  auto* panel = node().GetComponent<toolkit::Panel>();
  if (!panel) return;
  // The last Redraw has to follow UpdateAnchors, which can move widgets after the first one. A
  // node without a panel is passed over silently.
  panel->Redraw();
  panel->UpdateAnchors();
  panel->Redraw();
}

void UIButtonPlatformChecker::Awake() {
  // The decision rests on the authored type alone; no platform is queried here.
  if (currentButtonType == UIButtonType::btn_MoreGames ||
      currentButtonType == UIButtonType::btn_Facebook)
    node().SetActive(false);
}

}  // namespace keyhole
