#include "toolkit/button.h"

#include "engine/content/reflect.h"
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

KEYHOLE_COMPONENT(UIButton)
    .Field("onClick", &UIButton::onClick)
    .Field("tweenTarget", &UIButton::tweenTarget)
    .Field("normalSprite", &UIButton::normalSprite)
    .Sprite()
    .Field("pressedSprite", &UIButton::pressedSprite)
    .Sprite()
    .Field("disabledSprite", &UIButton::disabledSprite)
    .Sprite()
    .Validate([](const UIButton& button, std::vector<std::string>& problems) {
      for (const EventDelegate& d : button.onClick) {
        if (d.methodName.empty()) {
          problems.push_back("onClick: an entry names no operation");
        } else if (!HasOperation(d.methodName)) {
          std::string near = engine::content::NearestName(d.methodName, OperationNames());
          problems.push_back("onClick: '" + d.methodName + "' is not a bindable operation" +
                             (near.empty() ? "" : " (did you mean '" + near + "'?)"));
        } else if (engine::Node* target = d.target.get();
                   target && !FindOperationTarget(*target, d.methodName)) {
          problems.push_back("onClick: no component of node '" + target->name() + "' has '" +
                             d.methodName + "'");
        }
      }
    });

}  // namespace keyhole::toolkit
