// Fitting a box collider to a widget: the touch area of a node is its widget's rectangle.
#pragma once

namespace keyhole::engine {
class BoxCollider;
class Node;
}  // namespace keyhole::engine

namespace keyhole::toolkit {

// Adds a box collider fitted to the node's widget (or, without one, to the widgets beneath it)
// when the node has none; an existing collider is refitted. Returns the collider.
engine::BoxCollider* AddWidgetCollider(engine::Node& node);
// Refits the node's box collider to its widgets; false when the node has no collider.
bool UpdateWidgetCollider(engine::Node& node);

}  // namespace keyhole::toolkit
