// Node: a scene-graph node with a name, tag, layer, active flag, transform, ordered children and
// ordered components.
//
// Ownership is a tree: a scene owns its root nodes, a node owns its children and components.
// A node that is not in a live scene (detached, or in a scene still being built) is never active
// in the hierarchy, so its components get no lifecycle calls until it is attached.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assert.h"
#include "engine/cast.h"
#include "engine/component.h"
#include "engine/transform.h"

namespace keyhole::engine {

class Scene;

class Node : public Object {
 public:
  // A node outside any scene; attach it with Scene::AdoptRoot or Node::AdoptChild.
  static std::unique_ptr<Node> CreateDetached(std::string name);
  ~Node() override;

  const std::string& name() const { return GetName(); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  int layer() const { return layer_; }
  void SetLayer(int layer) {
    if (layer == layer_) return;
    layer_ = layer;
    transform_.NotifyColliders();
  }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  Scene* scene() const { return scene_; }
  Node* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Node* child(size_t index) const {
    KEYHOLE_ASSERT(index < children_.size(), "Node::child index out of range");
    return children_[index].get();
  }
  int siblingIndex() const;
  Node* root();
  // The node's place in a depth-first walk of its scene (parents before children, siblings in
  // order, inactive nodes included), from 1: two nodes of one scene compare by it in hierarchy
  // order. The scene numbers its nodes on the first call after its tree changed; 0 outside any
  // scene.
  uint32_t hierarchyOrder() const;

  Node* CreateChild(std::string name);
  void AdoptChild(std::unique_ptr<Node> child);
  // Moves the node under a new parent (nullptr: a root of its scene). With worldPositionStays
  // the world position, rotation about Z and scale are kept.
  void SetParent(Node* newParent, bool worldPositionStays = false);
  bool IsDescendantOf(const Node* ancestor) const;

  // Marks the node (a root) to survive scene loads: it moves to the persistent scene.
  void KeepAcrossLoads();

  // Components -------------------------------------------------------------------------------
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    AddComponent(std::move(component), kOverridesUpdate<T>, kOverridesLateUpdate<T>);
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component, bool hasUpdate, bool hasLateUpdate);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Room for `count` components in all, for a builder that knows how many it will add.
  void ReserveComponents(size_t count) { components_.reserve(count); }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* typed = CachedCast<T>(c.get()); typed) return typed;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (auto* typed = CachedCast<T>(c.get())) out.push_back(typed);
    }
    return out;
  }
  // Depth first, this node included. Inactive nodes are passed over unless includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitDepthFirst(includeInactive, [&](const Node& n) {
      found = n.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitDepthFirst(includeInactive, [&](const Node& n) {
      for (T* c : n.GetComponents<T>())
        out.push_back(c);
      return true;
    });
    return out;
  }
  // This node first, then its ancestors.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const Node* n = this; n; n = n->parent_) {
      if (!includeInactive && !n->activeInHierarchy_) continue;
      if (T* c = n->GetComponent<T>()) return c;
    }
    return nullptr;
  }

  // Child by name; a path "A/B/C" walks down several levels.
  Node* Find(std::string_view path) const;

  // Visits this node and its descendants depth first; stops when `visit` returns false.
  template <class F>
  bool VisitDepthFirst(bool includeInactive, F&& visit) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    if (!visit(*this)) return false;
    for (const auto& child : children_) {
      if (!child->VisitDepthFirst(includeInactive, visit)) return false;
    }
    return true;
  }

 private:
  friend class Scene;
  friend class Engine;
  friend class Component;
  explicit Node(std::string name);

  void SetScene(Scene* scene);
  void RefreshHierarchyActive();
  bool ParentChainActive() const;
  std::unique_ptr<Node> DetachFromOwner();
  void TearDown();
  void RemoveComponent(Component* component);

  std::string tag_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  Transform transform_;
  // Right after the transform's world version: a frame's drawing reads the two of every drawn
  // node, and most of them only those (toolkit/renderer.cpp).
  int layer_ = 0;
  Scene* scene_ = nullptr;
  mutable uint32_t hierarchyOrder_ = 0;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace keyhole::engine
