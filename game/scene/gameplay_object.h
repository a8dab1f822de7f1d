// GameplayObject: the interactive object of rooms, close-ups and minigames (a door, a drawer, a
// puzzle tile, a dial).
//
// On top of InteractiveObject it adds:
//   - the tap handler: item combinations, held-object combinations, or plain taps (SimpleClick
//     and AnyClick, then FirstClick or NotFirstClick), then the selection toggle;
//   - selection, shown by an OnSelectEffect on the node or beneath it;
//   - Position (the local position rounded to whole units) and Rotation (whole degrees in
//     -179..180), with change events for win rules; at start-up a fractional position is
//     snapped to whole units when truncating and rounding disagree (10.7 -> 10, 10.3 stays);
//   - activity tied to the node's collider and to the drag, rotate and look-at mechanics;
//   - animation reports through the same change events;
//   - the start-of-level snapshot used by Reset.
#pragma once

#include <optional>

#include "engine/animation.h"
#include "engine/content/reflected.h"
#include "engine/event.h"
#include "engine/physics.h"
#include "engine/routine.h"
#include "engine/transform.h"
#include "game/scene/interactive_object.h"
#include "game/scene/level_links.h"
#include "game/scene/resettable.h"
#include "game/scene/vector2i.h"

namespace keyhole {

class GameplayObject;
class OnSelectEffect;

using OnGameplayObjectClick = engine::Event<GameplayObject*>;

// The start-of-level state of a gameplay object.
class GameplayObjectSavedState {
 public:
  GameplayObjectSavedState() = default;
  // Takes the snapshot.
  explicit GameplayObjectSavedState(GameplayObject& gameplayObject);
  // Applies a snapshot through the object's setters (events fire for changed values). The
  // operations, the first-tap flag and the selection are left alone.
  static void Load(const GameplayObjectSavedState& data, GameplayObject& gameplayObject);

  Vector2i position() const { return _position; }
  int rotation() const { return _rotation; }
  bool isActive() const { return _isActive; }
  bool isVisible() const { return _isVisible; }
  keyhole::nTransformState nTransformState() const { return _nTransformState; }
  engine::Component* CurrentNode() const { return _currentNode.get(); }
  engine::Component* Node1() const { return _node1.get(); }
  engine::Component* Node2() const { return _node2.get(); }
  float RelativePosition() const { return _relativePosition; }

 private:
  Vector2i _position;
  int _rotation = 0;
  bool _isActive = false;
  bool _isVisible = false;
  keyhole::nTransformState _nTransformState = nTransformState::None;
  engine::Ref<engine::Component> _currentNode;
  engine::Ref<engine::Component> _node1;
  engine::Ref<engine::Component> _node2;
  float _relativePosition = 0.0f;
};

class GameplayObject : public InteractiveObject, public IResettable {
 public:
  OnGameplayObjectClick OnGameplayObjectClickEvent;
  engine::Event<GameplayObject*, const PositionChangedArgs&> PositionChanged;
  engine::Event<GameplayObject*, const RotationChangedArgs&> RotationChanged;
  engine::Event<GameplayObject*, bool> SelectionChanged;

  // Authored flags (stored with the scene).
  bool AnimationNotifyEveryFrame = false;
  bool AnimationNotifyOnBeginFrame = false;
  bool AnimationNotifyOnEndFrame = false;

  GOIDKind IdentityKind() const override { return GOIDKind::Gameplay; }

  // The tap handler.
  void OnClick() override;

  bool IsSelected() const { return _isSelected; }
  // Only for a selectable object and a value that differs; raises SelectionChanged.
  void SetIsSelected(bool isSelected);
  bool IsSelectable() const { return _isSelectable; }
  // The nearest location among the node and its ancestors, found at start-up.
  ObjectLocation* MyLocation() const;

  // The collider: cached, else the node's, else one added and fitted to the widget.
  engine::BoxCollider* ColliderComponent() override;
  // False without a collider, else the collider's enabled flag.
  bool IsActive() const override;
  void SetIsActive(bool isActive) override;

  Vector2i Position() const;
  void SetPosition(Vector2i position);
  glm::vec3 GlobalPosition() const;
  void SetGlobalPosition(glm::vec3 worldPosition);
  // The local z angle truncated to whole degrees, in -179..180; refreshes the cache.
  int Rotation();
  // Does nothing when the value equals the cached rotation.
  void SetRotation(int rotation);
  // Swaps the world positions of the two objects (the other's event comes first).
  void ExchangePosition(GameplayObject& other);

  bool HasAnimationComponent();
  void SetHasAnimationComponent(bool hasAnimation);
  bool AnimationIsPlaying() const { return _animationIsPlaying; }
  // Called by events inside animation clips; writes the event to the trace log.
  void AnimationEnded(std::string_view animEvent);

  bool HasDragComponent() const { return FindMechanic(MechanicKind::Drag) != nullptr; }
  bool HasNodeDragComponent() const { return FindMechanic(MechanicKind::NodeDrag) != nullptr; }
  bool HasRotateComponent() const { return FindMechanic(MechanicKind::Rotate) != nullptr; }
  bool HasLookAtComponent() const { return FindMechanic(MechanicKind::LookAt) != nullptr; }
  // The node-path mover on the node, if any.
  NodePathMover* PathMover() const;

  bool CorrectGameplayObjectPositionAndRotation() const {
    return _correctGameplayObjectPositionAndRotation;
  }
  // The start-up snapping of position and rotation to whole units.
  void CorrectGameplayObjectPositionAndRotationProperties();

  // Hands data-taking actions their data (action_data.h): an ObjectPair action gets (this, the
  // held object), a NodeToStore action this node after the inventory's NeedSorting is cleared.
  bool InvokeGameplayAction(GameplayAction& action) override;
  using InteractiveObject::InvokeGameplayAction;

  // Back to the start-of-level snapshot.
  void Reset() override;
  const std::optional<GameplayObjectSavedState>& SavedState() const { return _savedState; }
  bool IsClicked() const { return _isClicked; }
  Vector2i StartPosition() const { return _oldPosition; }
  int StartRotation() const { return _oldRotation; }

  void Awake() override;
  void OnEnable() override;
  const char* TypeName() const override { return "GameplayObject"; }

 protected:
  void OnSelectedChanged(bool isSelected) { SelectionChanged.Raise(this, isSelected); }
  void OnPositionChanged(Vector2i newPosition, Vector2i oldPosition);
  void OnRotationChanged(int newRotation, int oldRotation);
  void AfterHeldObjectRun(GameplayObject* heldObject, bool handled) override;

 private:
  KEYHOLE_REFLECTED(GameplayObject);
  engine::Component* FindMechanic(MechanicKind kind) const;
  engine::ClipPlayer* FindAnimation() const;
  // The per-frame animation check runs as a routine of the objects that have an animation
  // player, so objects without one cost nothing per frame.
  void WatchAnimation(bool watch);
  static engine::Routine AnimationWatch(GameplayObject* self);
  void ReportAnimation();

  std::optional<GameplayObjectSavedState> _savedState;
  engine::Ref<engine::Component> _myLocation;
  bool _isSelected = false;
  bool _isSelectable = false;
  Vector2i _oldPosition;
  int _oldRotation = 0;
  bool _animationIsPlaying = false;
  bool _hasAnimationComponent = false;
  engine::Ref<engine::Component> _effect;
  // The node's clip player, looked up again only once it is gone.
  engine::Ref<engine::ClipPlayer> _animation;
  engine::RoutineId animationWatch_ = 0;
  bool _correctGameplayObjectPositionAndRotation = true;
  bool _isClicked = false;
  int _rotation = 0;
};

}  // namespace keyhole
