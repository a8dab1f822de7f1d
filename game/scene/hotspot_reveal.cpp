// The hotspot reveal (game/core/hotspots.h): while the switch is on or Tab is held, every
// interactive object that a tap reaches (toolkit/touch_targets.h) gets an outline around its
// collider, recorded into the frame after the widgets and overlays, so both backends draw it. An
// object hidden, covered or in another location is not outlined: the reveal gives away where to
// tap, never what is not there yet.
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/plugin.h"
#include "game/core/hotspots.h"
#include "game/scene/interactive_object.h"
#include "toolkit/touch_targets.h"

namespace keyhole {
namespace {

constexpr int kRevealHookOrder = 200;  // after the toolkit's widgets and overlays
constexpr float kLine = 3.0f;          // the outline's width in pixels, with a dark edge of one
constexpr engine::Color kOutline = engine::Color::FromBytes(255, 214, 64, 230);
constexpr engine::Color kEdge = engine::Color::FromBytes(20, 20, 20, 200);

void Frame(engine::DrawList& list, glm::vec2 min, glm::vec2 max, float width, engine::Color color) {
  const glm::vec2 size = max - min;
  list.FillQuad(engine::Quad::Rect(min, {size.x, width}), color);
  list.FillQuad(engine::Quad::Rect({min.x, max.y - width}, {size.x, width}), color);
  list.FillQuad(engine::Quad::Rect({min.x, min.y + width}, {width, size.y - 2 * width}), color);
  list.FillQuad(engine::Quad::Rect({max.x - width, min.y + width}, {width, size.y - 2 * width}),
                color);
}

void DrawReveal(engine::DrawList& list) {
  if (!HotspotsSwitchedOn() && !engine::input().GetKey(engine::KeyCode::Tab)) return;
  for (const toolkit::TouchTarget& target : toolkit::FindTouchTargets()) {
    if (!target.reachable || !target.node->GetComponent<InteractiveObject>()) continue;
    const glm::vec2 min = target.box.min - glm::vec2(kLine + 1.0f);
    const glm::vec2 max = target.box.max + glm::vec2(kLine + 1.0f);
    Frame(list, min, max, kLine + 2.0f, kEdge);
    Frame(list, min + glm::vec2(1.0f), max - glm::vec2(1.0f), kLine, kOutline);
  }
}

[[maybe_unused]] const bool kRegistered = engine::RegisterPlugin({
    "game.hotspots",
    kRevealHookOrder,
    [](engine::Engine& engine) { engine.AddRenderHook(kRevealHookOrder, DrawReveal); },
    nullptr,
});

}  // namespace
}  // namespace keyhole
