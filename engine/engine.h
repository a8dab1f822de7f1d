// Engine: owns the subsystems and runs frames.
//
// One frame: backend events and input, the input hooks (the toolkit's touch dispatcher), a back
// key press offered to the back handlers, the tasks other threads posted to the main thread, due
// Starts, Updates, delayed calls and routines, LateUpdates, the physics world filing the
// colliders that moved, rendering (the render hooks record the frame's draw commands; the
// backend draws and presents them unless they equal the last frame's), end-of-frame
// destruction, then a pending scene load. A paced backend (a window) first waits for the frame
// to be due.
//
// Several engines may exist in one process (tests run two games side by side); each owns all the
// state of its game. Code that has no engine at hand (the free functions below, singletons'
// Instance(), Destroy) reaches the *current* engine of its thread: the one being constructed,
// running a frame or being destroyed, else the one last made current (MakeCurrent), else the
// engine created last that is still alive. See "Per-engine state" in docs/engine.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/application.h"
#include "engine/backend.h"
#include "engine/draw_list.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/main_thread.h"
#include "engine/physics.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace keyhole::engine {

class Camera;
class LogCapture;

struct EngineConfig {
  std::string backend = "auto";
  int width = 1280;
  int height = 720;
  std::filesystem::path contentDir;
  std::filesystem::path dataDir;
  std::optional<std::string> language;
  double fixedStep = 1.0 / 60.0;
  std::string title = "Keyhole";
  // Draw and present every frame. Benchmarks of frame logic turn it off.
  bool renderFrames = true;
  // Keep a window's frames to the display's pace (vsync or a frame cap). Benchmarks that time
  // frames on the sdl backend turn it off.
  bool pacedFrames = true;
  // How the sdl backend draws (engine/backend.h).
  WindowDrawing drawing = WindowDrawing::Auto;
  // Install the registered plugins (toolkit, game, content loader). Engine-only tests and
  // benchmarks turn it off.
  bool installPlugins = true;
  // Echo this engine's log lines to the console (the process-wide switch must be on too).
  bool logToConsole = true;
  // A capture that takes this engine's log lines from its very first one (tests). Not owned.
  LogCapture* logCapture = nullptr;
};

using HookToken = uint64_t;

class Engine {
 public:
  explicit Engine(EngineConfig config);
  // Finish(), then the memory is freed and the backend closed.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The current engine of this thread (see the top of this file). Get asserts there is one.
  static Engine& Get();
  static Engine* TryGet() { return current_; }
  // Makes this engine the current one of this thread, for code run between its frames.
  void MakeCurrent() { current_ = this; }
  // Ends the world: the posted tasks are dropped, the plugins uninstalled, the
  // scenes torn down (every OnDisable and OnDestroy), the routines ended and the states ended in
  // reverse order of creation (transfers cancelled and joined). What is left is memory, the
  // resource caches and the backend, which the destructor frees and closes. No frame runs after
  // it; a second call does nothing. The game program calls it before a release build's exit,
  // which leaves the rest to the system.
  void Finish();
  // A number no other engine of this process has (log captures follow an engine by it).
  uint64_t serial() const { return serial_; }

  // Per-engine state of the upper layers: one object of each type T, made (default-constructed)
  // on first use and ended with the engine after its scenes, in reverse order of creation.
  // Plugins make theirs as they install; State<T>() then is a bounds check and a load.
  template <class T>
  T& State();
  // The object of type T if one was made, else nullptr (nothing is made).
  template <class T>
  T* FindState() const;

  // Runs one frame.
  void Step();
  // Runs frames until quit is requested (or maxFrames have run, when positive).
  void Run(int64_t maxFrames = -1);

  const EngineConfig& config() const { return config_; }
  Backend& backend() { return *backend_; }
  SceneManager& scenes() { return scenes_; }
  Time& time() { return time_; }
  Input& input() { return input_; }
  Physics& physics() { return physics_; }
  Resources& resources() { return resources_; }
  Application& app() { return app_; }
  RoutineScheduler& routines() { return routines_; }
  // The software canvas the backend draws frames on (headless, and the sdl backend drawing into
  // its window's surface); an empty one on the sdl backend drawing through a renderer.
  const Canvas& canvas() const;
  // The screen in pixels, at least 1 x 1 (a minimised window is not 0 wide).
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  bool inFrame() const { return inFrame_; }

  // Called every frame after input is applied, before Starts (lower order first).
  HookToken AddInputHook(int order, std::function<void()> hook);
  // Called every frame to record the frame's drawing (lower order first, over the clear colour).
  HookToken AddRenderHook(int order, std::function<void(DrawList&)> hook);
  void RemoveHook(HookToken token);
  Color clearColor = Color::Black();
  // Frames the backend drew and showed; a frame that records what the last one did is not
  // drawn again and does not count.
  int64_t presentedFrames() const { return presentedFrames_; }

  // Setting nodes aside instead of destroying them, for tools that explore a level and return to
  // earlier states (keyhole solve). While a keeper is installed it hears of every object whose
  // destruction comes due at the end of the frame (before it goes), and a node it claims (true)
  // is not torn down: it leaves its scene (its components
  // get OnDisable as it goes inactive, not OnDestroy) and waits aside, and every Ref to it, its
  // components and its descendants reads none, as after a destruction; routines and delayed
  // calls they own wait. PutBack returns it to its parent at its old place (the Refs read it
  // again); SetAsideNow does at once what a due destruction does. Both outside frames only.
  // Nodes still aside when the keeper is replaced or the engine ends are destroyed then.
  void SetKeeper(std::function<bool(const Object&)> claims);
  bool IsSetAside(const Node& node) const;
  void SetAsideNow(Node& node);
  // False when the node is not aside or its parent is gone.
  bool PutBack(Node& node);
  // Counts changes of node activity, component enabled flags and local transforms (for tools
  // that capture level states and skip what did not change since their last look).
  uint64_t stateSerial() const { return stateSerial_; }
  static void NoteStateChange() {
    if (current_) ++current_->stateSerial_;
  }

  // Runs the Starts that are due now, between frames (tools that wake a whole level at once).
  void RunStartsNow() { RunStarts(); }
  // Whether anything waits for the end of a frame: destruction, Starts, a scene load.
  bool HasFrameWorkPending() const {
    return !destroyQueue_.empty() || !pendingStarts_.empty() || scenes_.HasPendingLoad();
  }

  // Writes the last frame shown as PNG (the backend's pixels: the canvas, or the window's).
  bool SaveScreenshot(const std::filesystem::path& file) const;

  // Reports the components a watch picks as they turn on (enabled on an active node) and off,
  // so a subsystem can keep lists of them instead of searching the scenes every frame (the
  // toolkit's draw lists follow widgets, overlay drawers and particle sources so). `pick` is
  // asked once per component, the first time it turns on, and gives a nonzero kind for what it
  // watches (the answer for a dynamic type is kept). `changed` hears each change with that kind
  // and a slot of the component's own, -1 at first, that the watch keeps: the engine reports
  // on only while the slot is negative and off only while it is not. One watch per engine.
  struct ComponentWatch {
    std::function<uint8_t(const Component&)> pick;
    std::function<void(Component&, uint8_t kind, bool on, int& slot)> changed;
  };
  void SetComponentWatch(ComponentWatch watch);

  // Enabled cameras in the order they were enabled.
  const std::vector<Camera*>& cameras() const { return cameras_; }
  // Renewed whenever a camera joins or leaves that list.
  uint64_t camerasVersion() const { return camerasVersion_; }

  // Work posted from other threads, drained once per frame (see main_thread.h).
  MainThreadQueue& mainThread() { return mainThread_; }
  // Who answers the back key this frame (see input.h).
  BackKeyStack& backKey() { return backKey_; }

 private:
  // Internals driven by components, cameras and the destruction functions of object.h.
  friend class Component;
  friend class Camera;
  friend void Destroy(Object* object);
  friend void DestroyImmediate(Object* object);
  void OnComponentOn(Component* component);
  void OnComponentOff(Component* component);
  // The per-frame lists of a component that is on and started (idle ones stay out).
  void JoinFrameLists(Component* component);
  void LeaveFrameLists(Component* component);
  void OnComponentGone(Component* component);
  // Deferred destruction (see Destroy in object.h).
  void RequestDestroy(Object* object);
  // Destroys everything requested so far (run at the end of each frame).
  void FlushDestroyed();
  void DestroyNow(Object* object);
  void SetAside(Node& node);
  void DropSetAside();

  struct Hook {
    HookToken token;
    int order;
    std::function<void()> input;
    std::function<void(DrawList&)> render;
  };
  void Watch(Component* component, bool on);
  void RunStarts();
  void RunUpdates(std::vector<Component*>& list, bool late);
  void CompactLists();
  void Render();
  void BroadcastPause(bool paused);

  // Thread-local and constant-initialised, so reading it is one load with no guard.
  static inline thread_local constinit Engine* current_ = nullptr;
  static uint32_t NextStateIndex();
  template <class T>
  static uint32_t StateIndex() {
    static const uint32_t index = NextStateIndex();
    return index;
  }
  void EndStates();

  uint64_t serial_ = 0;
  uint64_t stateSerial_ = 0;
  EngineConfig config_;
  std::unique_ptr<Backend> backend_;
  SceneManager scenes_;
  Time time_;
  Input input_;
  Physics physics_;
  Resources resources_;
  Application app_;
  RoutineScheduler routines_;
  int screenWidth_ = 1;
  int screenHeight_ = 1;
  // This frame's drawing and the one shown last (swapped after each frame shown).
  DrawList frame_;
  DrawList shown_;
  int64_t presentedFrames_ = 0;
  Canvas noCanvas_;
  ComponentWatch watch_;
  std::unordered_map<std::type_index, uint8_t> watchKinds_;
  std::vector<InputEvent> events_;
  std::vector<Hook> inputHooks_;
  std::vector<Hook> renderHooks_;
  HookToken lastHook_ = 0;
  // Ids, not pointers: a component destroyed before its Start simply fails the lookup, so
  // destruction never has to search these lists.
  std::vector<ObjectId> pendingStarts_;
  std::vector<ObjectId> startsRunning_;
  std::vector<Component*> updates_;
  std::vector<Component*> lateUpdates_;
  bool listsDirty_ = false;
  std::vector<ObjectId> destroyQueue_;
  // Nodes set aside (see SetKeeper), with where they were.
  struct AsideNode {
    std::unique_ptr<Node> node;
    Node* parent = nullptr;
    ObjectId parentId;
    Scene* scene = nullptr;
    size_t index = 0;
  };
  std::function<bool(const Object&)> keeper_;
  std::vector<AsideNode> aside_;
  std::vector<Camera*> cameras_;
  uint64_t camerasVersion_ = 0;
  bool inFrame_ = false;
  bool finished_ = false;
  std::vector<std::function<void(Engine&)>> uninstalls_;
  MainThreadQueue mainThread_;
  BackKeyStack backKey_;
  // Indexed by StateIndex<T>(); `stateOrder_` remembers creation order for the teardown.
  std::vector<std::shared_ptr<void>> states_;
  std::vector<uint32_t> stateOrder_;
};

template <class T>
T& Engine::State() {
  const uint32_t index = StateIndex<T>();
  if (index < states_.size() && states_[index]) return *static_cast<T*>(states_[index].get());
  if (index >= states_.size()) states_.resize(index + 1);
  auto made = std::make_shared<T>();
  T& state = *made;
  states_[index] = std::move(made);
  stateOrder_.push_back(index);
  return state;
}

template <class T>
T* Engine::FindState() const {
  const uint32_t index = StateIndex<T>();
  return index < states_.size() ? static_cast<T*>(states_[index].get()) : nullptr;
}

// Shortcuts to the current engine's subsystems.
inline Engine& engine() {
  return Engine::Get();
}
inline SceneManager& scenes() {
  return Engine::Get().scenes();
}
inline Time& time() {
  return Engine::Get().time();
}
inline Input& input() {
  return Engine::Get().input();
}
inline Physics& physics() {
  return Engine::Get().physics();
}
inline Resources& resources() {
  return Engine::Get().resources();
}
inline Application& app() {
  return Engine::Get().app();
}
inline RoutineScheduler& routines() {
  return Engine::Get().routines();
}
inline int screenWidth() {
  return Engine::Get().screenWidth();
}
inline int screenHeight() {
  return Engine::Get().screenHeight();
}

}  // namespace keyhole::engine
