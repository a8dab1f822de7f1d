// SceneSingleton<T>: the lazy Instance of the game's singleton components.
//
// Instance returns the cached component while its node lives; otherwise it searches every loaded
// scene for a component of exactly type T, and when there is none creates a node named after the
// type in the active scene with a T on it. Init() runs once on each instance so obtained.
#pragma once

#include <typeinfo>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/node.h"

namespace keyhole {

template <class T>
class SceneSingleton : public engine::Component {
 public:
  // Called once when the instance is first fetched; does nothing here.
  virtual void Init() {}
  void Reinit() { Init(); }

  static T* Instance() {
    if (T* cached = m_Instance.get(); cached && !cached->IsDestroyRequested()) return cached;
    T* found = InitSingleton();
    m_Instance = found;
    if (!found) {
      engine::log::Error("Problem during the creation of {}", T::kSingletonName);
      return nullptr;
    }
    found->Init();
    return found;
  }

  // The instance when one is cached and alive, without creating one.
  static T* Existing() { return m_Instance.get(); }

 private:
  static T* InitSingleton() {
    engine::Engine* engine = engine::Engine::TryGet();
    if (!engine) return nullptr;
    for (T* candidate : engine->scenes().template FindObjectsOfType<T>(true)) {
      if (typeid(*candidate) == typeid(T) && !candidate->IsDestroyRequested()) return candidate;
    }
    engine::Scene* scene = engine->scenes().activeScene();
    if (!scene) return nullptr;
    engine::Node* node = scene->CreateNode(T::kSingletonName);
    return node->template AddComponent<T>();
  }

  static inline engine::Ref<T> m_Instance;
};

}  // namespace keyhole
