// Selection effects: the visual feedback of a selected gameplay object.
//
// An OnSelectEffect sits on the object's node or beneath it; the object finds it at start-up and
// Init()s it, after which the effect follows the object's SelectionChanged. OutlineBackground
// shows a sprite on its own node while the object is selected.
#pragma once

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/object.h"

namespace keyhole::toolkit {
class Sprite;
}

namespace keyhole {

class GameplayObject;

class OnSelectEffect : public engine::Component {
 public:
  // Stores the target and follows its selection.
  virtual void Init(GameplayObject* gameplayObject);
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;

  GameplayObject* Target() const;
  void OnDestroy() override;

 protected:
  engine::Ref<GameplayObject> _targetGameplayObject;

 private:
  KEYHOLE_REFLECTED(OnSelectEffect);
  void Unsubscribe();
  engine::EventToken subscription_ = 0;
};

class OutlineBackground final : public OnSelectEffect {
 public:
  void Init(GameplayObject* gameplayObject) override;
  void Activate() override;
  void Deactivate() override;
  const char* TypeName() const override { return "OutlineBackground"; }

 private:
  KEYHOLE_REFLECTED(OutlineBackground);
  engine::Ref<toolkit::Sprite> _sprite;
};

}  // namespace keyhole
