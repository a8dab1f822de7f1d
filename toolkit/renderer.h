// The toolkit's drawing pass and its installation into every Engine.
//
// The renderer keeps draw lists per engine: widgets, particle sources and overlay drawers join
// them when their component turns on and leave when it turns off (the engine's component
// watch), so a frame walks the lists, never the scenes, and tests no component's type. The
// lists stay sorted: by panel sorting order, then widget depth, then hierarchy order (the
// persistent scene first); particle sources (engine/particles.h) join by their own sorting
// order, above the widgets of an equal order. They are sorted again only when something joined
// or an order changed: a sorting order or depth (compared each frame), the tree (a scene's
// structure version), a panel waking or ending, Panel::Redraw.
//
// Each frame, after the LateUpdates, the renderer places anchored widgets (in hierarchy order)
// and for every enabled camera (lowest depth first) records the visible widgets on the layers of
// its culling mask into the frame's draw list. The immediate-mode overlays (toolkit/overlay.h)
// are recorded last, over everything, in hierarchy order.
//
// Installed with the toolkit plugin: before the Starts of each frame the UI roots size their
// cameras and the touch dispatcher (toolkit/touch_dispatcher.h) runs.
#pragma once

#include <vector>

#include "engine/engine.h"

namespace keyhole::toolkit {

class Widget;

// Calls `visit` with each loaded scene (the persistent one first), without building a list.
template <class F>
void ForEachLoadedScene(F&& visit) {
  engine::SceneManager& scenes = engine::scenes();
  visit(scenes.persistentScene());
  if (engine::Scene* active = scenes.activeScene()) visit(*active);
}

// Visible widgets that `camera` draws, in drawing order.
std::vector<Widget*> CollectDrawList(const engine::Camera& camera);
// Places anchored widgets, then records every camera's widgets into the frame's draw list.
void DrawWidgets(engine::DrawList& list);
// Tells the current engine's draw lists that its panels changed (a panel woke or ended, or
// asked to be drawn anew), so every widget's panel is looked up again before the next frame.
void PanelsChanged();
// How many times the current engine's draw lists were sorted (tests tell a frame that re-sorted
// from one that did not).
int64_t DrawListSorts();
// How many entries the current engine's draw list holds, the places of widgets that left and
// were not dropped yet included.
size_t DrawListLength();

}  // namespace keyhole::toolkit
