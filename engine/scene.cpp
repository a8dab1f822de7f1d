#include "engine/scene.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/assert.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace keyhole::engine {

namespace {

// A large scene frees many small blocks, and the allocator keeps them for later unless told
// otherwise: after a scene ends with more than this much free heap, it goes back to the system
// (a few milliseconds, only at such scene changes).
constexpr size_t kKeepFreeHeapBytes = 64 * 1024 * 1024;

void ReturnFreeHeap() {
#if defined(__GLIBC__)
  if (mallinfo2().fordblks > kKeepFreeHeapBytes) malloc_trim(0);
#endif
}

}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}

uint64_t Scene::NextStructureVersion() {
  // Scenes are changed on the main thread only; a counter of the thread needs no atomics.
  thread_local uint64_t last = 0;
  return ++last;
}

Scene::~Scene() {
  DestroyAll();
}

Node* Scene::CreateNode(std::string name) {
  return AdoptRoot(Node::CreateDetached(std::move(name)));
}

Node* Scene::AdoptRoot(std::unique_ptr<Node> node) {
  Node* raw = node.get();
  raw->parent_ = nullptr;
  NoteStructureChange();
  roots_.push_back(std::move(node));
  raw->SetScene(this);
  raw->transform().MarkWorldDirty();
  raw->RefreshHierarchyActive();
  return raw;
}

Object* Scene::AddAsset(std::unique_ptr<Object> asset) {
  assets_.push_back(std::move(asset));
  return assets_.back().get();
}

bool Scene::RemoveAsset(Object* asset) {
  auto it =
      std::find_if(assets_.begin(), assets_.end(), [&](const auto& a) { return a.get() == asset; });
  if (it == assets_.end()) return false;
  assets_.erase(it);
  return true;
}

void Scene::GoLive() {
  live_ = true;
  // Waking a root may move others out of the scene (a singleton marking itself to survive
  // loads) or add new ones (which wake as they are adopted). Wake a snapshot, each root only
  // while it is still in this scene, so no root is passed over.
  std::vector<Ref<Node>> snapshot;
  snapshot.reserve(roots_.size());
  for (const auto& root : roots_)
    snapshot.emplace_back(root.get());
  for (const Ref<Node>& root : snapshot) {
    if (Node* node = root.get(); node && node->scene() == this) node->RefreshHierarchyActive();
  }
}

std::unique_ptr<Node> Scene::DetachRoot(Node* node) {
  auto it =
      std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == node; });
  if (it == roots_.end()) return nullptr;
  NoteStructureChange();
  std::unique_ptr<Node> out = std::move(*it);
  roots_.erase(it);
  return out;
}

void Scene::NumberNodes() const {
  if (numberedVersion_ == structureVersion_) return;
  numberedVersion_ = structureVersion_;
  uint32_t next = 0;
  VisitNodes(true, [&](const Node& node) {
    node.hierarchyOrder_ = ++next;
    return true;
  });
}

void Scene::DestroyAll() {
  for (size_t i = 0; i < roots_.size(); ++i)
    roots_[i]->TearDown();
  NoteStructureChange();
  roots_.clear();
  assets_.clear();
  live_ = false;
}

SceneManager::SceneManager()
    : persistent_(std::make_unique<Scene>("Persistent")),
      active_(std::make_unique<Scene>("Untitled")) {
  persistent_->live_ = true;
  active_->live_ = true;
}

SceneManager::~SceneManager() = default;

void SceneManager::RegisterBuilder(const std::string& name, std::function<void(Scene&)> builder) {
  builders_[name] = std::move(builder);
}

void SceneManager::AddProvider(SceneProvider provider, SceneProbe probe) {
  providers_.push_back({std::move(provider), std::move(probe)});
}

bool SceneManager::HasScene(const std::string& name) const {
  return builders_.count(name) > 0;
}

bool SceneManager::CanLoad(const std::string& name) const {
  if (HasScene(name)) return true;
  return std::any_of(providers_.begin(), providers_.end(),
                     [&](const Provider& p) { return p.probe && p.probe(name); });
}

const std::string& SceneManager::activeSceneName() const {
  return active_->name();
}

std::vector<Scene*> SceneManager::loadedScenes() const {
  return {persistent_.get(), active_.get()};
}

void SceneManager::LoadScene(const std::string& name) {
  pending_ = name;
}

void SceneManager::RunPendingLoad() {
  if (!pending_) return;
  std::string name = std::move(*pending_);
  pending_.reset();
  LoadSceneNow(name);
}

std::unique_ptr<Scene> SceneManager::Build(const std::string& name, std::string& error) {
  auto scene = std::make_unique<Scene>(name);
  try {
    if (auto it = builders_.find(name); it != builders_.end()) {
      it->second(*scene);
      return scene;
    }
    for (const auto& provider : providers_) {
      std::optional<std::string> result = provider.build(name, *scene);
      if (!result) continue;
      if (result->empty()) return scene;
      error = *result;
      return nullptr;
    }
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  error = "no scene named '" + name + "'";
  return nullptr;
}

bool SceneManager::LoadSceneNow(const std::string& name) {
  Engine* engine = Engine::TryGet();
  KEYHOLE_ASSERT(!engine || !engine->inFrame(), "LoadSceneNow inside a frame: use LoadScene");
  std::string error;
  std::unique_ptr<Scene> scene = Build(name, error);
  if (!scene) {
    log::Error("Scene {} could not be loaded: {}", name, error);
    sceneLoadFailed.Raise(name, error);
    return false;
  }
  // The new scene becomes the active one before the old one is torn down, so objects created
  // while the old scene ends land in the new one.
  std::unique_ptr<Scene> old = std::exchange(active_, std::move(scene));
  old->DestroyAll();
  old.reset();
  ReturnFreeHeap();
  active_->GoLive();
  log::Info("Scene loaded: {}", name);
  sceneLoaded.Raise(name);
  return true;
}

Node* SceneManager::FindNode(std::string_view name) const {
  Node* found = nullptr;
  for (Scene* scene : loadedScenes()) {
    scene->VisitNodes(false, [&](const Node& n) {
      if (n.name() == name) found = const_cast<Node*>(&n);
      return found == nullptr;
    });
    if (found) return found;
  }
  return nullptr;
}

Node* SceneManager::FindWithTag(std::string_view tag) const {
  Node* found = nullptr;
  for (Scene* scene : loadedScenes()) {
    scene->VisitNodes(false, [&](const Node& n) {
      if (n.tag() == tag) found = const_cast<Node*>(&n);
      return found == nullptr;
    });
    if (found) return found;
  }
  return nullptr;
}

std::vector<Node*> SceneManager::FindAllWithTag(std::string_view tag) const {
  std::vector<Node*> out;
  for (Scene* scene : loadedScenes()) {
    scene->VisitNodes(false, [&](const Node& n) {
      if (n.tag() == tag) out.push_back(const_cast<Node*>(&n));
      return true;
    });
  }
  return out;
}

}  // namespace keyhole::engine
