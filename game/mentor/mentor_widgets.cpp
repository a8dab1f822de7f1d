/*
 * Turns taps and calls from the mentor code into simple on/off state. The continue button and hint
 * keep no flag of their own: they find a component on their node on first use, and its enabled
 * flag is the state that SetSameValue copies to a replacement widget. The lock screen, close
 * button and full-inventory panel switch their whole node instead, and the picture controller ties
 * a sprite to a banner.
 */
#include "game/mentor/mentor_widgets.h"

#include "engine/content/reflect.h"
#include "engine/log.h"
#include "engine/node.h"
#include "game/mentor/mentor_controller.h"
#include "toolkit/label.h"
#include "toolkit/sprite.h"

namespace keyhole {

KEYHOLE_COMPONENT(MentorContinueButton);
KEYHOLE_COMPONENT(MentorContinueLabel);
KEYHOLE_COMPONENT(MentorLockScreen);
KEYHOLE_COMPONENT(MentorHiderController);
KEYHOLE_COMPONENT(FullInventoryMentorController);
KEYHOLE_ENUM(MentorType)
    .Value("leftMentor", MentorType::leftMentor)
    .Value("rightMentor", MentorType::rightMentor);
KEYHOLE_COMPONENT(MentorImageType).Field("mentorImageType", &MentorImageType::mentorImageType);
KEYHOLE_COMPONENT(MentorImageController);

// --- Continue button ------------------------------------------------------------------------

engine::BoxCollider* MentorContinueButton::Collider() {
  // The lookup runs again while the reference is empty, so a collider missing at Awake is still
  // found on a later call.
  if (!_collider.get()) _collider = node().GetComponent<engine::BoxCollider>();
  return _collider.get();
}

void MentorContinueButton::Activate() {
  if (engine::BoxCollider* collider = Collider()) collider->SetEnabled(true);
}

void MentorContinueButton::Deactivate() {
  if (engine::BoxCollider* collider = Collider()) collider->SetEnabled(false);
}

bool MentorContinueButton::IsEnabled() {
  engine::BoxCollider* collider = Collider();
  // A button without a collider reads as disabled, so SetSameValue then disables the button it is
  // given.
  return collider && collider->enabled();
}

void MentorContinueButton::SetSameValue(MentorContinueButton& newButton) {
  if (IsEnabled()) {
    newButton.Activate();
  } else {
    newButton.Deactivate();
  }
}

// --- Continue hint --------------------------------------------------------------------------

toolkit::Label* MentorContinueLabel::label() {
  if (!_label.get()) _label = node().GetComponent<toolkit::Label>();
  return _label.get();
}

void MentorContinueLabel::Activate() {
  if (toolkit::Label* l = label()) l->SetEnabled(true);
}

void MentorContinueLabel::Deactivate() {
  if (toolkit::Label* l = label()) l->SetEnabled(false);
}

bool MentorContinueLabel::IsEnabled() {
  toolkit::Label* l = label();
  return l && l->enabled();
}

void MentorContinueLabel::SetSameValue(MentorContinueLabel& newLabel) {
  if (IsEnabled()) {
    newLabel.Activate();
  } else {
    newLabel.Deactivate();
  }
}

// --- Lock screen ----------------------------------------------------------------------------

bool MentorLockScreen::IsActive() const {
  // This is the node's own flag, so it stays true under an inactive parent.
  return node().activeSelf();
}

void MentorLockScreen::Activate() {
  node().SetActive(true);
}

void MentorLockScreen::Deactivate() {
  node().SetActive(false);
}

// --- Close button and full-inventory panel --------------------------------------------------

void MentorHiderController::OnClick() {
  PlayMentorTapSound();
  MentorController::HideGameMentor();
  node().SetActive(false);
}

void FullInventoryMentorController::OnClick() {
  // Hides just this panel; unlike the close button, it leaves the mentor as it is.
  node().SetActive(false);
}

// --- Pictures -------------------------------------------------------------------------------

void MentorImageController::AttachImageToAdBanner(engine::Node* adsBanner) {
  auto* sprite = node().GetComponent<toolkit::Sprite>();
  // With either one missing, the sprite keeps its current anchors.
  if (!sprite || !adsBanner) {
    engine::log::Warning("{}: a mentor picture needs a sprite and a banner", node().name());
    return;
  }
  // Relative values 0 and 1 with no offset make the sprite span the banner's full height.
  sprite->anchorBottom.Set(adsBanner, 0.0f, 0);
  sprite->anchorTop.Set(adsBanner, 1.0f, 0);
  sprite->UpdateAnchors();
}

}  // namespace keyhole
