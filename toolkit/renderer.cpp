#include "toolkit/renderer.h"

#include <algorithm>
#include <climits>
#include <typeinfo>
#include <unordered_map>

#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/plugin.h"
#include "toolkit/fonts.h"
#include "toolkit/overlay.h"
#include "toolkit/panel.h"
#include "toolkit/root.h"
#include "toolkit/touch_dispatcher.h"
#include "toolkit/widget.h"

namespace keyhole::toolkit {
namespace {

// How many entries ahead the loops over the lists fetch widgets and nodes.
constexpr size_t kAhead = 4;

// Asks for `count` cache lines of an object from its line `first` on.
void Prefetch(const void* object, int first, int count) {
  const auto* bytes = static_cast<const char*>(object);
  for (int line = first; line < first + count; ++line)
    __builtin_prefetch(bytes + 64 * line);
}

// What the engine's component watch reports to the draw lists.
enum Kind : uint8_t { kNotDrawn = 0, kWidget = 1, kParticles = 2, kOverlay = 3 };

// Hierarchy order across the loaded scenes: the persistent scene first, then the active one;
// within a scene by node, within a node by component.
uint64_t HierarchyKey(const engine::Component& component) {
  const engine::Node& node = component.node();
  const engine::Scene* persistent = &engine::scenes().persistentScene();
  const uint64_t rank = node.scene() == persistent ? 0 : 1;
  uint64_t index = 0;
  const auto& components = node.components();
  while (index < components.size() && components[index].get() != &component)
    ++index;
  return rank << 56 | static_cast<uint64_t>(node.hierarchyOrder()) << 16 |
         std::min<uint64_t>(index, 0xFFFF);
}

// A panel the draw lists know, with the next panel above its node (-1: none).
struct PanelLink {
  const Panel* panel;
  int outer;
};

// One widget or particle source, kept in drawing order.
struct DrawEntry {
  engine::Component* component;  // null once it left (the entry is compacted away)
  int* slot;                     // the component's watch slot: this entry's index
  Widget* widget;                // or
  const engine::ParticleSource* particles;
  const engine::Node* node;  // the component's (a component never changes node)
  int panel = -1;            // the nearest panel on the node or above (a PanelLink), -1: none
  int sortingOrder = 0;
  int depth = 0;
  uint64_t hierarchy = 0;
  bool fresh = true;      // joined since the keys were last computed
  bool anchored = false;  // in the list of anchored widgets when the keys were last read
  // A widget that repeats its draw (Widget::repeatsDraw): what it recorded last (`made`
  // commands, 0 or 1; -1 when nothing is kept) and what from. Kept here, beside the list, so an
  // unchanged widget is drawn again without reading more of it than its revision.
  int8_t made = -1;
  uint32_t madeRevision = 0;
  float madeAlpha = 0.0f;
  uint64_t madeWorld = 0;   // the node's world version
  uint64_t madeCamera = 0;  // the camera's matrix stamp (CameraStamp)
  engine::DrawCommand madeCommand{};
};

// A camera's world-to-screen matrix as last drawn, and a stamp that changes with it.
struct CameraStamp {
  const engine::Camera* camera;
  glm::mat4 toScreen;
  uint64_t stamp;
};

// An anchored widget, placed before drawing, with what put it on the list.
struct AnchoredEntry {
  uint64_t hierarchy;
  Widget* widget;
  int panel;  // its entry's panel (a PanelLink), -1: none
  friend bool operator<(const AnchoredEntry& a, const AnchoredEntry& b) {
    return a.hierarchy < b.hierarchy;
  }
};

struct OverlayEntry {
  engine::Component* component;
  int* slot;
  OverlayDrawer* drawer;
  uint64_t hierarchy = 0;
  bool fresh = true;
};

// Per engine: what is drawn, kept up to date by the component watch (entries join as their
// component turns on and leave as it turns off), so a frame walks these lists and never the
// scenes. Sorting is redone only when membership, the tree or an order key changed.
//
// The order keys (depth, sorting order) and anchors are plain fields that code sets at will, so
// each frame must look at them; the drawing loop does, at each entry as it comes to it, since
// it reads the widget then anyway. When one turns out changed, the frame's recording so far is
// taken back, the keys are read again (sorting if an order changed) and the frame is recorded
// anew. A change of membership, the tree or a panel reads the keys before drawing.
struct DrawLists {
  std::vector<DrawEntry> entries;       // in drawing order once sorted
  std::vector<AnchoredEntry> anchored;  // placed before drawing, in hierarchy order
  std::vector<OverlayEntry> overlays;   // in hierarchy order once sorted
  std::vector<PanelLink> panels;
  std::unordered_map<const engine::Node*, int> panelOfNode;  // memo of NearestPanel
  bool holes = false;                                        // entries left
  size_t left = 0;        // entries left since the last compaction
  bool walking = false;   // a drawing loop walks the entries (by index)
  bool unsorted = false;  // entries joined or an order key changed
  bool rekey = true;      // the keys and anchors must be read before drawing
  bool overlaysChanged = false;
  bool panelsChanged = true;  // a panel woke or ended: look every panel up again
  uint64_t persistentVersion = 0;
  uint64_t activeVersion = 0;
  int64_t sorts = 0;
  std::vector<engine::Camera*> cameras;
  std::vector<CameraStamp> stamps;      // of `cameras`, in the same order
  std::vector<CameraStamp> lastStamps;  // the last frame's (kept for their memory)
  uint64_t lastStamp = 0;

  void Join(engine::Component& component, uint8_t kind, int& slot);
  void Leave(uint8_t kind, int& slot);
  // Brings the lists up to date before a frame draws; with `readKeys` the order keys and
  // anchors are read as well (else only when something asked for it).
  void Refresh(bool readKeys);
  // Drops the entries of widgets that left. Never while a drawing loop walks the entries (it
  // goes by index); also run before each frame's input, since a frame that is not drawn (the
  // level tools run without drawing) would otherwise keep every hole.
  void Compact();
  void RefreshOverlays();
  // Whether an entry's order keys or anchoring differ from those it was sorted and listed by.
  bool KeysChanged(const DrawEntry& entry) const;
  // Places the anchored widgets; false (nothing placed) when the list is stale.
  bool PlaceAnchored();

 private:
  int NearestPanel(const engine::Node& node);
  void Key(DrawEntry& entry);
  void ReadKeys();
  void Sort();
};

void DrawLists::Join(engine::Component& component, uint8_t kind, int& slot) {
  if (kind == kOverlay) {
    slot = static_cast<int>(overlays.size());
    overlays.push_back({&component, &slot, engine::CachedCast<OverlayDrawer>(&component)});
    overlaysChanged = true;
    return;
  }
  // Between frames that are not drawn or run (a level state's restores turn many widgets off
  // and on) the holes would pile up without bound: when they are most of the list it is
  // compacted here, as the next frame's input would.
  if (!walking && left > 32 && left * 2 > entries.size()) Compact();
  slot = static_cast<int>(entries.size());
  if (kind == kWidget) {
    entries.push_back(
        {&component, &slot, static_cast<Widget*>(&component), nullptr, &component.node()});
  } else {
    entries.push_back({&component, &slot, nullptr,
                       static_cast<const engine::ParticleSource*>(&component), &component.node()});
  }
  unsorted = true;
}

void DrawLists::Leave(uint8_t kind, int& slot) {
  if (kind == kOverlay) {
    overlays[slot].component = nullptr;
    overlaysChanged = true;
  } else {
    entries[slot].component = nullptr;
    holes = true;
    ++left;
  }
  slot = -1;
}

int DrawLists::NearestPanel(const engine::Node& start) {
  // Up to the first node already known, then the answers down again.
  thread_local std::vector<const engine::Node*> chain;
  chain.clear();
  int found = -1;
  for (const engine::Node* n = &start; n; n = n->parent()) {
    if (auto it = panelOfNode.find(n); it != panelOfNode.end()) {
      found = it->second;
      break;
    }
    chain.push_back(n);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (const Panel* own = (*it)->GetComponent<Panel>()) {
      panels.push_back({own, found});
      found = static_cast<int>(panels.size()) - 1;
    }
    panelOfNode.emplace(*it, found);
  }
  return found;
}

void DrawLists::Key(DrawEntry& entry) {
  entry.panel = NearestPanel(entry.component->node());
  entry.hierarchy = HierarchyKey(*entry.component);
  if (entry.widget) {
    entry.depth = entry.widget->depth;
    entry.sortingOrder = entry.panel >= 0 ? panels[entry.panel].panel->sortingOrder : 0;
  } else {
    entry.depth = INT_MAX;  // above the widgets of the same order
    entry.sortingOrder = entry.particles->sortingOrder;
  }
  entry.fresh = false;
}

void DrawLists::Sort() {
  std::sort(entries.begin(), entries.end(), [](const DrawEntry& a, const DrawEntry& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.hierarchy < b.hierarchy;
  });
  for (size_t i = 0; i < entries.size(); ++i)
    *entries[i].slot = static_cast<int>(i);
  unsorted = false;
  ++sorts;
}

void DrawLists::Compact() {
  if (!holes) return;
  // Compacting keeps the order; the slots of the entries that moved follow.
  size_t out = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].component) continue;
    if (out != i) entries[out] = entries[i];
    *entries[out].slot = static_cast<int>(out);
    ++out;
  }
  entries.resize(out);
  holes = false;
  left = 0;
  rekey = true;  // the anchored list may name a widget that left
}

void DrawLists::Refresh(bool readKeys) {
  Compact();
  engine::SceneManager& scenes = engine::scenes();
  const uint64_t persistent = scenes.persistentScene().structureVersion();
  const uint64_t active = scenes.activeScene() ? scenes.activeScene()->structureVersion() : 0;
  const bool treeChanged = persistent != persistentVersion || active != activeVersion;
  if (treeChanged || panelsChanged) {
    persistentVersion = persistent;
    activeVersion = active;
    panelsChanged = false;
    panels.clear();
    panelOfNode.clear();
    for (DrawEntry& entry : entries)
      Key(entry);
    for (OverlayEntry& overlay : overlays)
      overlay.fresh = true;
    overlaysChanged = true;
    unsorted = true;
  } else if (unsorted) {
    for (DrawEntry& entry : entries) {
      if (entry.fresh) Key(entry);
    }
  }
  if (readKeys || rekey || unsorted) ReadKeys();
}

// Depths and sorting orders are plain fields that code sets at will: a changed one re-sorts.
// Anchors are plain fields too: the anchored widgets are found in the same pass.
void DrawLists::ReadKeys() {
  anchored.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    // The widgets lie all over memory: fetch a few ahead.
    if (i + kAhead < entries.size()) Prefetch(entries[i + kAhead].component, 0, 1);
    DrawEntry& entry = entries[i];
    int order, depth;
    entry.anchored = false;
    if (entry.widget) {
      if (entry.widget->isAnchored()) {
        const Panel* panel = entry.panel >= 0 ? panels[entry.panel].panel : nullptr;
        if (!panel || panel->enabled()) {
          anchored.push_back({entry.hierarchy, entry.widget, entry.panel});
          entry.anchored = true;
        }
      }
      order = entry.panel >= 0 ? panels[entry.panel].panel->sortingOrder : 0;
      depth = entry.widget->depth;
    } else {
      order = entry.particles->sortingOrder;
      depth = INT_MAX;
    }
    if (order != entry.sortingOrder || depth != entry.depth) {
      entry.sortingOrder = order;
      entry.depth = depth;
      unsorted = true;
    }
  }
  // Placed parents before children, so chained anchors settle in one pass.
  if (anchored.size() > 1) std::sort(anchored.begin(), anchored.end());
  rekey = false;
  if (unsorted) Sort();
}

bool DrawLists::KeysChanged(const DrawEntry& entry) const {
  if (!entry.widget) return entry.particles->sortingOrder != entry.sortingOrder;
  const Widget& widget = *entry.widget;
  const Panel* panel = entry.panel >= 0 ? panels[entry.panel].panel : nullptr;
  if (widget.depth != entry.depth || (panel ? panel->sortingOrder : 0) != entry.sortingOrder) {
    return true;
  }
  const bool anchoredNow = widget.isAnchored() && (!panel || panel->enabled());
  return anchoredNow != entry.anchored;
}

bool DrawLists::PlaceAnchored() {
  for (const AnchoredEntry& entry : anchored) {
    const Panel* panel = entry.panel >= 0 ? panels[entry.panel].panel : nullptr;
    if (!entry.widget->isAnchored() || (panel && !panel->enabled())) return false;
  }
  for (const AnchoredEntry& entry : anchored)
    entry.widget->UpdateAnchors();
  return true;
}

void DrawLists::RefreshOverlays() {
  if (!overlaysChanged) return;
  overlaysChanged = false;
  std::erase_if(overlays, [](const OverlayEntry& o) { return o.component == nullptr; });
  for (OverlayEntry& overlay : overlays) {
    if (overlay.fresh) overlay.hierarchy = HierarchyKey(*overlay.component);
    overlay.fresh = false;
  }
  std::sort(overlays.begin(), overlays.end(),
            [](const OverlayEntry& a, const OverlayEntry& b) { return a.hierarchy < b.hierarchy; });
  for (size_t i = 0; i < overlays.size(); ++i)
    *overlays[i].slot = static_cast<int>(i);
}

uint8_t Pick(const engine::Component& component) {
  if (engine::CachedCast<const Widget>(&component)) return kWidget;
  if (typeid(component) == typeid(engine::ParticleSource)) return kParticles;
  if (engine::CachedCast<const OverlayDrawer>(&component)) return kOverlay;
  return kNotDrawn;
}

bool SeenBy(const engine::Camera& camera, const engine::Node& node) {
  return (camera.cullingMask & (1u << node.layer())) != 0;
}

// The nearest clipping panel of an entry: its panel or one above it that clips.
const Panel* Clipper(const DrawLists& lists, int panel) {
  for (int at = panel; at >= 0; at = lists.panels[at].outer) {
    if (lists.panels[at].panel->clipToRect) return lists.panels[at].panel;
  }
  return nullptr;
}

// A widget is drawn when its nearest panel (if any) is enabled and some alpha is left.
bool Drawn(const DrawLists& lists, const DrawEntry& entry, float& panelAlpha) {
  const Panel* panel = entry.panel >= 0 ? lists.panels[entry.panel].panel : nullptr;
  if (panel && !panel->enabled()) return false;
  panelAlpha = panel ? panel->alpha : 1.0f;
  return entry.widget->color().a * panelAlpha > 0.001f;
}

DrawLists& ListsOf(engine::Engine& engine) {
  return engine.State<DrawLists>();
}

}  // namespace

void PanelsChanged() {
  engine::Engine* engine = engine::Engine::TryGet();
  if (DrawLists* lists = engine ? engine->FindState<DrawLists>() : nullptr) {
    lists->panelsChanged = true;
  }
}

int64_t DrawListSorts() {
  return ListsOf(engine::engine()).sorts;
}

size_t DrawListLength() {
  return ListsOf(engine::engine()).entries.size();
}

std::vector<Widget*> CollectDrawList(const engine::Camera& camera) {
  DrawLists& lists = ListsOf(engine::engine());
  lists.Refresh(true);
  std::vector<Widget*> out;
  for (const DrawEntry& entry : lists.entries) {
    float alpha = 1.0f;
    if (entry.widget && SeenBy(camera, *entry.node) && Drawn(lists, entry, alpha)) {
      out.push_back(entry.widget);
    }
  }
  return out;
}

namespace {

// Draws a widget that repeats its draw: again from its entry when nothing it is drawn from
// changed, else anew, keeping what it recorded.
void DrawRepeating(DrawLists& lists, size_t at, const DrawContext& context, uint64_t camera) {
  DrawEntry& entry = lists.entries[at];
  const Widget& widget = *entry.widget;
  const uint32_t revision = widget.drawRevision();
  const uint64_t world = entry.node->transform().worldVersion();
  if (entry.made >= 0 && entry.madeRevision == revision && entry.madeWorld == world &&
      entry.madeCamera == camera && entry.madeAlpha == context.panelAlpha) {
    if (entry.made > 0) context.list.Repeat(entry.madeCommand);
    return;
  }
  const size_t before = context.list.size();
  entry.widget->OnDraw(context);
  // The drawing may have enabled widgets (joining, so the entries may have moved).
  DrawEntry& drawn = lists.entries[at];
  const size_t recorded = context.list.size() - before;
  drawn.made = recorded <= 1 ? static_cast<int8_t>(recorded) : int8_t{-1};
  if (recorded == 1) drawn.madeCommand = context.list.commands().back();
  drawn.madeRevision = revision;
  drawn.madeWorld = world;
  drawn.madeCamera = camera;
  drawn.madeAlpha = context.panelAlpha;
}

// Records every camera's widgets; false (the recording unfinished) when `checkKeys` and an
// entry's keys turned out changed.
bool RecordWidgets(DrawLists& lists, engine::DrawList& list, bool checkKeys) {
  for (size_t c = 0; c < lists.cameras.size(); ++c) {
    const engine::Camera* camera = lists.cameras[c];
    const CameraStamp& stamp = lists.stamps[c];
    // By index: a widget's drawing may enable or disable others (they join or leave as a hole).
    for (size_t i = 0; i < lists.entries.size(); ++i) {
      // The widgets and their nodes lie all over memory: fetch a few entries ahead what the
      // loop reads of them (a widget's revision, colour, depth and anchors; a node's layer and
      // world version).
      if (i + kAhead < lists.entries.size()) {
        const DrawEntry& next = lists.entries[i + kAhead];
        Prefetch(next.component, 1, 3);  // bytes 104-200 of a widget
        Prefetch(next.node, 3, 2);       // bytes 204-236 of a node
      }
      const DrawEntry& entry = lists.entries[i];
      if (!entry.component || entry.fresh) continue;
      if (checkKeys && lists.KeysChanged(entry)) return false;
      if (!SeenBy(*camera, *entry.node)) continue;
      float alpha = 1.0f;
      if (entry.widget ? !Drawn(lists, entry, alpha) : entry.particles->particleCount() == 0) {
        continue;
      }
      const Panel* clipper = Clipper(lists, entry.panel);
      if (clipper) {
        engine::PixelRect clip = clipper->ScreenClip(*camera);
        if (clip.empty()) continue;
        list.SetClip(clip);
      }
      if (entry.widget) {
        const DrawContext context{list, *camera, alpha, &stamp.toScreen};
        if (entry.widget->repeatsDraw()) {
          DrawRepeating(lists, i, context, stamp.stamp);
        } else {
          entry.widget->OnDraw(context);
        }
      } else {
        entry.particles->Draw(list, *camera);
      }
      if (clipper) list.ClearClip();
    }
    checkKeys = false;  // every entry was looked at in the first camera's pass
  }
  return true;
}

// Each camera's world-to-screen matrix for this frame, with a new stamp where it differs from
// the last frame's.
void StampCameras(DrawLists& lists) {
  std::vector<CameraStamp>& last = lists.lastStamps;
  last.swap(lists.stamps);
  lists.stamps.clear();
  for (const engine::Camera* camera : lists.cameras) {
    const glm::mat4& toScreen = camera->worldToScreenMatrix();
    auto before = std::find_if(last.begin(), last.end(),
                               [camera](const CameraStamp& s) { return s.camera == camera; });
    if (before != last.end() && before->toScreen == toScreen) {
      lists.stamps.push_back(*before);
    } else {
      lists.stamps.push_back({camera, toScreen, ++lists.lastStamp});
    }
  }
}

}  // namespace

void DrawWidgets(engine::DrawList& list) {
  DrawLists& lists = ListsOf(engine::engine());
  // Lowest depth first, equal depths in enabling order; sorted by insertion, which (unlike
  // stable_sort) needs no scratch memory.
  std::vector<engine::Camera*>& cameras = lists.cameras;
  cameras.clear();
  auto byDepth = [](const engine::Camera* a, const engine::Camera* b) {
    return a->depth < b->depth;
  };
  for (engine::Camera* camera : engine::engine().cameras())
    cameras.insert(std::upper_bound(cameras.begin(), cameras.end(), camera, byDepth), camera);
  // Without a camera no drawing loop looks at the keys: they are read here.
  lists.Refresh(cameras.empty());
  if (lists.entries.empty()) return;
  if (!lists.PlaceAnchored()) {
    lists.Refresh(true);
    lists.PlaceAnchored();
  }
  StampCameras(lists);
  const engine::DrawList::Mark start = list.mark();
  lists.walking = true;
  const bool recorded = RecordWidgets(lists, list, true);
  lists.walking = false;
  if (recorded) return;
  // A key changed: back to the start, read the keys (sorting if an order changed), place the
  // anchored widgets by the new list and record again.
  list.Rewind(start);
  lists.Refresh(true);
  lists.PlaceAnchored();
  lists.walking = true;
  RecordWidgets(lists, list, false);
  lists.walking = false;
}

void DrawOverlays(engine::DrawList& list) {
  DrawLists& lists = ListsOf(engine::engine());
  lists.RefreshOverlays();
  OverlayPainter painter(list);
  for (size_t i = 0; i < lists.overlays.size(); ++i) {
    const OverlayEntry& overlay = lists.overlays[i];
    if (!overlay.component || overlay.fresh) continue;
    try {
      overlay.drawer->OnGUI(painter);
    } catch (const std::exception& error) {
      engine::log::Exception(error);
    }
  }
}

namespace {

constexpr int kToolkitHookOrder = 100;
constexpr int kInverseTouchLayer = 9;

void InstallToolkit(engine::Engine& engine) {
  TouchDispatcher& dispatcher = engine.State<TouchDispatcher>();
  engine::Layers& layers = engine.physics().layers();
  if (layers.NameToLayer(dispatcher.InverseTouchLayerName) < 0 &&
      layers.LayerToName(kInverseTouchLayer).empty()) {
    layers.SetName(kInverseTouchLayer, dispatcher.InverseTouchLayerName);
  }
  DrawLists& lists = ListsOf(engine);
  engine.SetComponentWatch(
      {Pick, [&lists](engine::Component& component, uint8_t kind, bool on, int& slot) {
         if (on) {
           lists.Join(component, kind, slot);
         } else {
           lists.Leave(kind, slot);
         }
       }});
  engine.AddInputHook(kToolkitHookOrder, [&engine, &dispatcher, &lists] {
    lists.Compact();
    Root::UpdateAll(engine);
    dispatcher.ProcessInput();
  });
  engine.AddRenderHook(kToolkitHookOrder, [&engine](engine::DrawList& list) {
    Root::UpdateAll(engine);
    DrawWidgets(list);
    DrawOverlays(list);
  });
}

// The toolkit's state (dispatcher, roots, draw lists, caches) is held in engine services and
// ends with the engine: nothing to undo here.
[[maybe_unused]] const bool kRegistered =
    engine::RegisterPlugin({"toolkit", kToolkitHookOrder, InstallToolkit, nullptr});

}  // namespace
}  // namespace keyhole::toolkit
