// Button: a tappable node whose click runs the operations bound to it in content (target node
// plus operation name, see toolkit/operations.h), and whose sprite shows its state.
//
// The button's node needs a collider to be hit (AddWidgetCollider fits one). The sprite it
// swaps is the Sprite on pressTarget (its own node when unset): restingSprite while idle,
// downSprite while held (when set), offSprite while disabled (when set).
#pragma once

#include <string>
#include <vector>

#include "engine/event.h"
#include "toolkit/operations.h"
#include "toolkit/touch_events.h"

namespace keyhole::toolkit {

class Sprite;

class Button final : public engine::Component, public TouchHandler {
 public:
  std::vector<Callback> onClick;
  engine::Ref<engine::Node> pressTarget;
  std::string restingSprite;
  std::string downSprite;
  std::string offSprite;
  // Raised on every click after the bound operations ran (for code that listens).
  engine::Event<Button*> clicked;

  // The button of the running engine being clicked while its operations run; nullptr otherwise.
  static Button* current();

  // Enabled, and its collider (if any) enabled too.
  bool isEnabled() const;
  void SetEnabledState(bool enabled);
  // Sets the idle sprite and shows it when the button is idle.
  void SetRestingSprite(const std::string& name);
  // Binds one more operation to the click.
  void AddOnClick(engine::Node* target, const std::string& operation);

  void Start() override;
  void OnEnable() override { ShowState(); }
  void OnDisable() override { ShowState(); }
  void OnPress(bool pressed) override;
  void OnClick() override;
  KEYHOLE_REFLECTED(Button);
  const char* TypeName() const override { return "Button"; }

 private:
  Sprite* TargetSprite() const;
  void ShowState();
  bool pressed_ = false;
};

}  // namespace keyhole::toolkit
