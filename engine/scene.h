// Scenes and the scene manager.
//
// A scene owns its root nodes and the data assets defined with it. Scenes are loaded by name:
// from builders registered in code, or from providers (the content loader) that fill a scene
// from a file. A load requested during a frame happens at its end: the new scene is built first
// (a failure keeps the old one, logs why and raises sceneLoadFailed), then every node not marked
// to survive is destroyed, then the new scene goes live, its components get Awake/OnEnable, and
// sceneLoaded is raised.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/node.h"

namespace keyhole::engine {

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  bool live() const { return live_; }

  Node* CreateNode(std::string name);
  Node* AdoptRoot(std::unique_ptr<Node> node);
  const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }

  // Data assets (actions, rules, clips) owned by the scene.
  Object* AddAsset(std::unique_ptr<Object> asset);
  const std::vector<std::unique_ptr<Object>>& assets() const { return assets_; }

  template <class F>
  void VisitNodes(bool includeInactive, F&& visit) const {
    for (const auto& root : roots_) {
      if (!root->VisitDepthFirst(includeInactive, visit)) return;
    }
  }

  // Changes whenever the scene's tree changes: a node added, moved or removed, or a component
  // removed. Versions come from one counter of the thread, so no two scenes (or one scene at
  // two times) show the same version and a cache that compares it cannot be fooled by a new
  // scene at an old one's address. Caches of hierarchy order (Node::hierarchyOrder) compare it.
  uint64_t structureVersion() const { return structureVersion_; }

 private:
  friend class Node;
  friend class Engine;
  friend class SceneManager;
  // Makes the scene live: its active nodes' components get Awake and OnEnable.
  void GoLive();
  std::unique_ptr<Node> DetachRoot(Node* node);
  bool RemoveAsset(Object* asset);
  void DestroyAll();
  void NoteStructureChange() { structureVersion_ = NextStructureVersion(); }
  static uint64_t NextStructureVersion();
  // Numbers the nodes in hierarchy order, when the tree changed since the last time.
  void NumberNodes() const;

  std::string name_;
  bool live_ = false;
  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<std::unique_ptr<Object>> assets_;
  uint64_t structureVersion_ = NextStructureVersion();
  mutable uint64_t numberedVersion_ = 0;
};

// Fills `scene` for a name. Returns std::nullopt when the name is not this provider's, an empty
// string on success, or the error message.
using SceneProvider = std::function<std::optional<std::string>(const std::string&, Scene&)>;
// Says whether a provider has a scene by a name, without building it.
using SceneProbe = std::function<bool(const std::string&)>;

class SceneManager {
 public:
  SceneManager();
  ~SceneManager();

  void RegisterBuilder(const std::string& name, std::function<void(Scene&)> builder);
  void AddProvider(SceneProvider provider, SceneProbe probe);
  // A scene registered in code under this name.
  bool HasScene(const std::string& name) const;
  // A builder or any provider has a scene by this name (it may still fail to build).
  bool CanLoad(const std::string& name) const;

  // Deferred to the end of the frame (several requests: the last one wins).
  void LoadScene(const std::string& name);
  // Loads at once, outside frames (start-up, tests); inside a frame it is a programmer mistake
  // (use LoadScene). Returns false and logs on failure.
  bool LoadSceneNow(const std::string& name);

  Scene* activeScene() const { return active_.get(); }
  Scene& persistentScene() { return *persistent_; }
  const std::string& activeSceneName() const;
  // The persistent scene first, then the active one.
  std::vector<Scene*> loadedScenes() const;

  // Searches every loaded scene.
  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    T* found = nullptr;
    for (Scene* scene : loadedScenes()) {
      scene->VisitNodes(includeInactive, [&](const Node& n) {
        found = n.GetComponent<T>();
        return found == nullptr;
      });
      if (found) return found;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Scene* scene : loadedScenes()) {
      scene->VisitNodes(includeInactive, [&](const Node& n) {
        for (T* c : n.GetComponents<T>())
          out.push_back(c);
        return true;
      });
    }
    return out;
  }
  // First active node with this name / tag in any loaded scene.
  Node* FindNode(std::string_view name) const;
  Node* FindWithTag(std::string_view tag) const;
  std::vector<Node*> FindAllWithTag(std::string_view tag) const;

  // Raised after a scene went live, with its name.
  Event<const std::string&> sceneLoaded;
  // Raised when a load failed (the old scene stays), with the scene's name and the reason.
  Event<const std::string&, const std::string&> sceneLoadFailed;

  bool HasPendingLoad() const { return pending_.has_value(); }

 private:
  friend class Engine;
  // Run by the engine at the end of a frame.
  void RunPendingLoad();
  std::unique_ptr<Scene> Build(const std::string& name, std::string& error);

  std::map<std::string, std::function<void(Scene&)>> builders_;
  struct Provider {
    SceneProvider build;
    SceneProbe probe;
  };
  std::vector<Provider> providers_;
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> active_;
  std::optional<std::string> pending_;
};

}  // namespace keyhole::engine
