// The small interfaces through which scene objects read pieces built elsewhere in the game:
// the location that holds a selected object, the inventory's selected item, the drag, rotate and
// look-at mechanics and the node-path mover. Those pieces implement the interfaces; scene
// objects find them on their nodes, or (the inventory) through the current engine's LevelLinks,
// which the implementing subsystems fill in. The animation player is the engine's ClipPlayer
// (engine/animation.h).
#pragma once

#include <cstdint>
#include <functional>

namespace keyhole::engine {
class Component;
class Engine;
class Node;
}  // namespace keyhole::engine

namespace keyhole {

class GameplayObject;
class InteractiveObject;

// A location as its gameplay objects see it (implemented by Location, on the object's node or
// its nearest ancestor that has one).
class ObjectLocation {
 public:
  virtual ~ObjectLocation() = default;
  // The object the location holds selected, or nullptr.
  virtual GameplayObject* SelectedObject() const = 0;
};

// The level's inventory as a tap sees it (implemented by Inventory).
class InventoryLink {
 public:
  virtual ~InventoryLink() = default;
  // The selected item (an InventoryObject), or nullptr.
  virtual InteractiveObject* SelectedObject() const = 0;
  virtual void SetNeedSorting(bool needSorting) = 0;

  // The level's inventory (LevelLinks::findInventory); nullptr while there is none.
  static InventoryLink* Current();
};

// The piece mechanics that follow a gameplay object's activity (DragComponent, RotateComponent,
// LookAtComponent) or that it only reports (NodeDragComponent).
enum class MechanicKind { Drag, NodeDrag, Rotate, LookAt };
class GameplayMechanic {
 public:
  virtual ~GameplayMechanic() = default;
  virtual MechanicKind Mechanic() const = 0;
};

// The node-path mover of a piece (nTransform) as the start-of-level snapshot sees it. Its nodes
// are the track nodes (components) that the piece rests on or moves between.
enum class nTransformState : int32_t { None = 0, Fixed = 1, Transit = 2 };
class NodePathMover {
 public:
  virtual ~NodePathMover() = default;
  virtual nTransformState GetState() const = 0;
  virtual void SetState(nTransformState state) = 0;
  virtual engine::Component* CurrentNode() const = 0;
  virtual engine::Component* Node1() const = 0;
  virtual engine::Component* Node2() const = 0;
  virtual void SetNodes(engine::Component* currentNode, engine::Component* node1,
                        engine::Component* node2) = 0;
  // Marks a track node free (its State := Free).
  virtual void FreeNode(engine::Component& trackNode) = 0;
  virtual float GetRelativePosition() const = 0;
  virtual void SetRelativePosition(float relativePosition) = 0;
};

// The hooks of one engine through which scene objects reach pieces of later subsystems. Each is
// empty in a new engine until its subsystem installs it (from its engine plugin) and ends with
// the engine, so no test has to put one back.
struct LevelLinks {
  // Finds the level's inventory (the inventory installs it).
  std::function<InventoryLink*()> findInventory;

  static LevelLinks& Of(engine::Engine& engine);
  // The current engine's links.
  static LevelLinks& Current();
};

}  // namespace keyhole
