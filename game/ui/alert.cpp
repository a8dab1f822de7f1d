/*
 * Switches one alert box between a loading overlay, a connection error and closed, by turning its
 * widgets on or off and changing their localisation keys. SetAlertState does this: it records the
 * state, sets up the widgets, activates the node and takes the dimmer, or gives the dimmer back
 * and deactivates the node on closing. ShowLoadingOverlay builds a box from the template, attaches
 * the controller that places it under the camera, and then switches it to loading.
 */
#include "game/ui/alert.h"

#include "engine/camera.h"
#include "engine/content/loader.h"
#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/core/game_constants.h"
#include "toolkit/label.h"
#include "toolkit/sprite.h"

namespace keyhole {

KEYHOLE_ENUM(UIMiniMenuState)
    .Value("state_Loading", UIMiniMenuState::state_Loading)
    .Value("state_InternetError", UIMiniMenuState::state_InternetError)
    .Value("state_Close", UIMiniMenuState::state_Close);

KEYHOLE_COMPONENT(AlertUIController)
    .Field("resultCaption", &AlertUIController::resultCaption)
    .Field("text", &AlertUIController::text)
    .Field("titleBackground", &AlertUIController::titleBackground)
    .Field("menuState", &AlertUIController::menuState);

KEYHOLE_COMPONENT(LoadingScreenController);

namespace {

template <class W>
void Enable(const engine::Ref<W>& widget, bool enabled) {
  // An unset or dead reference is skipped, so a box that lacks one of the widgets still changes
  // state.
  if (W* w = widget.get()) w->SetEnabled(enabled);
}

// Shows a localisation key's text, following language changes while the alert is open.
void ShowKey(const engine::Ref<toolkit::Label>& label, const char* key) {
  if (toolkit::Label* l = label.get()) l->SetKey(key);
}

void Clear(const engine::Ref<toolkit::Label>& label) {
  if (toolkit::Label* l = label.get()) {
    l->SetKey("");
    l->text.clear();
  }
}

}  // namespace

void AlertUIController::SetAlertState(UIMiniMenuState newState) {
  menuState = newState;
  switch (newState) {
    case UIMiniMenuState::state_Loading:
      // The same box may have shown the connection error before, so the title and caption are
      // switched off explicitly.
      Enable(titleBackground, false);
      Enable(resultCaption, false);
      Enable(text, true);
      ShowKey(text, kLoadingKey);
      node().SetActive(true);
      _blackout.Take(&node());
      break;
    case UIMiniMenuState::state_InternetError:
      if (toolkit::Sprite* title = titleBackground.get()) title->SetSpriteName(kErrorSprite);
      Enable(titleBackground, true);
      Enable(resultCaption, true);
      ShowKey(resultCaption, kNoInternetKey);
      // The label stays enabled but is emptied; otherwise a loading text from an earlier state
      // would stand beside the error.
      Clear(text);
      node().SetActive(true);
      _blackout.Take(&node());
      break;
    case UIMiniMenuState::state_Close:
      _blackout.Give();
      node().SetActive(false);
      break;
  }
}

void AlertUIController::OnClick() {
  if (menuState == UIMiniMenuState::state_InternetError)
    SetAlertState(UIMiniMenuState::state_Close);
}

void AlertUIController::OnDestroy() {
  // A box destroyed while open never passes through state_Close, so its dimmer request is given
  // back here.
  _blackout.Give(false);
}

void LoadingScreenController::OnEnable() {
  engine::Camera* camera = engine::Camera::main();
  if (!camera) {
    engine::log::Warning("The loading overlay found no camera to stand in front of");
    return;
  }
  // Reparenting is skipped when the node already hangs under this camera; the position and scale
  // are written again on every enable.
  if (node().parent() != &camera->node()) node().SetParent(&camera->node(), false);
  node().transform().SetLocalPosition({0, 50, 0});
  node().transform().SetLocalScale({1, 1, 1});
}

AlertUIController* ShowLoadingOverlay() {
  engine::Node* instance = engine::content::Instantiate(GameConstants::AlertPrefab);
  auto* alert = instance ? instance->GetComponent<AlertUIController>() : nullptr;
  if (!alert) {
    engine::log::Error("The loading overlay could not be made from {}", GameConstants::AlertPrefab);
    // The instance may exist without an AlertUIController; it is destroyed so that no stray node
    // stays behind.
    if (instance) engine::Destroy(instance);
    return nullptr;
  }
  instance->AddComponent<LoadingScreenController>();
  alert->SetAlertState(UIMiniMenuState::state_Loading);
  return alert;
}

}  // namespace keyhole
