// MonoSingleton: the base of the game's singleton components (GameManager, PackConfigManager,
// ReachabilityManager, and the level singletons of later subsystems).
//
//   class GameManager final : public MonoSingleton<GameManager> {
//    public:
//     static constexpr const char* kTypeName = "GameManager";
//     void Init() override;
//   };
//   GameManager* game = GameManager::Instance();
//
// Instance() is lazy: the cached instance while its node exists; otherwise the component of
// exactly that type found in any loaded scene, else a new node named after the type (in the
// active scene) carrying a new component. Init() then runs once on the result, so it also runs
// for an instance that a scene brought along. A destroyed instance counts as missing: once its
// destruction took effect (at the end of the frame that asked for it), the next access finds or
// creates (and initialises) another one.
//
// The cached instance belongs to the current engine (engine.h), so two games in one process each
// have their own GameManager; without an engine there is no instance.
#pragma once

#include <string>
#include <typeinfo>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"

namespace keyhole {

class MonoSingletonBase : public engine::Component {
 public:
  // Runs once when the singleton is first fetched; nothing in the base.
  virtual void Init() {}
  // Runs Init() again.
  void Reinit() { Init(); }
};

template <class T>
class MonoSingleton : public MonoSingletonBase {
 public:
  // The instance, found or created on first use; nullptr (after logging) when none can be made.
  static T* Instance() {
    engine::Engine* running = engine::Engine::TryGet();
    engine::Ref<T>* cache = running ? &running->State<Cache>().m_Instance : nullptr;
    if (cache) {
      if (T* cached = cache->get()) return cached;
    }
    T* found = InitSingleton();
    if (cache) *cache = found;
    if (!found) {
      engine::log::Error(std::string("Problem during the creation of ") + T::kTypeName);
      return nullptr;
    }
    found->Init();
    return found;
  }

  // Finds the component of exactly type T in the loaded scenes, or creates one on a new node.
  static T* InitSingleton() {
    engine::Engine* running = engine::Engine::TryGet();
    if (!running) return nullptr;
    // A scene going live wakes its nodes one after another, so a node further down is not yet
    // active in the hierarchy when an earlier one asks: look at the nodes' own active flags.
    for (T* candidate : running->scenes().template FindObjectsOfType<T>(true)) {
      if (typeid(*candidate) == typeid(T) && IsActiveInTree(candidate->node())) return candidate;
    }
    engine::Scene* scene = running->scenes().activeScene();
    if (!scene) return nullptr;
    return scene->CreateNode(T::kTypeName)->template AddComponent<T>();
  }

  static bool IsActiveInTree(const engine::Node& node) {
    for (const engine::Node* n = &node; n; n = n->parent()) {
      if (!n->activeSelf()) return false;
    }
    return true;
  }

  // Whether an instance is cached now (nothing is created).
  static bool HasInstance() {
    engine::Engine* running = engine::Engine::TryGet();
    const Cache* cache = running ? running->FindState<Cache>() : nullptr;
    return cache && cache->m_Instance.get() != nullptr;
  }

  // The cached instance, or nullptr: never finds or creates one (for lookups that run where
  // the singleton may not belong, such as every tap in a menu scene).
  static T* CachedInstance() {
    engine::Engine* running = engine::Engine::TryGet();
    const Cache* cache = running ? running->FindState<Cache>() : nullptr;
    return cache ? cache->m_Instance.get() : nullptr;
  }

  const char* TypeName() const override { return T::kTypeName; }

 private:
  // One per engine (Engine::State).
  struct Cache {
    engine::Ref<T> m_Instance;
  };
};

}  // namespace keyhole
