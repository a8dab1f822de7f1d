// The toolkit's drawing pass and its installation into every Engine.
//
// Each frame, after the LateUpdates, the renderer walks the loaded scenes, places anchored
// widgets, and for every enabled camera (lowest depth first) draws the visible widgets on the
// layers of its culling mask: by panel sorting order, then widget depth, then hierarchy order.
// Particle sources (engine/particles.h) join that order by their own sorting order, above the
// widgets of an equal order. The same canvas is shown in the window (sdl) and written by
// --screenshot (headless). The immediate-mode overlays (toolkit/overlay.h) are drawn last, over
// everything.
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

}  // namespace keyhole::toolkit
