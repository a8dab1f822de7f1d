#include "toolkit/renderer.h"

#include <algorithm>
#include <climits>
#include <typeinfo>

#include "engine/camera.h"
#include "engine/engine.h"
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

struct DrawItem {
  Widget* widget;
  const Panel* panel;
  const Panel* clipper;  // the nearest clipping panel above the widget, if any
  int sortingOrder;
  int depth;
  size_t sequence;
  // Set (with widget null) for a particle source, drawn in the same order as the widgets.
  const engine::ParticleSource* particles = nullptr;
};

// Particle sources sort by their own order, above the widgets of the same order; a clipping
// panel above them clips them too.
void GatherParticles(const engine::Node& node, const Panel* clipper, std::vector<DrawItem>& out) {
  for (const auto& component : node.components()) {
    // The type is final, so a type compare finds it without a dynamic_cast per component.
    const engine::Component& each = *component;
    if (typeid(each) != typeid(engine::ParticleSource)) continue;
    auto* source = static_cast<const engine::ParticleSource*>(component.get());
    if (source->activeAndEnabled() && source->particleCount() > 0) {
      out.push_back({nullptr, nullptr, clipper, source->sortingOrder, INT_MAX, out.size(), source});
    }
  }
}

// Depth-first over active nodes, remembering the nearest enabled panel and the nearest clipping
// one; the widgets of a disabled panel are left out.
void Gather(const engine::Node& node, const Panel* panel, bool panelOn, const Panel* clipper,
            std::vector<DrawItem>& out) {
  if (!node.activeInHierarchy()) return;
  if (auto* own = node.GetComponent<Panel>()) {
    panel = own;
    panelOn = own->enabled();
    if (own->clipToRect) clipper = own;
  }
  if (panelOn) {
    for (const auto& component : node.components()) {
      auto* w = dynamic_cast<Widget*>(component.get());
      if (w && w->enabled()) {
        out.push_back({w, panel, clipper, panel ? panel->sortingOrder : 0, w->depth, out.size()});
      }
    }
  }
  GatherParticles(node, clipper, out);
  for (const auto& child : node.children())
    Gather(*child, panel, panelOn, clipper, out);
}

// Fills `items` (kept by the caller between frames, so drawing allocates nothing once warm).
void GatherAll(std::vector<DrawItem>& items) {
  items.clear();
  ForEachLoadedScene([&](engine::Scene& scene) {
    for (const auto& root : scene.roots())
      Gather(*root, nullptr, true, nullptr, items);
  });
}

void SortForDrawing(std::vector<DrawItem>& items) {
  std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.sequence < b.sequence;
  });
}

bool SeenBy(const engine::Camera& camera, const Widget& widget) {
  return (camera.cullingMask & (1u << widget.node().layer())) != 0;
}

float PanelAlpha(const Panel* panel) {
  return panel ? panel->alpha : 1.0f;
}

// Per engine, kept between frames so drawing allocates nothing once warm.
struct DrawBuffers {
  std::vector<DrawItem> items;
  std::vector<engine::Camera*> cameras;
};

}  // namespace

std::vector<Widget*> CollectDrawList(const engine::Camera& camera) {
  std::vector<DrawItem> items;
  GatherAll(items);
  SortForDrawing(items);
  std::vector<Widget*> out;
  for (const DrawItem& item : items) {
    if (item.widget && SeenBy(camera, *item.widget) &&
        item.widget->color.a * PanelAlpha(item.panel) > 0.001f) {
      out.push_back(item.widget);
    }
  }
  return out;
}

void DrawWidgets(engine::DrawList& list) {
  DrawBuffers& buffers = engine::engine().State<DrawBuffers>();
  std::vector<DrawItem>& items = buffers.items;
  GatherAll(items);
  if (items.empty()) return;
  // Parents come before children in the walk, so chained anchors settle in one pass.
  for (const DrawItem& item : items) {
    if (item.widget && item.widget->isAnchored()) item.widget->UpdateAnchors();
  }
  SortForDrawing(items);
  // Lowest depth first, equal depths in enabling order; sorted by insertion, which (unlike
  // stable_sort) needs no scratch memory.
  std::vector<engine::Camera*>& cameras = buffers.cameras;
  cameras.clear();
  auto byDepth = [](const engine::Camera* a, const engine::Camera* b) {
    return a->depth < b->depth;
  };
  for (engine::Camera* camera : engine::engine().cameras())
    cameras.insert(std::upper_bound(cameras.begin(), cameras.end(), camera, byDepth), camera);
  for (engine::Camera* camera : cameras) {
    for (const DrawItem& item : items) {
      Widget* widget = item.widget;
      float alpha = PanelAlpha(item.panel);
      if (widget && (!SeenBy(*camera, *widget) || widget->color.a * alpha <= 0.001f)) continue;
      if (item.clipper) {
        engine::PixelRect clip = item.clipper->ScreenClip(*camera);
        if (clip.empty()) continue;
        list.SetClip(clip);
      }
      if (item.particles) {
        item.particles->Draw(list, *camera);
      } else {
        widget->OnDraw(DrawContext{list, *camera, alpha});
      }
      if (item.clipper) list.ClearClip();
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
  engine.AddInputHook(kToolkitHookOrder, [&dispatcher] {
    Root::UpdateAll();
    dispatcher.ProcessInput();
  });
  engine.AddRenderHook(kToolkitHookOrder, [](engine::DrawList& list) {
    Root::UpdateAll();
    DrawWidgets(list);
    DrawOverlays(list);
  });
}

// The toolkit's state (dispatcher, roots, caches) is held in engine services and ends with the
// engine: nothing to undo here.
[[maybe_unused]] const bool kRegistered =
    engine::RegisterPlugin({"toolkit", kToolkitHookOrder, InstallToolkit, nullptr});

}  // namespace
}  // namespace keyhole::toolkit
