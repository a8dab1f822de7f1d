/*
 * Lets a finger drag pieces between linked track nodes and lets them glide on after release.
 * OnPress stores the touch and its plane, OnDrag turns touch points into world points, and DragTo
 * chooses a link and passes the step to Move, which shifts the piece through nTransform.
 * LateUpdate feeds stored momentum into the same Move once the finger is up. The node states are
 * the shared record of occupancy: neighbours are picked only while Free. The nodes have to be set
 * before a change to Transit or Fixed, because SetState reads them.
 */
#include "game/minigames/node_drag.h"

#include <cmath>

#include "engine/content/reflect.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "toolkit/spring.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole {

KEYHOLE_ENUM(NodeState)
    .Value("Free", NodeState::Free)
    .Value("Lock", NodeState::Lock)
    .Value("Transit", NodeState::Transit);
KEYHOLE_ENUM(nTransformState)
    .Value("None", nTransformState::None)
    .Value("Fixed", nTransformState::Fixed)
    .Value("Transit", nTransformState::Transit);
KEYHOLE_ENUM(DragEffect)
    .Value("None", DragEffect::None)
    .Value("Momentum", DragEffect::Momentum)
    .Value("MomentumAndSpring", DragEffect::MomentumAndSpring);

KEYHOLE_COMPONENT_NAMED(TrackNode, "Node")
    .Field("State", &TrackNode::State)
    .Field("RelatedNodes", &TrackNode::RelatedNodes)
    .Validate([](const TrackNode& track, std::vector<std::string>& problems) {
      // Both reported links give a zero direction vector, which SetState refuses at run time. Null
      // entries are passed over.
      for (const auto& related : track.RelatedNodes) {
        const TrackNode* other = related.get();
        if (other == &track) {
          problems.push_back("RelatedNodes: a node cannot be linked to itself");
        } else if (other && other->WorldPosition() == track.WorldPosition()) {
          problems.push_back("RelatedNodes: " + other->node().name() +
                             " stands at the same position (a link of zero length)");
        }
      }
    })
    .State("State", &TrackNode::State);

KEYHOLE_COMPONENT(nTransform)
    .Field("_state", &nTransform::_state)
    .Field("CurrentNode", &nTransform::CurrentNode_)
    .Field("Node1", &nTransform::Node1_)
    .Field("Node2", &nTransform::Node2_)
    .Validate([](const nTransform& mover, std::vector<std::string>& problems) {
      // SetState(Fixed) returns early without a current node, so such a piece would stay in None
      // and could not be dragged.
      if (mover.State() == nTransformState::Fixed && !mover.CurrentTrackNode()) {
        problems.push_back("a Fixed piece needs a CurrentNode");
      }
      if (!mover.node().GetComponent<GameplayObject>()) {
        problems.push_back("an nTransform needs a GameplayObject on its node");
      }
    })
    .State("_state", &nTransform::_state)
    .State("_relativePosition", &nTransform::_relativePosition)
    .State("_position", &nTransform::_position)
    .State("_direction", &nTransform::_direction)
    .State("_nodeLength", &nTransform::_nodeLength)
    .State("CurrentNode", &nTransform::CurrentNode_)
    .State("Node1", &nTransform::Node1_)
    .State("Node2", &nTransform::Node2_);

KEYHOLE_COMPONENT(NodeDragComponent)
    .Field("scrollMomentum", &NodeDragComponent::scrollMomentum)
    .Field("dragEffect", &NodeDragComponent::dragEffect)
    .Field("momentumAmount", &NodeDragComponent::momentumAmount)
    .Field("scale", &NodeDragComponent::scale)
    .Field("scrollWheelFactor", &NodeDragComponent::scrollWheelFactor)
    .ConflictsWith({"DragComponent", "NodeDragComponent", "RotateComponent", "LookAtComponent"})
    .Validate([](const NodeDragComponent& drag, std::vector<std::string>& problems) {
      if (!drag.node().GetComponent<nTransform>()) {
        problems.push_back("a NodeDragComponent needs an nTransform on its node");
      }
      if (!std::isfinite(drag.momentumAmount) || !std::isfinite(drag.scrollWheelFactor)) {
        problems.push_back("momentumAmount and scrollWheelFactor must be finite");
      }
    });

float AngleBetween(glm::vec3 a, glm::vec3 b) {
  float la = glm::length(a);
  float lb = glm::length(b);
  // A zero vector would make the division below 0/0. Callers rely on the 0 result: Move reads it
  // as a step toward node 1, with length 0.
  if (la == 0.0f || lb == 0.0f) return 0.0f;
  // Rounding can push the cosine of parallel vectors slightly past 1, where acos gives NaN; the
  // clamp prevents that. The factor turns radians into degrees.
  float c = glm::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
  return std::acos(c) * 57.29578f;
}

namespace {

void SetNodeState(TrackNode* node, NodeState state) {
  if (node) node->State = state;
}

}  // namespace

// --- nTransform -----------------------------------------------------------------------------

void nTransform::PlacePiece(glm::vec3 world) {
  if (auto* piece = node().GetComponent<GameplayObject>()) {
    piece->SetGlobalPosition(world);
  } else {
    transform().SetPosition(world);
  }
}

// A change whose nodes are missing, or whose link has no length, returns with _state and the node
// states untouched, so callers can test State() afterwards. Asking for the present state does
// nothing, not even placing the piece again.
void nTransform::SetState(nTransformState state) {
  if (state == _state) return;
  switch (state) {
    case nTransformState::None:
      _state = state;
      return;
    case nTransformState::Transit: {
      TrackNode* from = Node1_.get();
      TrackNode* to = Node2_.get();
      if (!from || !to) return;
      glm::vec3 direction = to->WorldPosition() - from->WorldPosition();
      if (from == to || glm::length(direction) == 0.0f) {
        engine::log::Error("nTransform {}: the link from {} to {} has no length; it stays",
                           node().name(), from->node().name(), to->node().name());
        return;
      }
      // The old node is freed first because it is usually the same node as from; in the other
      // order this line would overwrite the Transit mark and leave the node open to other pieces.
      SetNodeState(CurrentNode_.get(), NodeState::Free);
      from->State = NodeState::Transit;
      to->State = NodeState::Transit;
      _state = state;
      _relativePosition = 0.0f;
      _position = 0.0f;
      // The direction is kept at full length, not normalised, so that multiplying it by a fraction
      // of 0..1 gives the offset from node 1. For nodes 4 units apart, 0.25 is an offset of 1
      // unit.
      _direction = direction;
      _nodeLength = glm::length(direction);
      return;
    }
    case nTransformState::Fixed: {
      TrackNode* current = CurrentNode_.get();
      if (!current) return;
      _state = state;
      current->State = NodeState::Lock;
      PlacePiece(current->WorldPosition());
      return;
    }
  }
}

void nTransform::SetRelativePosition(float relativePosition) {
  if (_state != nTransformState::Transit) return;
  TrackNode* from = Node1_.get();
  TrackNode* to = Node2_.get();
  if (!from || !to) return;
  // Overshoot ends exactly on 0 or 1, which is why the exact float comparisons below can detect
  // arrival. On a link of length 4, a request for position 5 is 1.25, becomes 1 and fixes the
  // piece on node 2.
  _relativePosition = glm::clamp(relativePosition, 0.0f, 1.0f);
  _position = _nodeLength * relativePosition;
  PlacePiece(from->WorldPosition() + _direction * _relativePosition);
  if (_relativePosition == 1.0f) {
    // CurrentNode_ has to be set before SetState(Fixed), which locks that node and places the
    // piece on it. The other end is freed here because SetState touches only the current node.
    CurrentNode_ = to;
    from->State = NodeState::Free;
    to->State = NodeState::Lock;
    SetState(nTransformState::Fixed);
  } else if (_relativePosition == 0.0f) {
    CurrentNode_ = from;
    from->State = NodeState::Lock;
    to->State = NodeState::Free;
    SetState(nTransformState::Fixed);
  }
}

void nTransform::SetPosition(float position) {
  // The length is 0 until a first transit has started, so this also guards the division.
  if (_nodeLength <= 0.0f) return;
  SetRelativePosition(position / _nodeLength);
}

void nTransform::SetTrackNodes(TrackNode* current, TrackNode* node1, TrackNode* node2) {
  CurrentNode_ = current;
  Node1_ = node1;
  Node2_ = node2;
}

void nTransform::SetNodes(engine::Component* currentNode, engine::Component* node1,
                          engine::Component* node2) {
  SetTrackNodes(dynamic_cast<TrackNode*>(currentNode), dynamic_cast<TrackNode*>(node1),
                dynamic_cast<TrackNode*>(node2));
}

void nTransform::FreeNode(engine::Component& trackNode) {
  if (auto* track = dynamic_cast<TrackNode*>(&trackNode)) track->State = NodeState::Free;
}

void nTransform::Start() {
  // SetState ignores a request for the state it already has. Dropping to None first makes the
  // authored state take effect: nodes get marked, and a Fixed piece is put on its node.
  nTransformState authored = _state;
  _state = nTransformState::None;
  SetState(authored);
}

void nTransform::Update() {
  if (_state != nTransformState::Fixed) return;
  // Placing the piece again on each update keeps a resting piece on a node that itself moves.
  if (TrackNode* current = CurrentNode_.get()) PlacePiece(current->WorldPosition());
}

// --- NodeDragComponent ----------------------------------------------------------------------

void NodeDragComponent::Start() {
  _nTransform = node().GetComponent<nTransform>();
}

// A mover left in None, for instance because its authored nodes were incomplete, makes the piece
// ignore presses and drags.
bool NodeDragComponent::Ready() const {
  const nTransform* mover = _nTransform.get();
  return mover && mover->State() != nTransformState::None && enabled() &&
         node().activeInHierarchy();
}

void NodeDragComponent::OnPress(bool pressed) {
  const toolkit::TouchDispatcher& dispatcher = toolkit::TouchDispatcher::Get();
  if (!pressed) {
    // Only the touch that began the drag can end it; lifting a second finger leaves the drag
    // running.
    if (mPressed && dispatcher.currentTouchId() == mTouchID) mPressed = false;
    return;
  }
  if (!Ready() || mPressed) return;
  std::optional<DragPlane> plane = CurrentTouchPlane();
  if (!plane) return;
  mTouchID = dispatcher.currentTouchId();
  // Clearing mStarted makes the first drag step set a new reference point, so the piece does not
  // jump by the distance from the previous drag's last point.
  mStarted = false;
  mPressed = true;
  mPlane = *plane;
  // Catching a gliding piece stops it where it is; without this the old momentum would resume on
  // release.
  CancelMovement();
  CancelSpring();
}

void NodeDragComponent::CancelMovement() {
  mMomentum = glm::vec3(0.0f);
  mScroll = glm::vec3(0.0f);
}

void NodeDragComponent::CancelSpring() {
  if (auto* spring = node().GetComponent<toolkit::Spring>()) spring->SetEnabled(false);
}

void NodeDragComponent::OnDrag(glm::vec2 /*delta*/) {
  toolkit::TouchDispatcher& dispatcher = toolkit::TouchDispatcher::Get();
  if (!mPressed || dispatcher.currentTouchId() != mTouchID || !Ready()) return;
  dispatcher.JudgeClickByDistance();
  if (std::optional<glm::vec3> point = CurrentTouchOnPlane(mPlane)) DragTo(*point);
}

void NodeDragComponent::DragTo(glm::vec3 point) {
  nTransform* mover = _nTransform.get();
  if (!mover) return;
  glm::vec3 delta = point - mLastPos;
  mLastPos = point;
  if (!mStarted) {
    mStarted = true;
    // The first step only records the point. With a zero delta, a resting piece enters Transit
    // toward a free neighbour and Move returns it to its node at once, as its position stays 0.
    delta = glm::vec3(0.0f);
  }
  if (delta.x != 0.0f || delta.y != 0.0f) {
    // The step is scaled along the piece's own axes: into local space (the transpose of a rotation
    // is its inverse), scaled, and back. Unrotated, with the default scale, (2, 1, 5) becomes (2,
    // 1, 0).
    glm::mat3 rotation(engine::EulerToMatrix(transform().eulerAngles()));
    glm::vec3 local = glm::transpose(rotation) * delta;
    delta = rotation * (local * scale);
  }
  if (dragEffect != DragEffect::None) {
    // With the default amount of 35, a step adds 0.35 of itself to the target, and the mix takes
    // 67% of that, so about 0.23 of each step goes into the momentum.
    glm::vec3 target = mMomentum + delta * (momentumAmount * 0.01f);
    mMomentum = glm::mix(mMomentum, target, 0.67f);
  }
  if (mover->State() == nTransformState::Fixed) {
    TrackNode* current = mover->CurrentTrackNode();
    TrackNode* pick = current ? PickNeighbour(*current, delta) : nullptr;
    // With no free neighbour node 2 is null; SetState then refuses the transit, the piece stays
    // Fixed and Move does nothing.
    mover->SetTrackNodes(current, current, pick);
    mover->SetState(nTransformState::Transit);
  }
  Move(delta);
}

TrackNode* NodeDragComponent::PickNeighbour(const TrackNode& from, glm::vec3 delta) const {
  TrackNode* best = nullptr;
  float bestAngle = 0.0f;
  for (const auto& related : from.RelatedNodes) {
    TrackNode* candidate = related.get();
    // Locked nodes and nodes at the end of a running transit are skipped, so two pieces cannot
    // head for the same node.
    if (!candidate || candidate->State != NodeState::Free) continue;
    float angle = AngleBetween(candidate->WorldPosition() - from.WorldPosition(), delta);
    // Strictly smaller, so on equal angles the neighbour listed first wins. The angle is not
    // limited here: a pick that lies behind the movement is undone by Move, which drives the
    // position below 0.
    if (!best || angle < bestAngle) {
      best = candidate;
      bestAngle = angle;
    }
  }
  return best;
}

void NodeDragComponent::Move(glm::vec3 worldDelta) {
  nTransform* mover = _nTransform.get();
  if (!mover || mover->State() != nTransformState::Transit) return;
  TrackNode* from = mover->TrackNode1();
  TrackNode* to = mover->TrackNode2();
  if (!from || !to) return;
  // Measured against the direction back to node 1: below 90 degrees the piece goes back, otherwise
  // forward. The whole length of the step counts, not its projection on the link: from position 1,
  // a step of 0.5 leads to 0.5 or 1.5.
  float angle = AngleBetween(worldDelta, from->WorldPosition() - to->WorldPosition());
  float length = glm::length(worldDelta);
  mover->SetPosition(angle < 90.0f ? mover->Position() - length : mover->Position() + length);
}

void NodeDragComponent::OnScroll(float delta) {
  if (!enabled() || !node().activeInHierarchy()) return;
  // A non-zero factor is folded into scrollMomentum once and then cleared. Scale (1, 1, 0) and
  // factor 2 give (2, 2, 0), which later scrolls reuse.
  if (scrollWheelFactor != 0.0f) {
    scrollMomentum = scale * scrollWheelFactor;
    scrollWheelFactor = 0.0f;
  }
  mScroll -= scrollMomentum * (delta * 0.05f);
}

void NodeDragComponent::LateUpdate() {
  nTransform* mover = _nTransform.get();
  if (!mover) return;
  float dt = engine::Engine::Get().time().unscaledDeltaTime();
  // OnScroll subtracts from mScroll and this subtracts again, so a positive scroll adds positive
  // momentum; the next line then shrinks what is left of the scroll.
  mMomentum -= mScroll;
  mScroll -= mScroll * toolkit::ApproachFraction(20.0f, dt);
  if (!mPressed) {
    if (glm::length(mMomentum) < 0.0001f) return;
    float at = mover->GetRelativePosition();
    // Between the ends the momentum is applied undamped, so a released piece does not slow to a
    // halt halfway but runs on until SetRelativePosition fixes it on a node.
    if (at > 0.001f && at < 0.999f) {
      Move(mMomentum);
    } else {
      Move(toolkit::DampVelocity(mMomentum, 9.0f, dt));
    }
  }
  // The fraction is read again because Move may have just brought the piece to an end. The
  // returned step is dropped; the call is made for its effect on mMomentum.
  float at = mover->GetRelativePosition();
  if (at <= 0.001f || at >= 0.999f) toolkit::DampVelocity(mMomentum, 9.0f, dt);
}

}  // namespace keyhole
