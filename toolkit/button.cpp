/*
 * Turns presses and clicks of a node into sprite changes and bound operations. State changes made
 * here end in ShowState, which picks one sprite name from the enabled and held state, so nothing
 * else in the class sets the sprite. A click runs the bound operations first and then raises the
 * event, with the button recorded in per-engine state that current() reads.
 */
#include "toolkit/button.h"

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "toolkit/sprite.h"

namespace keyhole::toolkit {
namespace {

// Per engine: the button whose click is running.
struct ClickingButton {
  Button* button = nullptr;
};

}  // namespace

Button* Button::current() {
  return engine::engine().State<ClickingButton>().button;
}

bool Button::isEnabled() const {
  if (!enabled()) return false;
  auto* box = node().GetComponent<engine::BoxCollider>();
  return !box || box->colliderEnabled();
}

void Button::SetEnabledState(bool on) {
  // The collider goes first, as isEnabled reads it whenever ShowState runs.
  if (auto* box = node().GetComponent<engine::BoxCollider>()) box->SetEnabled(on);
  SetEnabled(on);
  ShowState();
}

void Button::SetRestingSprite(const std::string& name) {
  restingSprite = name;
  ShowState();
}

void Button::AddOnClick(engine::Node* target, const std::string& operation) {
  onClick.push_back({target, operation});
}

Sprite* Button::TargetSprite() const {
  engine::Node* target = pressTarget.get();
  return (target ? target : &node())->GetComponent<Sprite>();
}

void Button::ShowState() {
  Sprite* sprite = TargetSprite();
  if (!sprite) return;
  const std::string* name = &restingSprite;
  // Disabled outranks held, and a state without a sprite of its own falls through to the next.
  if (!isEnabled() && !offSprite.empty())
    name = &offSprite;
  else if (pressed_ && !downSprite.empty())
    name = &downSprite;
  if (!name->empty()) sprite->SetSpriteName(*name);
}

void Button::Start() {
  // Without a resting name, ShowState would skip the change back and leave downSprite showing
  // after a release.
  if (restingSprite.empty()) {
    if (Sprite* sprite = TargetSprite()) restingSprite = sprite->spriteName();
  }
  ShowState();
}

void Button::OnPress(bool pressed) {
  pressed_ = pressed && isEnabled();
  ShowState();
}

void Button::OnClick() {
  if (!isEnabled() || !node().activeInHierarchy()) return;
  // Saving the previous button allows nesting: if an operation of A clicks B, current() is B
  // during that click and A again after it.
  Button*& clicking = engine::engine().State<ClickingButton>().button;
  Button* previous = clicking;
  clicking = this;
  Callback::Execute(onClick);
  clicked.Raise(this);
  clicking = previous;
}

KEYHOLE_COMPONENT(Button)
    .Field("onClick", &Button::onClick)
    .Field("pressTarget", &Button::pressTarget)
    .Field("restingSprite", &Button::restingSprite)
    .Sprite()
    .Field("downSprite", &Button::downSprite)
    .Sprite()
    .Field("offSprite", &Button::offSprite)
    .Sprite()
    .Validate([](const Button& button, std::vector<std::string>& problems) {
      // Each entry gets at most one problem; an entry without a target skips the component check.
      for (const Callback& d : button.onClick) {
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
