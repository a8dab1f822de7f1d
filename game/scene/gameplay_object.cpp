/*
 * Runs an interactive object through a level: start-up alignment, taps, selection, movement,
 * activity, animation reports and reset. Awake aligns the transform first and then takes the
 * snapshot, which Reset later writes back through the object's own setters. The position, rotation
 * and activity setters do nothing when the value is unchanged, the rotation being compared with a
 * cached copy. OnClick offers a tap to the selected inventory item and the location's held object,
 * falls back to the plain tap events, and then considers the selection. While an animation player
 * is present, a per-frame routine reports it through the same position and rotation events.
 */
#include "game/scene/gameplay_object.h"

#include <cmath>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/scene/action_data.h"
#include "game/scene/select_effect.h"
#include "toolkit/collider_fit.h"
#include "toolkit/widget.h"

namespace keyhole {

KEYHOLE_COMPONENT(GameplayObject)
    .Base<InteractiveObject>()
    .Field("_isSelectable", &GameplayObject::_isSelectable)
    .Field("AnimationNotifyEveryFrame", &GameplayObject::AnimationNotifyEveryFrame)
    .Field("AnimationNotifyOnBeginFrame", &GameplayObject::AnimationNotifyOnBeginFrame)
    .Field("AnimationNotifyOnEndFrame", &GameplayObject::AnimationNotifyOnEndFrame)
    .Field("_correctGameplayObjectPositionAndRotation",
           &GameplayObject::_correctGameplayObjectPositionAndRotation)
    .State("_isSelected", &GameplayObject::_isSelected)
    .State("_isClicked", &GameplayObject::_isClicked)
    .StateMatters([](const GameplayObject& object) { return object.TellsFirstTapApart(); })
    .State("_rotation", &GameplayObject::_rotation)
    .State("_animationIsPlaying", &GameplayObject::_animationIsPlaying);

namespace {

// Cuts toward zero, so 10.7 gives 10 and -10.7 gives -10. The value must fit an int, as the cast
// is undefined otherwise.
int TruncateToInt(float value) {
  return static_cast<int>(std::trunc(value));
}

// Whole degrees in -179..180 from an angle kept in [0, 360).
int WholeDegrees(float zAngle) {
  // The fraction goes before the wrap: 180.9 becomes 180 and stays, while 181.2 becomes 181 and
  // then -179.
  int degrees = TruncateToInt(zAngle);
  return degrees > 180 ? degrees - 360 : degrees;
}

}  // namespace

// --- Snapshot -------------------------------------------------------------------------------

GameplayObjectSavedState::GameplayObjectSavedState(GameplayObject& gameplayObject)
    : _position(gameplayObject.Position()),
      _rotation(gameplayObject.Rotation()),
      _isActive(gameplayObject.IsActive()),
      _isVisible(gameplayObject.IsVisible()) {
  // Without a mover the node fields keep their defaults, and Load returns before using them.
  if (NodePathMover* mover = gameplayObject.PathMover()) {
    _nTransformState = mover->GetState();
    _currentNode = mover->CurrentNode();
    _node1 = mover->Node1();
    _node2 = mover->Node2();
    _relativePosition = mover->GetRelativePosition();
  }
}

void GameplayObjectSavedState::Load(const GameplayObjectSavedState& data,
                                    GameplayObject& gameplayObject) {
  gameplayObject.SetPosition(data._position);
  gameplayObject.SetRotation(data._rotation);
  gameplayObject.SetIsActive(data._isActive);
  gameplayObject.SetIsVisible(data._isVisible);
  NodePathMover* mover = gameplayObject.PathMover();
  if (!mover) return;
  // The nodes held at this moment are freed while the mover can still name them; SetNodes replaces
  // them next.
  for (engine::Component* held : {mover->CurrentNode(), mover->Node1(), mover->Node2()}) {
    if (held) mover->FreeNode(*held);
  }
  mover->SetNodes(data._currentNode.get(), data._node1.get(), data._node2.get());
  // Going through None first means the saved state is entered anew even if the mover is already in
  // it.
  mover->SetState(nTransformState::None);
  mover->SetState(data._nTransformState);
  mover->SetRelativePosition(data._relativePosition);
}

// --- Start-up -------------------------------------------------------------------------------

void GameplayObject::Awake() {
  _colliderComponent = node().GetComponent<engine::BoxCollider>();
  // Comes before the start values and the snapshot below, so that both record the aligned
  // transform.
  CorrectGameplayObjectPositionAndRotationProperties();
  _oldPosition = Position();
  _oldRotation = Rotation();

  // The break leaves only the inner loop; the test of _myLocation ends the outer one. The walk
  // begins at the object's own node, so the nearest location wins.
  for (engine::Node* n = &node(); n && !_myLocation; n = n->parent()) {
    for (const auto& component : n->components()) {
      if (engine::CachedCast<ObjectLocation>(component.get())) {
        _myLocation = component.get();
        break;
      }
    }
  }

  _savedState.emplace(*this);
  _hasAnimationComponent = HasAnimationComponent();
  WatchAnimation(_hasAnimationComponent);

  auto* effect = node().GetComponentInChildren<OnSelectEffect>(true);
  _effect = effect;
  // An effect makes the object selectable whatever the scene says. The reverse does not hold: a
  // selectable object without an effect gets a warning and still works.
  if (effect) _isSelectable = true;
  if (_isSelectable) {
    if (effect) {
      effect->Init(this);
    } else {
      engine::log::Warning("{}: a selectable gameplay object has no selection effect",
                           node().name());
    }
    // The event is raised directly, because SetIsSelected(false) would return early on a flag that
    // is already false. It follows Init so that the effect is set up by then.
    _isSelected = false;
    OnSelectedChanged(false);
  }
}

void GameplayObject::CorrectGameplayObjectPositionAndRotationProperties() {
  engine::Transform& t = transform();
  glm::vec3 authoredPosition = t.localPosition();
  glm::vec3 authoredAngles = t.localEulerAngles();

  SetPosition({TruncateToInt(authoredPosition.x), TruncateToInt(authoredPosition.y)});
  // SetRotation compares with the cached angle. With 0 cached, an authored 45.6 is set to 45,
  // while 0.6 truncates to 0, counts as no change and keeps its fraction.
  SetRotation(TruncateToInt(authoredAngles.z));

  // With the flag off the authored values go back unrounded. The setters have run by then, so any
  // change events have already been raised.
  if (!_correctGameplayObjectPositionAndRotation) {
    t.SetLocalPosition(authoredPosition);
    t.SetLocalEulerAngles(authoredAngles);
  }
}

void GameplayObject::OnEnable() {
  if (engine::ClipPlayer* animation = FindAnimation()) animation->SetStatesEnabled(true);
}

// --- Tap and selection ----------------------------------------------------------------------

ObjectLocation* GameplayObject::MyLocation() const {
  return engine::CachedCast<ObjectLocation>(_myLocation.get());
}

void GameplayObject::OnClick() {
  OnGameplayObjectClickEvent.Raise(this);

  bool handled = false;
  InventoryLink* inventory = InventoryLink::Current();
  InteractiveObject* item = inventory ? inventory->SelectedObject() : nullptr;
  if (item) handled = ProcessOperations(*item);

  ObjectLocation* location = MyLocation();
  // Read only after the item's operations, which may have changed what the location holds.
  GameplayObject* held = location ? location->SelectedObject() : nullptr;
  if (held) handled = ProcessOperations(*held);

  // A tap with an item or a held object does not use up the first tap. The first plain tap raises
  // SimpleClick and FirstClick, later ones SimpleClick and NotFirstClick.
  if (!item && !held) {
    ProcessOperations(GameplayEvent::SimpleClick);
    if (!_isClicked) {
      // Set before the operations run, so anything they trigger already sees the first tap as
      // spent.
      _isClicked = true;
      ProcessOperations(GameplayEvent::FirstClick);
    } else {
      ProcessOperations(GameplayEvent::NotFirstClick);
    }
  }

  // The operations above may have removed this object, hence the IsGone test before its selection
  // is touched.
  if (!IsGone() && !handled && held != this && _isSelectable) {
    _isSelected = !_isSelected;
    OnSelectedChanged(_isSelected);
  }
}

void GameplayObject::SetIsSelected(bool isSelected) {
  if (!_isSelectable || _isSelected == isSelected) return;
  _isSelected = isSelected;
  OnSelectedChanged(isSelected);
}

// Passes the selection on when a pair did nothing: with A held and B tapped, A is deselected first
// and B is then selected. If the held object is this one, it only loses its selection.
void GameplayObject::AfterHeldObjectRun(GameplayObject* heldObject, bool handled) {
  if (heldObject) heldObject->SetIsSelected(false);
  if (!handled && !IsGone() && heldObject != this) SetIsSelected(true);
}

// --- Activity -------------------------------------------------------------------------------

engine::BoxCollider* GameplayObject::ColliderComponent() {
  if (engine::BoxCollider* cached = _colliderComponent.get()) return cached;
  engine::BoxCollider* collider = node().GetComponent<engine::BoxCollider>();
  if (!collider) collider = toolkit::AddWidgetCollider(node());
  _colliderComponent = collider;
  return collider;
}

// Only looks and does not add a collider as ColliderComponent does, since an added one is enabled
// and would turn the answer into true.
bool GameplayObject::IsActive() const {
  const engine::BoxCollider* collider = _colliderComponent.get();
  if (!collider) collider = node().GetComponent<engine::BoxCollider>();
  return collider && collider->enabled();
}

void GameplayObject::SetIsActive(bool isActive) {
  // The event follows what IsActive reports: a collider added on activation is enabled from the
  // start, which is still a change from "no collider".
  bool wasActive = IsActive();
  engine::BoxCollider* collider = _colliderComponent.get();
  if (!collider) {
    // Only activation may create a collider. Without one the object already counts as inactive, so
    // switching it off has nothing to do.
    collider = isActive ? ColliderComponent() : node().GetComponent<engine::BoxCollider>();
    if (!collider) return;
    _colliderComponent = collider;
  }
  if (wasActive == isActive) return;
  collider->SetEnabled(isActive);
  // NodeDrag is not in this list, so a component of that kind keeps its enabled flag.
  for (MechanicKind kind : {MechanicKind::Drag, MechanicKind::Rotate, MechanicKind::LookAt}) {
    if (engine::Component* mechanic = FindMechanic(kind)) mechanic->SetEnabled(isActive);
  }
  OnActiveChanged(isActive);
}

// Returns the component rather than the mechanic interface, because callers switch it with
// SetEnabled. The first match in component order wins.
engine::Component* GameplayObject::FindMechanic(MechanicKind kind) const {
  for (const auto& component : node().components()) {
    auto* mechanic = engine::CachedCast<GameplayMechanic>(component.get());
    if (mechanic && mechanic->Mechanic() == kind) return component.get();
  }
  return nullptr;
}

NodePathMover* GameplayObject::PathMover() const {
  for (const auto& component : node().components()) {
    if (auto* mover = engine::CachedCast<NodePathMover>(component.get())) return mover;
  }
  return nullptr;
}

// --- Position and rotation ------------------------------------------------------------------

Vector2i GameplayObject::Position() const {
  return Vector2i::FromVector3(transform().localPosition());
}

void GameplayObject::SetPosition(Vector2i position) {
  Vector2i old = Position();
  // Compared in whole units: an object at 10.3 that is sent to 10 stays at 10.3 and raises
  // nothing.
  if (position == old) return;
  float z = transform().localPosition().z;
  transform().SetLocalPosition({static_cast<float>(position.x), static_cast<float>(position.y), z});
  OnPositionChanged(position, old);
}

glm::vec3 GameplayObject::GlobalPosition() const {
  return transform().position();
}

void GameplayObject::SetGlobalPosition(glm::vec3 worldPosition) {
  // Compared exactly here, so a move within one unit still raises the event. Going from local x
  // 10.1 to 10.3 reports 10 as both old and new.
  if (worldPosition == transform().position()) return;
  Vector2i old = Position();
  transform().SetPosition(worldPosition);
  OnPositionChanged(Position(), old);
}

int GameplayObject::Rotation() {
  _rotation = WholeDegrees(transform().localEulerAngles().z);
  return _rotation;
}

void GameplayObject::SetRotation(int rotation) {
  // Compared in the range the getter reports, so 270 at -90 is no change.
  rotation %= 360;
  // The remainder keeps its sign, so both ends need a wrap: 450 gives 90, 270 gives -90, -270
  // gives 90 and -180 gives 180.
  if (rotation > 180) rotation -= 360;
  if (rotation <= -180) rotation += 360;
  // The cache is as fresh as the last Rotation() call. After turning the transform by other means,
  // call Rotation() before relying on this test.
  if (rotation == _rotation) return;
  glm::vec3 angles = transform().localEulerAngles();
  transform().SetLocalEulerAngles({angles.x, angles.y, static_cast<float>(rotation)});
  int old = _rotation;
  // The event carries what the getter reports, not what was asked for: if the transform hands back
  // 89.99 for 90, listeners get 89.
  int readBack = Rotation();
  OnRotationChanged(readBack, old);
}

void GameplayObject::ExchangePosition(GameplayObject& other) {
  glm::vec3 mine = GlobalPosition();
  glm::vec3 theirs = other.GlobalPosition();
  if (mine == theirs) return;
  Vector2i oldPosition = Position();
  // Moves this object silently and raises its event last. Both objects are therefore in their
  // final places when either event fires, and a win rule does not see two on one spot.
  transform().SetPosition(theirs);
  other.SetGlobalPosition(mine);
  OnPositionChanged(Position(), oldPosition);
}

void GameplayObject::OnPositionChanged(Vector2i newPosition, Vector2i oldPosition) {
  if (PositionChanged.Empty()) return;
  PositionChanged.Raise(this, PositionChangedArgs(newPosition, oldPosition));
}

void GameplayObject::OnRotationChanged(int newRotation, int oldRotation) {
  if (RotationChanged.Empty()) return;
  RotationChanged.Raise(this, RotationChangedArgs(newRotation, oldRotation));
}

// --- Animation ------------------------------------------------------------------------------

engine::ClipPlayer* GameplayObject::FindAnimation() const {
  if (engine::ClipPlayer* player = _animation.get()) return player;
  engine::ClipPlayer* player = node().GetComponent<engine::ClipPlayer>();
  // Such a player is still on the node until the frame ends. Without this test, a lookup right
  // after SetHasAnimationComponent(false) would cache it again.
  if (player && player->IsDestroyRequested()) return nullptr;  // removed, gone at frame end
  const_cast<GameplayObject*>(this)->_animation = player;
  return player;
}

bool GameplayObject::HasAnimationComponent() {
  return FindAnimation() != nullptr;
}

void GameplayObject::SetHasAnimationComponent(bool hasAnimation) {
  _hasAnimationComponent = hasAnimation;
  WatchAnimation(hasAnimation);
  engine::ClipPlayer* animation = FindAnimation();
  if (hasAnimation && !animation) {
    // Added with automatic playing off: the caller plays the clip it means.
    _animation = node().AddComponent<engine::ClipPlayer>();
    _animation->autoPlay = false;
  } else if (!hasAnimation && animation) {
    engine::Destroy(animation);
    _animation.reset();
  }
}

void GameplayObject::AnimationEnded(std::string_view animEvent) {
  engine::log::Info("AnimationEnded {} on {}", animEvent, ID().Name());
}

// Clips call it by name, with the event's argument.
[[maybe_unused]] static const bool kAnimationEndedEvent = engine::RegisterClipEvent<GameplayObject>(
    "AnimationEnded", [](GameplayObject& object, const engine::ClipEvent& event) {
      object.AnimationEnded(event.argument);
    });

void GameplayObject::WatchAnimation(bool watch) {
  engine::Engine* engine = engine::Engine::TryGet();
  // A nonzero id means the routine is running, so repeated calls with the same value neither start
  // a second one nor stop anything twice.
  if (!engine || watch == (animationWatch_ != 0)) return;
  if (watch) {
    animationWatch_ = engine->routines().Start(AnimationWatch(this), this);
  } else {
    engine->routines().Stop(animationWatch_);
    animationWatch_ = 0;
  }
}

// Ends with its owner, so `self` is alive whenever it resumes.
engine::Routine GameplayObject::AnimationWatch(GameplayObject* self) {
  for (;;) {
    // An inactive object skips its report but keeps the loop going, so reports resume once it is
    // active again.
    if (self->activeAndEnabled()) self->ReportAnimation();
    co_await engine::NextFrame{};
  }
}

// Compares this frame with the last. For the frames stopped, playing, playing, stopped, the begin
// flag reports on the second, the end flag on the fourth, and the every-frame flag on the second
// to fourth.
void GameplayObject::ReportAnimation() {
  engine::ClipPlayer* animation = FindAnimation();
  bool playing = animation && animation->isPlaying();
  bool report = false;
  if (playing) {
    report = AnimationNotifyEveryFrame || (!_animationIsPlaying && AnimationNotifyOnBeginFrame);
  } else if (_animationIsPlaying) {
    report = AnimationNotifyEveryFrame || AnimationNotifyOnEndFrame;
  }
  // Updated before the events, so a listener that asks AnimationIsPlaying gets this frame's
  // answer.
  _animationIsPlaying = playing;
  if (!report) return;
  // The old values are those from start-up, not from the previous frame, and the events go out
  // even when nothing has moved.
  OnPositionChanged(Position(), _oldPosition);
  OnRotationChanged(Rotation(), _oldRotation);
}

// --- Actions and reset ----------------------------------------------------------------------

bool GameplayObject::InvokeGameplayAction(GameplayAction& action) {
  ObjectLocation* location = MyLocation();
  GameplayObject* held = location ? location->SelectedObject() : nullptr;
  // The braces fill ActionSources by position as tapped, selected and node, so its field order
  // matters here. Without a location, selected is null.
  return InvokeWithSources(action, {this, held, &node()});
}

void GameplayObject::Reset() {
  // If Awake has not taken a snapshot yet, the present state becomes the one to return to.
  if (!_savedState) _savedState.emplace(*this);
  GameplayObjectSavedState::Load(*_savedState, *this);
}

}  // namespace keyhole
