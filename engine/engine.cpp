/*
 * Drives the frame loop and owns the order in which objects start, update and end. Each Step takes
 * input, runs hooks and posted tasks, then starts, updates, routines and late updates, and finally
 * draws, destroys what was requested and loads a pending scene. Components enter and leave the
 * update lists through slots they store themselves; lists are only compacted between passes.
 * Destroyed nodes are either deleted or, when a keeper claims them, set aside with their former
 * place so that PutBack can restore them.
 */
#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <typeinfo>

#include "engine/assert.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/plugin.h"

namespace keyhole::engine {

namespace {

// The engines alive on this thread, oldest first: when the current one ends, the newest of the
// others becomes current.
std::vector<Engine*>& LiveEngines() {
  thread_local std::vector<Engine*> live;
  return live;
}

// Pre-increment of an atomic: serials start at 1 and stay distinct between engines created on
// different threads.
uint64_t NextSerial() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

uint32_t Engine::NextStateIndex() {
  // Assigned once per state type, as each type is first used; never changes afterwards.
  static std::atomic<uint32_t> next{0};
  return next++;
}

Engine::Engine(EngineConfig config) : serial_(NextSerial()), config_(std::move(config)) {
  // Comes first in the body, so that the plugin installers below already reach this engine through
  // Get().
  current_ = this;
  LiveEngines().push_back(this);
  if (config_.logCapture) config_.logCapture->Follow(*this);
  BackendConfig backendConfig{config_.width,     config_.height,      config_.title,
                              config_.fixedStep, config_.pacedFrames, config_.drawing};
  backend_ = CreateBackend(config_.backend, backendConfig);
  // Clamped to 1 here and in Step, so a backend reporting a zero size never gives a frame of zero
  // width or height.
  screenWidth_ = std::max(1, backend_->width());
  screenHeight_ = std::max(1, backend_->height());

  resources_.SetContentRoot(config_.contentDir);
  resources_.SetAudioDevice(&backend_->audio());

  std::filesystem::path data = config_.dataDir.empty() ? DefaultDataPath() : config_.dataDir;
  std::error_code error;
  std::filesystem::create_directories(data, error);
  // A failure here is only logged: the path is still set below and the engine starts without the
  // folder.
  if (error) log::Error("Cannot create the data folder {}: {}", data.string(), error.message());
  app_.SetPersistentDataPath(data);
  app_.OverrideSystemLanguage(config_.language);
  app_.urlOpener = [this](const std::string& url) { return backend_->OpenURL(url); };
  app_.pauseHandler = [this](bool paused) { BroadcastPause(paused); };

  if (config_.installPlugins) {
    for (const EnginePlugin& plugin : Plugins()) {
      if (plugin.install) plugin.install(*this);
      if (plugin.uninstall) uninstalls_.push_back(plugin.uninstall);
    }
  }
}

// Runs once; the destructor calls it again harmlessly. This engine is made current for the
// duration, because handlers and plugins reach it through Get(), and the engine that was current
// before is restored at the end.
void Engine::Finish() {
  if (finished_) return;
  finished_ = true;
  Engine* wasCurrent = current_;
  current_ = this;
  // Tasks still posted would find a world being torn down; drop them, and refuse later posts.
  mainThread_.Close();
  for (auto it = uninstalls_.rbegin(); it != uninstalls_.rend(); ++it)
    (*it)(*this);
  // Cleared before the scenes end: with a keeper still in place, DestroyNow could set nodes aside
  // again after DropSetAside had emptied the list.
  keeper_ = nullptr;
  DropSetAside();
  // Scenes end while the engine is still reachable, so OnDestroy handlers may use it.
  for (Scene* scene : scenes_.loadedScenes())
    scene->DestroyAll();
  // OnDestroy handlers may have queued further objects; they must go before the routines and
  // states do.
  FlushDestroyed();
  routines_.Clear();
  EndStates();
  if (wasCurrent) current_ = wasCurrent;
}

Engine::~Engine() {
  Engine* wasCurrent = current_;
  Finish();
  current_ = this;
  std::erase(LiveEngines(), this);
  // Ending an engine that is not current leaves the current one alone. With A made before B,
  // destroying B while it is current makes A current; destroying A then leaves none.
  if (wasCurrent && wasCurrent != this) {
    current_ = wasCurrent;
  } else {
    current_ = LiveEngines().empty() ? nullptr : LiveEngines().back();
  }
}

void Engine::EndStates() {
  // Reverse order of creation: a state made later may use one made earlier while it ends.
  while (!stateOrder_.empty()) {
    uint32_t index = stateOrder_.back();
    stateOrder_.pop_back();
    // Moved to a local first, so the slot is already empty while the state's destructor runs.
    std::shared_ptr<void> ending = std::move(states_[index]);
    ending.reset();
  }
  states_.clear();
}

Engine& Engine::Get() {
  KEYHOLE_ASSERT(current_, "no current Engine on this thread");
  return *current_;
}

// The order matters: starts come before updates, so a component started this frame also gets its
// first Update in it, and destruction waits until after rendering, so component pointers stay
// valid through the passes.
void Engine::Step() {
  KEYHOLE_ASSERT(!finished_, "a frame after Finish");
  current_ = this;
  if (config_.renderFrames) backend_->WaitForFrame();
  inFrame_ = true;
  events_.clear();
  bool quit = false;
  backend_->PollEvents(events_, quit);
  // Only asks to quit: this frame still runs to its end, and Run stops before the next one.
  if (quit) app_.Quit();
  screenWidth_ = std::max(1, backend_->width());
  screenHeight_ = std::max(1, backend_->height());
  double step = backend_->NextFrameStep();
  time_.BeginFrame(step);
  input_.BeginFrame(events_);
  for (size_t i = 0; i < inputHooks_.size(); ++i)
    inputHooks_[i].input();
  if (input_.GetKeyDown(KeyCode::Escape)) backKey_.Offer();
  mainThread_.Drain();

  RunStarts();
  RunUpdates(updates_, false);
  routines_.Run(time_.time(), time_.frameCount());
  RunUpdates(lateUpdates_, true);
  physics_.Sync();
  backend_->audio().Advance(step);

  if (config_.renderFrames) Render();
  FlushDestroyed();
  // Must stay outside RunUpdates: it moves entries and shortens the lists, which would break the
  // index and count of a running pass.
  CompactLists();
  inFrame_ = false;
  // Runs with inFrame_ already false, so calls that assert being outside a frame are allowed
  // during the load.
  scenes_.RunPendingLoad();
}

// Zero or a negative maxFrames means no limit; 3 runs frames 0, 1 and 2. If quitting was requested
// beforehand, no frame runs.
void Engine::Run(int64_t maxFrames) {
  for (int64_t frame = 0; !app_.quitRequested(); ++frame) {
    if (maxFrames > 0 && frame >= maxFrames) break;
    Step();
  }
}

void Engine::RunStarts() {
  if (pendingStarts_.empty()) return;
  // Components queued by a Start handler land in the now empty pendingStarts_ and wait for the
  // next frame, leaving this loop's vector untouched. Ids are queued rather than pointers because
  // a component may be gone by now.
  startsRunning_.swap(pendingStarts_);
  for (ObjectId id : startsRunning_) {
    auto* c = static_cast<Component*>(ObjectRegistry::Lookup(id));
    if (!c) continue;
    // Cleared before the checks, so a component that was switched off while waiting can be queued
    // again when it comes back on.
    c->inPendingStarts_ = false;
    if (!c->on_ || c->startCalled_) continue;
    // Set before the call, so a Start that throws is not tried again; the component still joins
    // the updates afterwards.
    c->startCalled_ = true;
    try {
      c->Start();
    } catch (const std::exception& error) {
      log::Exception(error);
    }
    // The second visit to OnComponentOn: startCalled_ is now true, so it goes on to the frame
    // lists instead of the queue.
    if (c->on_) OnComponentOn(c);
  }
  startsRunning_.clear();
}

void Engine::RunUpdates(std::vector<Component*>& list, bool late) {
  // Components that join during this pass wait for the next frame.
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    // Read by index each time, since an Update may append to the list and reallocate it. A null
    // entry is a component that left since the last compaction.
    Component* c = list[i];
    if (!c) continue;
    try {
      if (late) {
        c->LateUpdate();
      } else {
        c->Update();
      }
    } catch (const std::exception& error) {
      log::Exception(error);
    }
  }
}

void Engine::CompactLists() {
  if (!listsDirty_) return;
  listsDirty_ = false;
  // Slides the survivors down in their order and rewrites their slots: A, null, C becomes A, C,
  // and C's slot goes from 2 to 1.
  auto compact = [](std::vector<Component*>& list, int Component::*slot) {
    size_t out = 0;
    for (Component* c : list) {
      if (!c) continue;
      c->*slot = static_cast<int>(out);
      list[out++] = c;
    }
    list.resize(out);
  };
  compact(updates_, &Component::updateSlot_);
  compact(lateUpdates_, &Component::lateUpdateSlot_);
}

void Engine::OnComponentOn(Component* c) {
  // A scene of another engine woken while this one is current would join the wrong frame lists.
  KEYHOLE_ASSERT(
      c->node_->scene() == scenes_.activeScene() || c->node_->scene() == &scenes_.persistentScene(),
      "a component of another engine's scene: make that engine current first");
  Watch(c, true);
  if (!c->startCalled_) {
    if (!c->inPendingStarts_) {
      c->inPendingStarts_ = true;
      pendingStarts_.push_back(c->GetObjectId());
    }
    return;
  }
  // An idle component stays on and watched but gets no updates.
  if (!c->idle_) JoinFrameLists(c);
}

// A negative slot means "not in the list", so joining twice adds nothing. New entries go at the
// end, which keeps them beyond the count a running pass took.
void Engine::JoinFrameLists(Component* c) {
  if (c->hasUpdate_ && c->updateSlot_ < 0) {
    c->updateSlot_ = static_cast<int>(updates_.size());
    updates_.push_back(c);
  }
  if (c->hasLateUpdate_ && c->lateUpdateSlot_ < 0) {
    c->lateUpdateSlot_ = static_cast<int>(lateUpdates_.size());
    lateUpdates_.push_back(c);
  }
}

// A start still queued is not removed here; RunStarts drops it if the component is still off by
// then.
void Engine::OnComponentOff(Component* c) {
  Watch(c, false);
  LeaveFrameLists(c);
}

void Engine::LeaveFrameLists(Component* c) {
  if (c->updateSlot_ >= 0) {
    // Nulled rather than erased: erasing would shift later components away from their stored slots
    // and make a running pass skip one. CompactLists closes the gap.
    updates_[c->updateSlot_] = nullptr;
    c->updateSlot_ = -1;
    listsDirty_ = true;
  }
  if (c->lateUpdateSlot_ >= 0) {
    lateUpdates_[c->lateUpdateSlot_] = nullptr;
    c->lateUpdateSlot_ = -1;
    listsDirty_ = true;
  }
}

void Engine::OnComponentGone(Component* c) {
  OnComponentOff(c);
  // Routines are stopped only here; OnComponentOff by itself leaves them running.
  routines_.StopAll(c);
}

HookToken Engine::AddInputHook(int order, std::function<void()> hook) {
  Hook entry{++lastHook_, order, std::move(hook), nullptr};
  // upper_bound inserts after equal orders, so hooks of the same order run as they were added:
  // with orders 10, 20, another 10 goes to index 1.
  auto at = std::upper_bound(inputHooks_.begin(), inputHooks_.end(), order,
                             [](int o, const Hook& h) { return o < h.order; });
  inputHooks_.insert(at, std::move(entry));
  return lastHook_;
}

HookToken Engine::AddRenderHook(int order, std::function<void(DrawList&)> hook) {
  Hook entry{++lastHook_, order, nullptr, std::move(hook)};
  auto at = std::upper_bound(renderHooks_.begin(), renderHooks_.end(), order,
                             [](int o, const Hook& h) { return o < h.order; });
  renderHooks_.insert(at, std::move(entry));
  return lastHook_;
}

// Both kinds of hook draw tokens from one counter, so a token matches in at most one list; an
// unknown token removes nothing.
void Engine::RemoveHook(HookToken token) {
  auto matches = [&](const Hook& h) { return h.token == token; };
  std::erase_if(inputHooks_, matches);
  std::erase_if(renderHooks_, matches);
}

void Engine::Render() {
  frame_.Begin(screenWidth_, screenHeight_, clearColor, &shown_);
  for (size_t i = 0; i < renderHooks_.size(); ++i)
    renderHooks_[i].render(frame_);
  // Asked every frame, so a loss reported during an idle stretch is not left for later.
  const bool lost = backend_->TakeRedrawRequest();
  // On a skipped frame shown_ stays the reference, and the next Begin discards frame_. The first
  // frame cannot match, because shown_ was never begun and its size is still zero.
  if (!lost && frame_.Matches()) return;
  backend_->Present(frame_);
  // Start-up ends here: benchmarks time the game program's start by this line.
  if (++presentedFrames_ == 1) log::Info("First frame shown");
  // The presented list becomes the next reference without a copy, and the old reference's memory
  // serves the next recording.
  std::swap(frame_, shown_);
}

const Canvas& Engine::canvas() const {
  const Canvas* drawn = backend_->canvas();
  return drawn ? *drawn : noCanvas_;
}

void Engine::SetComponentWatch(ComponentWatch watch) {
  watch_ = std::move(watch);
  watchKinds_.clear();
}

// Reports a component only when its watched state changes; a slot of 0 or more counts as watched.
// The kind is picked once per concrete type, then kept in the component, and kind 0 means the type
// is not watched.
void Engine::Watch(Component* c, bool on) {
  if (!watch_.changed || (!on && c->watchSlot_ < 0)) return;
  if (c->watchKind_ == Component::kKindUnknown) {
    const Component& each = *c;
    auto [at, added] = watchKinds_.try_emplace(std::type_index(typeid(each)), 0);
    if (added) at->second = watch_.pick(each);
    c->watchKind_ = at->second;
  }
  if (c->watchKind_ == 0 || (c->watchSlot_ >= 0) == on) return;
  watch_.changed(*c, c->watchKind_, on, c->watchSlot_);
}

// The flag lets each object be queued only once. The id is stored because the object may go
// earlier, for example a component whose node is destroyed first; the flush then finds nothing and
// passes on.
void Engine::RequestDestroy(Object* object) {
  if (!object || object->destroyRequested_) return;
  object->destroyRequested_ = true;
  destroyQueue_.push_back(object->GetObjectId());
}

void Engine::FlushDestroyed() {
  // Destruction may request more destruction (OnDestroy handlers); run until none is left.
  while (!destroyQueue_.empty()) {
    std::vector<ObjectId> batch;
    // Swapped out so that requests made during destruction go into a fresh queue, not the vector
    // being walked; the outer loop picks them up as the next batch.
    batch.swap(destroyQueue_);
    for (ObjectId id : batch) {
      if (Object* object = ObjectRegistry::Lookup(id)) DestroyNow(object);
    }
  }
}

void Engine::DestroyNow(Object* object) {
  // The keeper is asked about any object, but its answer counts only for nodes; components and
  // assets are destroyed regardless.
  bool keep = keeper_ && keeper_(*object);
  if (auto* node = dynamic_cast<Node*>(object)) {
    if (keep) {
      SetAside(*node);
      return;
    }
    // Teardown comes before detaching, so its handlers still see the node in its place in the
    // tree.
    node->TearDown();
    std::unique_ptr<Node> owned = node->DetachFromOwner();
    if (!owned) log::Warning("Destroyed node {} had no owner", node->name());
    return;  // `owned` deletes the node, its children and its components here
  }
  if (auto* component = dynamic_cast<Component*>(object)) {
    component->TearDown();
    component->node_->RemoveComponent(component);
    return;
  }
  for (Scene* scene : scenes_.loadedScenes()) {
    if (scene->RemoveAsset(object)) return;
  }
  log::Warning("Destroy: {} is owned by no scene", object->GetName());
}

namespace {

// Every node and component of a subtree.
template <class F>
void ForSubtree(Node& top, F&& each) {
  top.VisitDepthFirst(true, [&](const Node& n) {
    auto& node = const_cast<Node&>(n);
    each(static_cast<Object&>(node));
    for (const auto& component : node.components())
      each(static_cast<Object&>(*component));
    return true;
  });
}

}  // namespace

// Nodes held for the previous keeper are destroyed first; they can no longer be put back.
void Engine::SetKeeper(std::function<bool(const Object&)> claims) {
  DropSetAside();
  keeper_ = std::move(claims);
}

bool Engine::IsSetAside(const Node& node) const {
  return std::any_of(aside_.begin(), aside_.end(),
                     [&](const AsideNode& a) { return a.node.get() == &node; });
}

void Engine::SetAsideNow(Node& node) {
  KEYHOLE_ASSERT(!inFrame_, "SetAsideNow inside a frame");
  if (IsSetAside(node)) return;
  // Marks the node as RequestDestroy would, so a later Destroy on it is ignored until PutBack
  // clears the flag.
  node.destroyRequested_ = true;
  SetAside(node);
}

void Engine::SetAside(Node& node) {
  AsideNode entry;
  // The place is noted before detaching, while the node still has it. The parent's id goes along
  // with the pointer, because the parent may be deleted before PutBack and its address used by
  // another object.
  entry.parent = node.parent();
  entry.parentId = entry.parent ? entry.parent->GetObjectId() : ObjectId{};
  entry.scene = node.scene();
  int index = node.siblingIndex();
  entry.index = index < 0 ? 0 : static_cast<size_t>(index);
  entry.node = node.DetachFromOwner();
  if (!entry.node) {
    log::Warning("Node {} set aside had no owner", node.name());
    return;
  }
  node.SetScene(nullptr);
  node.RefreshHierarchyActive();
  ForSubtree(node, [](Object& object) { ObjectRegistry::Suspend(object); });
  aside_.push_back(std::move(entry));
}

// Returns false and leaves the node aside when its place is gone: the parent was destroyed, or a
// root's scene is no longer loaded. A parent that is itself set aside still counts as present.
bool Engine::PutBack(Node& node) {
  KEYHOLE_ASSERT(!inFrame_, "PutBack inside a frame");
  auto it = std::find_if(aside_.begin(), aside_.end(),
                         [&](const AsideNode& a) { return a.node.get() == &node; });
  if (it == aside_.end()) return false;
  Node* parent = it->parent;
  // Compares pointers without dereferencing the parent, which may be deleted at this point.
  if (parent && ObjectRegistry::Lookup(it->parentId) != parent &&
      !ObjectRegistry::IsSuspended(it->parentId)) {
    return false;
  }
  Scene* scene = it->scene;
  if (!parent) {
    std::vector<Scene*> loaded = scenes_.loadedScenes();
    if (std::find(loaded.begin(), loaded.end(), scene) == loaded.end()) return false;
  }
  // Ownership and index are taken out before the erase, which would otherwise delete the node and
  // invalidates the iterator.
  std::unique_ptr<Node> owned = std::move(it->node);
  size_t index = it->index;
  aside_.erase(it);
  ForSubtree(node, [](Object& object) { ObjectRegistry::Resume(object); });
  node.destroyRequested_ = false;
  auto& siblings = parent ? parent->children_ : scene->roots_;
  // The old index is clamped because siblings may have gone meanwhile: index 5 among 3 remaining
  // siblings appends at 3.
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())),
                  std::move(owned));
  node.parent_ = parent;
  node.SetScene(parent ? parent->scene() : scene);
  // The parent may have moved, so a cached world transform cannot be relied on.
  node.transform().MarkWorldDirty();
  node.RefreshHierarchyActive();
  return true;
}

void Engine::DropSetAside() {
  std::vector<AsideNode> dropping;
  // Swapped out so that a node set aside during these teardowns does not change the vector being
  // walked.
  dropping.swap(aside_);
  for (AsideNode& entry : dropping) {
    // Undoes the suspension from SetAside, so teardown meets the registry as it would for a node
    // destroyed directly.
    ForSubtree(*entry.node, [](Object& object) { ObjectRegistry::Resume(object); });
    entry.node->TearDown();
    entry.node.reset();
  }
}

void Engine::BroadcastPause(bool paused) {
  for (Scene* scene : scenes_.loadedScenes()) {
    scene->VisitNodes(true, [&](const Node& n) {
      for (const auto& c : n.components()) {
        // Components that have not awoken yet, or have already had their destroy call, are passed
        // over.
        if (c->awakeCalled_ && !c->destroyCalled_) c->OnApplicationPause(paused);
      }
      return true;
    });
  }
}

bool Engine::SaveScreenshot(const std::filesystem::path& file) const {
  Image shot;
  if (!backend_->ReadPixels(shot)) {
    log::Error("Cannot write {}: no frame has been shown", file.string());
    return false;
  }
  return shot.SavePng(file);
}

// Only queues the object with the current engine: it stays alive until the next flush, near the
// end of a frame or in Finish. Without an object or an engine nothing happens.
void Destroy(Object* object) {
  if (object && Engine::TryGet()) Engine::Get().RequestDestroy(object);
}

void DestroyImmediate(Object* object) {
  Engine* engine = Engine::TryGet();
  KEYHOLE_ASSERT(!engine || !engine->inFrame(), "DestroyImmediate inside a frame: use Destroy");
  // Skips the queue but not the keeper, so a claimed node is set aside here too. If the object was
  // also queued, the flush no longer finds its id.
  if (object && engine) engine->DestroyNow(object);
}

}  // namespace keyhole::engine
