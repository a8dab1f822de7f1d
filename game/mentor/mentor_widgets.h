// The small widgets of the mentor panel: the continue button, the continue hint, the lock
// screen, the close button, the full-inventory panel and the picture markers.
#pragma once

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/physics.h"
#include "toolkit/touch_events.h"

namespace keyhole::toolkit {
class Label;
}

namespace keyhole {

// A tap target that moves the mentor's text on; its collider's enabled flag is its state.
class MentorContinueButton final : public engine::Component, public toolkit::TouchHandler {
 public:
  engine::Event<MentorContinueButton*> OnMentorContinueButtonClickEvent;

  void Activate();
  void Deactivate();
  bool IsEnabled();
  // Gives `newButton` this button's state.
  void SetSameValue(MentorContinueButton& newButton);
  void OnClick() override { OnMentorContinueButtonClickEvent.Raise(this); }

  void Awake() override { Collider(); }
  const char* TypeName() const override { return "MentorContinueButton"; }

 private:
  KEYHOLE_REFLECTED(MentorContinueButton);
  engine::BoxCollider* Collider();
  engine::Ref<engine::BoxCollider> _collider;
};

// The continue hint; its label's enabled flag is its state.
class MentorContinueLabel final : public engine::Component {
 public:
  toolkit::Label* label();
  void Activate();
  void Deactivate();
  bool IsEnabled();
  void SetSameValue(MentorContinueLabel& newLabel);
  const char* TypeName() const override { return "MentorContinueLabel"; }

 private:
  KEYHOLE_REFLECTED(MentorContinueLabel);
  engine::Ref<toolkit::Label> _label;
};

// The full-screen touch blocker behind the mentor; its node's own active flag is its state.
class MentorLockScreen final : public engine::Component, public toolkit::TouchHandler {
 public:
  engine::Event<MentorLockScreen*> OnMentorLockScreenClickEvent;

  bool IsActive() const;
  void Activate();
  void Deactivate();
  void OnClick() override { OnMentorLockScreenClickEvent.Raise(this); }
  const char* TypeName() const override { return "MentorLockScreen"; }

 private:
  KEYHOLE_REFLECTED(MentorLockScreen);
};

// The mentor's close button: hides the mentor and itself for the rest of the level.
class MentorHiderController final : public engine::Component, public toolkit::TouchHandler {
 public:
  void OnClick() override;
  const char* TypeName() const override { return "MentorHiderController"; }

 private:
  KEYHOLE_REFLECTED(MentorHiderController);
};

// The panel that says the inventory is full (the inventory shows it); a tap hides it.
class FullInventoryMentorController final : public engine::Component, public toolkit::TouchHandler {
 public:
  void OnClick() override;
  const char* TypeName() const override { return "FullInventoryMentorController"; }

 private:
  KEYHOLE_REFLECTED(FullInventoryMentorController);
};

enum class MentorType : int32_t { leftMentor = 0, rightMentor = 1 };

// Marks a mentor picture as the left or the right one. Nothing in the game reads it.
class MentorImageType final : public engine::Component {
 public:
  MentorType mentorImageType = MentorType::leftMentor;
  const char* TypeName() const override { return "MentorImageType"; }

 private:
  KEYHOLE_REFLECTED(MentorImageType);
};

// A mentor picture that can stand on an ad banner.
class MentorImageController final : public engine::Component {
 public:
  // Anchors the bottom and top edges of the node's sprite to the banner node and applies them.
  void AttachImageToAdBanner(engine::Node* adsBanner);
  const char* TypeName() const override { return "MentorImageController"; }

 private:
  KEYHOLE_REFLECTED(MentorImageController);
};

}  // namespace keyhole
