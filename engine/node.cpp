/*
 * Keeps a tree of nodes and drives the lifecycle of their components. Parents own their children
 * and scenes own the roots, so moving a node means taking its owning pointer out of one list and
 * putting it in another. Each node caches whether it is active in the hierarchy; a change there
 * passes down through RefreshHierarchyActive to Component::Refresh, which makes the lifecycle
 * calls. Links and scene pointers therefore have to be set before the refresh.
 */
#include "engine/node.h"

#include <algorithm>
#include <cassert>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace keyhole::engine {

// Component --------------------------------------------------------------------------------------

Transform& Component::transform() const {
  return node_->transform();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Engine::NoteStateChange();
  Refresh();
}

void Component::SetIdle(bool idle) {
  if (idle_ == idle) return;
  idle_ = idle;
  if (!on_ || !startCalled_) return;  // the lists are joined after Start, idle or not
  Engine& engine = Engine::Get();
  if (idle) {
    engine.LeaveFrameLists(this);
  } else {
    engine.JoinFrameLists(this);
  }
}

// Compares the wanted state with on_ and makes only the calls that are due. Awake depends on the
// node's activity alone, so a disabled component on an active node still gets it, once.
void Component::Refresh() {
  if (destroyCalled_) return;
  if (node_->activeInHierarchy() && !awakeCalled_) {
    // Set before the call, so a Refresh triggered from inside Awake does not run it again.
    awakeCalled_ = true;
    Awake();
  }
  // Awake may have changed the node's activity or this component's flag.
  bool shouldBeOn = enabled_ && node_->activeInHierarchy() && !destroyCalled_;
  if (shouldBeOn && !on_) {
    on_ = true;
    // The engine hears of the component before OnEnable and, when it goes off, after OnDisable.
    Engine::Get().OnComponentOn(this);
    OnEnable();
  } else if (!shouldBeOn && on_) {
    on_ = false;
    OnDisable();
    Engine::Get().OnComponentOff(this);
  }
}

void Component::TearDown() {
  if (destroyCalled_) return;
  // Set first, so Refresh returns early if a callback below changes the enabled flag or the node's
  // activity.
  destroyCalled_ = true;
  if (on_) {
    on_ = false;
    OnDisable();
    Engine::Get().OnComponentOff(this);
  }
  // A component that never woke gets no OnDestroy.
  if (awakeCalled_) OnDestroy();
  Engine::Get().OnComponentGone(this);
}

// Node -------------------------------------------------------------------------------------------

Node::Node(std::string name) : transform_(*this) {
  SetName(std::move(name));
}

Node::~Node() {
  // Children first, so that no child outlives the node it points to as its parent.
  children_.clear();
  components_.clear();
}

std::unique_ptr<Node> Node::CreateDetached(std::string name) {
  return std::unique_ptr<Node>(new Node(std::move(name)));
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Engine::NoteStateChange();
  RefreshHierarchyActive();
}

bool Node::ParentChainActive() const {
  if (!scene_ || !scene_->live()) return false;
  // Reads the parent's cached flag, so a parent has to be updated before its children.
  return parent_ ? parent_->activeInHierarchy_ : true;
}

void Node::RefreshHierarchyActive() {
  bool now = activeSelf_ && ParentChainActive();
  // Stops the walk when the result is unchanged: toggling a node under an inactive parent gives
  // false both times, and its subtree is not visited.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Index loops: lifecycle calls may add components or children.
  for (size_t i = 0; i < components_.size(); ++i)
    components_[i]->Refresh();
  for (size_t i = 0; i < children_.size(); ++i)
    children_[i]->RefreshHierarchyActive();
}

// Changes only the scene pointers of the subtree; callers refresh the activity afterwards.
void Node::SetScene(Scene* scene) {
  scene_ = scene;
  for (const auto& child : children_)
    child->SetScene(scene);
}

int Node::siblingIndex() const {
  // A node with neither parent nor scene searches its own children, where it cannot be, and so
  // gets -1.
  const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

uint32_t Node::hierarchyOrder() const {
  if (!scene_) return 0;
  // Has the scene bring its numbering up to date before the stored number is read.
  scene_->NumberNodes();
  return hierarchyOrder_;
}

Node* Node::root() {
  Node* n = this;
  while (n->parent_)
    n = n->parent_;
  return n;
}

Node* Node::CreateChild(std::string name) {
  auto child = CreateDetached(std::move(name));
  Node* raw = child.get();
  AdoptChild(std::move(child));
  return raw;
}

void Node::AdoptChild(std::unique_ptr<Node> child) {
  assert(child && !child->parent_ && !child->scene_);
  Node* raw = child.get();
  raw->parent_ = this;
  if (scene_) scene_->NoteStructureChange();
  children_.push_back(std::move(child));
  raw->SetScene(scene_);
  raw->transform_.MarkWorldDirty();
  // Comes last because it reads parent_ and scene_; under an active parent, Awake and OnEnable run
  // inside this call.
  raw->RefreshHierarchyActive();
}

bool Node::IsDescendantOf(const Node* ancestor) const {
  for (const Node* n = parent_; n; n = n->parent_) {
    if (n == ancestor) return true;
  }
  return false;
}

// Hands the owning pointer to the caller, or null when the node has neither parent nor scene.
// scene_ keeps its old value, so the caller has to set it after placing the node.
std::unique_ptr<Node> Node::DetachFromOwner() {
  std::unique_ptr<Node> self;
  if (parent_) {
    if (scene_) scene_->NoteStructureChange();
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [&](const auto& c) { return c.get() == this; });
    assert(it != siblings.end());
    // Moved out first, so the erase destroys an empty pointer and not the node.
    self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
  } else if (scene_) {
    self = scene_->DetachRoot(this);
  }
  return self;
}

void Node::SetParent(Node* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // A node placed below itself would form a cycle that no root reaches.
  if (newParent == this || (newParent && newParent->IsDescendantOf(this))) {
    log::Error("Cannot make {} a child of its own descendant {}", name(), newParent->name());
    return;
  }
  if (!parent_ && !scene_) {
    log::Error("SetParent on detached node {}: attach it with AdoptChild", name());
    return;
  }
  // Read while the old parent still applies; after the move these would be worked out from the new
  // one.
  glm::vec3 worldPosition = transform_.position();
  glm::vec3 worldEuler = transform_.eulerAngles();
  glm::vec3 worldScale = transform_.worldScale();

  // Kept because a null newParent makes the node a root of the scene it was already in.
  Scene* oldScene = scene_;
  std::unique_ptr<Node> self = DetachFromOwner();
  if (newParent) {
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    SetScene(newParent->scene_);
  } else {
    oldScene->roots_.push_back(std::move(self));
    SetScene(oldScene);
  }
  if (scene_) scene_->NoteStructureChange();
  transform_.MarkWorldDirty();
  if (worldPositionStays) {
    glm::vec3 parentScale = newParent ? newParent->transform_.worldScale() : glm::vec3(1.0f);
    // Dividing out the parent's scale keeps the size: world scale 6 under a parent of scale 2
    // becomes local 3.
    transform_.SetLocalScale(worldScale / parentScale);
    transform_.SetEulerAngles(worldEuler);
    transform_.SetPosition(worldPosition);
  }
  // A move between two active places leaves the flag as it was, so the components see no OnDisable
  // or OnEnable.
  RefreshHierarchyActive();
}

void Node::KeepAcrossLoads() {
  // The whole tree moves, since only a root can be handed from scene to scene.
  Node* top = root();
  Scene& persistent = Engine::Get().scenes().persistentScene();
  if (top->scene_ == &persistent || !top->scene_) return;
  std::unique_ptr<Node> self = top->scene_->DetachRoot(top);
  persistent.NoteStructureChange();
  persistent.roots_.push_back(std::move(self));
  top->SetScene(&persistent);
  top->RefreshHierarchyActive();
}

Component* Node::AddComponent(std::unique_ptr<Component> component, bool hasUpdate,
                              bool hasLateUpdate) {
  Component* raw = component.get();
  raw->node_ = this;
  raw->hasUpdate_ = hasUpdate;
  raw->hasLateUpdate_ = hasLateUpdate;
  components_.push_back(std::move(component));
  // Awake and OnEnable may run here, so the node pointer and update flags are set first.
  raw->Refresh();
  return raw;
}

void Node::RemoveComponent(Component* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const auto& c) { return c.get() == component; });
  if (it == components_.end()) return;
  if (scene_) scene_->NoteStructureChange();
  // Destroys the component; TearDown is not called here.
  components_.erase(it);
}

// Walks down one direct child per path part, inactive ones included, and takes the first with a
// matching name. "a/b" finds b under child a; an empty path gives this node.
Node* Node::Find(std::string_view path) const {
  const Node* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    for (const auto& child : current->children_) {
      if (child->name() == part) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Node*>(current);
}

void Node::TearDown() {
  for (size_t i = 0; i < components_.size(); ++i)
    components_[i]->TearDown();
  for (size_t i = 0; i < children_.size(); ++i)
    children_[i]->TearDown();
  // Cleared last, so callbacks during the teardown still read the earlier value.
  activeInHierarchy_ = false;
}

}  // namespace keyhole::engine
