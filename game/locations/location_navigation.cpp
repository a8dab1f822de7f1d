/*
 * Shows, hides and places a level's two navigation buttons and turns their taps into location
 * switches. Each button subscribes to the location manager in Awake and takes its first state from
 * the root location in Start. A tap only asks the manager to push or pop; the button's own look
 * changes when the manager's announcement comes back to the switch handler. What a button does is
 * read from the transition component on the current location's node, and a location without one
 * falls back to plain back-button behaviour. Both subscriptions last until OnDestroy.
 */
#include "game/locations/location_navigation.h"

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/audio/audio_manager.h"
#include "game/core/game_constants.h"
#include "game/core/game_manager.h"
#include "game/locations/location.h"
#include "game/locations/location_manager.h"
#include "toolkit/sprite.h"
#include "toolkit/widget.h"

namespace keyhole {

using ChangeLocationButtonType = UIChangeLocationButtonController::ChangeLocationButtonType;

KEYHOLE_COMPONENT(LocationTransitionController)
    .Field("useLeftButton", &LocationTransitionController::useLeftButton)
    .Field("leftButtonTransition", &LocationTransitionController::leftButtonTransition)
    .Field("useRightButton", &LocationTransitionController::useRightButton)
    .Field("rightButtonTransition", &LocationTransitionController::rightButtonTransition)
    .Validate([](const LocationTransitionController& c, std::vector<std::string>& problems) {
      // An empty target passes, since a tap without a target goes back; only a node that is set
      // but carries no GameLocation is reported.
      for (const auto* target : {&c.leftButtonTransition, &c.rightButtonTransition}) {
        const engine::Node* node = target->get();
        if (node && !node->GetComponent<GameLocation>()) {
          problems.push_back("the transition target " + node->name() + " has no GameLocation");
        }
      }
    });

KEYHOLE_ENUM(ChangeLocationButtonType)
    .Value("LeftButton", ChangeLocationButtonType::LeftButton)
    .Value("RightButton", ChangeLocationButtonType::RightButton);

KEYHOLE_COMPONENT(UIChangeLocationButtonController)
    .Field("buttonType", &UIChangeLocationButtonController::buttonType)
    .Validate([](const UIChangeLocationButtonController& button,
                 std::vector<std::string>& problems) {
      if (!button.node().GetComponentInChildren<toolkit::Sprite>(true)) {
        problems.push_back("a navigation button needs a sprite (its picture)");
      }
    });

// This subscription is not dropped when the button is hidden: the handler is what activates the
// node again after a later switch.
void UIChangeLocationButtonController::Awake() {
  LocationManager* locations = LocationManager::Instance();
  _locationManager = locations;
  if (locations) {
    switchToken_ = locations->OnSwitchLocationEvent.Subscribe(
        [this](Location* location) { HandleOnSwitchLocationEvent(location); });
  }
}

// Init does nothing here if OnEnable has already run it. The root goes straight to
// CheckLocationButtonState, so a root without a transition component hides both buttons.
void UIChangeLocationButtonController::Start() {
  Init();
  if (LocationManager* locations = _locationManager.get()) {
    CheckLocationButtonState(locations->RootLocation());
  }
}

void UIChangeLocationButtonController::OnEnable() {
  Init();
  // Needs Init first, because the ad state is read through the manager that Init stores.
  CheckAdDY();
}

void UIChangeLocationButtonController::OnDestroy() {
  if (LocationManager* locations = _locationManager.get()) {
    locations->OnSwitchLocationEvent.Unsubscribe(switchToken_);
  }
  if (GameManager* game = manager.get()) game->OnAdChanged.Unsubscribe(adToken_);
}

void UIChangeLocationButtonController::Init() {
  // Start and OnEnable both call in. A second subscription would overwrite adToken_, and OnDestroy
  // could then no longer remove the first one.
  if (wasInit) return;
  GameManager* game = GameManager::Instance();
  manager = game;
  if (game) adToken_ = game->OnAdChanged.Subscribe([this] { CheckAdDY(); });
  wasInit = true;
}

// Without a location the button stays as it is; without a transition component it is hidden,
// whichever side it is on.
void UIChangeLocationButtonController::CheckLocationButtonState(Location* location) {
  if (!location) return;
  auto* c = location->node().GetComponent<LocationTransitionController>();
  bool shown = false;
  if (c) {
    shown = buttonType == ChangeLocationButtonType::LeftButton ? c->IsLeftButtonUsed()
                                                               : c->IsRightButtonUsed();
  }
  node().SetActive(shown);
}

void UIChangeLocationButtonController::HandleOnSwitchLocationEvent(Location* location) {
  if (location && location->node().GetComponent<LocationTransitionController>()) {
    CheckLocationButtonState(location);
    return;
  }
  if (buttonType == ChangeLocationButtonType::RightButton) {
    node().SetActive(false);
    return;
  }
  // Only the left button gets this far: it serves as the back button, hidden at the root, where
  // there is no step to undo.
  LocationManager* locations = _locationManager.get();
  bool atRoot = locations && location == locations->RootLocation();
  if (atRoot) {
    node().SetActive(false);
  } else if (!node().activeSelf()) {
    node().SetActive(true);
  }
}

GameLocation* UIChangeLocationButtonController::TargetLocation(engine::Node* target) {
  if (!target) return nullptr;
  auto* location = target->GetComponent<GameLocation>();
  if (!location) engine::log::Warning("Transition target {} has no GameLocation", target->name());
  return location;
}

// The current location is looked up at the moment of the tap. An unused side, an empty target and
// a target without a GameLocation all fall through to the pop at the end.
void UIChangeLocationButtonController::OnClick() {
  engine::log::Info("OnClick");
  LocationManager* locations = _locationManager.get();
  if (!locations) return;
  Location* current = locations->CurrentLocation();
  auto* c = current ? current->node().GetComponent<LocationTransitionController>() : nullptr;
  if (c) {
    bool left = buttonType == ChangeLocationButtonType::LeftButton;
    bool used = left ? c->IsLeftButtonUsed() : c->IsRightButtonUsed();
    // The use flag outranks the target: with useLeftButton false and leftButtonTransition set,
    // target is null and the left button goes back.
    GameLocation* target =
        used ? TargetLocation(left ? c->GetLeftButtonTransition() : c->GetRightButtonTransition())
             : nullptr;
    if (target) {
      // Played only on this path, since PopLocation makes its own tap sound.
      if (GameManager* game = manager.get()) game->AudioManager().PlaySound(GameConstants::TapSFX);
      // Adds the target and keeps the current entry: a stack of root, A becomes root, A, B, so the
      // back key returns to A.
      locations->PushLocation(target, true, false);
      return;
    }
  }
  locations->PopLocation();
}

void UIChangeLocationButtonController::CheckAdDY() {
  auto* widget = node().GetComponent<toolkit::Widget>();
  auto* picture = node().GetComponentInChildren<toolkit::Sprite>(true);
  if (!widget || !picture) {
    engine::log::Warning("{}: a navigation button needs a widget and a sprite", node().name());
    return;
  }
  GameManager* game = manager.get();
  bool ads = game && game->bIsAdsEnabled();
  // With ads off a hidden button is skipped; OnEnable places it when it is shown again.
  if (!ads && !node().activeSelf()) return;
  widget->anchorBottom.offset = kAdOffset;
  // Both offsets include kAdOffset, so the gap doesn't eat into the height: a picture 64 high
  // gives 10 and 74, which are 64 apart.
  widget->anchorTop.offset = kAdOffset + picture->height();
}

}  // namespace keyhole
