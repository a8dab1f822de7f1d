/*
 * Ties an effect to the selection event of one gameplay object and switches a sprite with it. Init
 * may be called again, since it drops the former subscription first. OnDestroy drops the last one,
 * because the handler holds a bare this pointer.
 */
#include "game/scene/select_effect.h"

#include "engine/content/reflect.h"
#include "game/scene/gameplay_object.h"
#include "toolkit/sprite.h"

namespace keyhole {

KEYHOLE_COMPONENT(OnSelectEffect).Abstract();
KEYHOLE_COMPONENT(OutlineBackground).Base<OnSelectEffect>();

GameplayObject* OnSelectEffect::Target() const {
  return _targetGameplayObject.get();
}

void OnSelectEffect::Init(GameplayObject* gameplayObject) {
  // Must precede the new assignment: the token belongs to the event of the old target.
  Unsubscribe();
  _targetGameplayObject = gameplayObject;
  if (!gameplayObject) return;
  subscription_ = gameplayObject->SelectionChanged.Subscribe([this](GameplayObject*, bool on) {
    if (on) {
      Activate();
    } else {
      Deactivate();
    }
  });
}

void OnSelectEffect::Unsubscribe() {
  if (GameplayObject* target = _targetGameplayObject.get(); target && subscription_) {
    target->SelectionChanged.Unsubscribe(subscription_);
  }
  // Cleared even when the target is gone, so 0 means there is no subscription.
  subscription_ = 0;
}

void OnSelectEffect::OnDestroy() {
  Unsubscribe();
}

void OutlineBackground::Init(GameplayObject* gameplayObject) {
  _sprite = node().GetComponent<toolkit::Sprite>();
  OnSelectEffect::Init(gameplayObject);
}

void OutlineBackground::Activate() {
  if (toolkit::Sprite* sprite = _sprite.get()) sprite->SetEnabled(true);
}

void OutlineBackground::Deactivate() {
  if (toolkit::Sprite* sprite = _sprite.get()) sprite->SetEnabled(false);
}

}  // namespace keyhole
