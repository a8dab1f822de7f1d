#include "toolkit/button.h"

#include "engine/physics.h"
#include "toolkit/sprite.h"

namespace keyhole::toolkit {

bool UIButton::isEnabled() const {
  if (!enabled()) return false;
  auto* box = node().GetComponent<engine::BoxCollider>();
  return !box || box->colliderEnabled();
}

void UIButton::SetEnabledState(bool on) {
  if (auto* box = node().GetComponent<engine::BoxCollider>()) box->SetEnabled(on);
  SetEnabled(on);
  ShowState();
}

void UIButton::SetNormalSprite(const std::string& name) {
  normalSprite = name;
  ShowState();
}

void UIButton::AddOnClick(engine::Node* target, const std::string& operation) {
  onClick.push_back({target, operation});
}

UISprite* UIButton::TargetSprite() const {
  engine::Node* target = tweenTarget.get();
  return (target ? target : &node())->GetComponent<UISprite>();
}

void UIButton::ShowState() {
  UISprite* sprite = TargetSprite();
  if (!sprite) return;
  const std::string* name = &normalSprite;
  if (!isEnabled() && !disabledSprite.empty())
    name = &disabledSprite;
  else if (pressed_ && !pressedSprite.empty())
    name = &pressedSprite;
  if (!name->empty()) sprite->spriteName = *name;
}

void UIButton::Start() {
  if (normalSprite.empty()) {
    if (UISprite* sprite = TargetSprite()) normalSprite = sprite->spriteName;
  }
  ShowState();
}

void UIButton::OnPress(bool pressed) {
  pressed_ = pressed && isEnabled();
  ShowState();
}

void UIButton::OnClick() {
  if (!isEnabled() || !node().activeInHierarchy()) return;
  UIButton* previous = current;
  current = this;
  EventDelegate::Execute(onClick);
  clicked.Raise(this);
  current = previous;
}

}  // namespace keyhole::toolkit
