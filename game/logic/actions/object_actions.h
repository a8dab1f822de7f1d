// The actions that change scene objects: activity and visibility, removal, position and rotation,
// the colour trace, and the exchange of two objects' places.
//
// Most act on a single target or a group (game/logic/actions/target.h); every one writes its trace
// line
// ("ACTION! Show: [Gameplay] Key") before its effect and returns true, except ExchangePosition,
// which returns false when one of its two objects is missing.
#pragma once

#include <string>
#include <string_view>

#include "engine/color.h"
#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/logic/actions/target.h"
#include "game/logic/gameplay_action.h"
#include "game/scene/vector2i.h"

namespace keyhole {

// Family bases: the target field and the group fields. Registered as abstract types so the
// concrete actions inherit their fields.
class InteractiveObjectGroupAction : public GameplayAction {
 public:
  engine::Ref<InteractiveObject> ActionObject;
  bool IsGroupAction = false;
  std::string GroupName;
  engine::Ref<GroupManager> LevelGroupManager;

 protected:
  template <class Effect>
  bool ForEach(std::string_view tracePrefix, Effect&& effect) {
    return ForEachTarget(ActionObject.get(), {IsGroupAction, GroupName, LevelGroupManager.get()},
                         tracePrefix, effect);
  }

 private:
  KEYHOLE_REFLECTED(InteractiveObjectGroupAction);
};

class GameplayObjectGroupAction : public GameplayAction {
 public:
  engine::Ref<GameplayObject> ActionObject;
  bool IsGroupAction = false;
  std::string GroupName;
  engine::Ref<GroupManager> LevelGroupManager;

 protected:
  template <class Effect>
  bool ForEach(std::string_view tracePrefix, Effect&& effect) {
    return ForEachTarget(ActionObject.get(), {IsGroupAction, GroupName, LevelGroupManager.get()},
                         tracePrefix, effect);
  }

 private:
  KEYHOLE_REFLECTED(GameplayObjectGroupAction);
};

class GameplayObjectTargetAction : public GameplayAction {
 public:
  engine::Ref<GameplayObject> ActionObject;

 protected:
  template <class Effect>
  bool ForTarget(std::string_view tracePrefix, Effect&& effect) {
    static const std::string kNoGroup;
    return ForEachTarget(ActionObject.get(), {false, kNoGroup, nullptr}, tracePrefix, effect);
  }

 private:
  KEYHOLE_REFLECTED(GameplayObjectTargetAction);
};

class ActivateInteractiveObjectAction final : public InteractiveObjectGroupAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ActivateInteractiveObjectAction);
};

class DeactivateInteractiveObjectAction final : public InteractiveObjectGroupAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(DeactivateInteractiveObjectAction);
};

class RemoveAction final : public InteractiveObjectGroupAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(RemoveAction);
};

class ShowAction final : public GameplayObjectGroupAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ShowAction);
};

class HideAction final : public GameplayObjectGroupAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(HideAction);
};

class ShowAndActivateAction final : public GameplayObjectGroupAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ShowAndActivateAction);
};

class HideAndDeactivateAction final : public GameplayObjectGroupAction {
 public:
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(HideAndDeactivateAction);
};

class ChangeGameplayObjectPositionByAction final : public GameplayObjectTargetAction {
 public:
  Vector2i Position;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ChangeGameplayObjectPositionByAction);
};

class ChangeGameplayObjectPositionToAction final : public GameplayObjectTargetAction {
 public:
  Vector2i Position;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ChangeGameplayObjectPositionToAction);
};

// Whole degrees in -179..180 of any 64-bit angle (the sum of two authored ints cannot wrap).
int ReduceDegrees(int64_t degrees);

class ChangeGameplayObjectRotationByAction final : public GameplayObjectGroupAction {
 public:
  int RotationDegrees = 0;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ChangeGameplayObjectRotationByAction);
};

class ChangeGameplayObjectRotationToAction final : public GameplayObjectGroupAction {
 public:
  int RotationDegrees = 0;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ChangeGameplayObjectRotationToAction);
};

// Carries a colour that nothing applies: the action only writes its trace line.
class ChangeGameplayObjectColorAction final : public GameplayObjectTargetAction {
 public:
  engine::Color Colour;
  bool Invoke() override;

 private:
  KEYHOLE_REFLECTED(ChangeGameplayObjectColorAction);
};

// Swaps the places of two objects: ActionObject1 when set, else data element 0; ActionObject2
// when set, else data element 1. False, doing nothing, when either is missing.
class ExchangePosition final : public GameplayAction {
 public:
  engine::Ref<GameplayObject> ActionObject1;
  engine::Ref<GameplayObject> ActionObject2;
  // Takes (the tapped object or none, the selected gameplay object).
  ActionInput Input() const override { return ActionInput::ObjectPair; }
  bool Invoke(const ActionData& data) override;
  using GameplayAction::Invoke;

 private:
  KEYHOLE_REFLECTED(ExchangePosition);
};

}  // namespace keyhole
