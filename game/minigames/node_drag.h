// Node drag: pieces that move along a network of tracks.
//
// A track Node (content type "Node") lists the nodes it connects to and holds at most one piece
// (Lock while a piece rests on it, Transit while one moves along a connection that ends at it).
// nTransform keeps a piece on its node (Fixed) or at a fraction of the way between two nodes
// (Transit). NodeDragComponent lets the finger drag a resting piece toward the free neighbour
// nearest in direction (within 90 degrees of the movement); a released piece glides on with its
// momentum to an end of its connection.
//
// A connection between two nodes at one position, or from a node to itself, has no direction:
// the transit is refused (logged) and the piece stays.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"
#include "game/minigames/drag_plane.h"
#include "game/scene/gameplay_object.h"
#include "game/scene/level_links.h"
#include "toolkit/touch_events.h"

namespace keyhole {

enum class NodeState : int32_t { Free = 0, Lock = 1, Transit = 2 };

class TrackNode final : public engine::Component {
 public:
  NodeState State = NodeState::Free;
  std::vector<engine::Ref<TrackNode>> RelatedNodes;

  glm::vec3 WorldPosition() const { return transform().position(); }
  const char* TypeName() const override { return "Node"; }

 private:
  KEYHOLE_REFLECTED(TrackNode);
};

class nTransform final : public engine::Component, public NodePathMover {
 public:
  nTransformState State() const { return _state; }
  void SetState(nTransformState state) override;
  nTransformState GetState() const override { return _state; }
  float NodeLength() const { return _nodeLength; }
  glm::vec3 Direction() const { return _direction; }
  float GetRelativePosition() const override { return _relativePosition; }
  // Only in Transit; reaching 0 or 1 fixes the piece on that end.
  void SetRelativePosition(float relativePosition) override;
  float Position() const { return _position; }
  void SetPosition(float position);

  TrackNode* CurrentTrackNode() const { return CurrentNode_.get(); }
  TrackNode* TrackNode1() const { return Node1_.get(); }
  TrackNode* TrackNode2() const { return Node2_.get(); }
  void SetTrackNodes(TrackNode* current, TrackNode* node1, TrackNode* node2);

  engine::Component* CurrentNode() const override { return CurrentNode_.get(); }
  engine::Component* Node1() const override { return Node1_.get(); }
  engine::Component* Node2() const override { return Node2_.get(); }
  void SetNodes(engine::Component* currentNode, engine::Component* node1,
                engine::Component* node2) override;
  void FreeNode(engine::Component& trackNode) override;

  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "nTransform"; }

 private:
  KEYHOLE_REFLECTED(nTransform);
  void PlacePiece(glm::vec3 world);

  nTransformState _state = nTransformState::None;
  float _relativePosition = 0.0f;
  float _position = 0.0f;
  glm::vec3 _direction{0.0f};
  float _nodeLength = 0.0f;
  engine::Ref<TrackNode> CurrentNode_;
  engine::Ref<TrackNode> Node1_;
  engine::Ref<TrackNode> Node2_;
};

enum class DragEffect : int32_t { None = 0, Momentum = 1, MomentumAndSpring = 2 };

class NodeDragComponent final : public engine::Component,
                                public toolkit::TouchHandler,
                                public GameplayMechanic {
 public:
  glm::vec3 scrollMomentum{0.1f, 0.1f, 0.0f};
  DragEffect dragEffect = DragEffect::MomentumAndSpring;
  float momentumAmount = 35.0f;
  glm::vec3 scale{1.0f, 1.0f, 0.0f};
  float scrollWheelFactor = 0.0f;

  MechanicKind Mechanic() const override { return MechanicKind::NodeDrag; }
  void OnPress(bool pressed) override;
  void OnDrag(glm::vec2 delta) override;
  void OnScroll(float delta) override;
  // One drag step toward a world point on the drag plane.
  void DragTo(glm::vec3 point);
  void Move(glm::vec3 worldDelta);
  void CancelMovement();
  void CancelSpring();
  glm::vec3 Momentum() const { return mMomentum; }

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override { mStarted = false; }
  const char* TypeName() const override { return "NodeDragComponent"; }

 private:
  KEYHOLE_REFLECTED(NodeDragComponent);
  bool Ready() const;
  // The free neighbour of the current node nearest in direction to `delta`, or nullptr.
  TrackNode* PickNeighbour(const TrackNode& from, glm::vec3 delta) const;

  DragPlane mPlane;
  glm::vec3 mLastPos{0.0f};
  glm::vec3 mMomentum{0.0f};
  glm::vec3 mScroll{0.0f};
  int mTouchID = -1;
  bool mStarted = false;
  bool mPressed = false;
  engine::Ref<nTransform> _nTransform;
};

// The angle between two vectors in degrees (0..180); 0 when either is zero.
float AngleBetween(glm::vec3 a, glm::vec3 b);

}  // namespace keyhole
