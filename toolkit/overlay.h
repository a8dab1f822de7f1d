// The immediate-mode overlay: components that implement OverlayDrawer draw text and boxes
// straight onto the screen every frame, after (over) the widgets. Rectangles are in screen
// pixels with the origin at the top left, as immediate-mode interfaces count them.
//
//   class BuildStamp : public engine::Component, public toolkit::OverlayDrawer {
//     void OnGUI(toolkit::OverlayPainter& gui) override {
//       gui.Label({20, float(engine::screenHeight() - 35), 200, 80}, "2026-12-22",
//                 engine::Color::White(), 20);
//     }
//   };
#pragma once

#include <string>

#include "engine/color.h"

namespace keyhole::engine {
class DrawList;
}

namespace keyhole::toolkit {

struct OverlayRect {
  float x = 0, y = 0, width = 0, height = 0;  // pixels, origin top left
};

class OverlayPainter {
 public:
  explicit OverlayPainter(engine::DrawList& list) : list_(list) {}
  // Text from the rectangle's top left corner, clipped to nothing (it may run past the box).
  void Label(const OverlayRect& rect, const std::string& text, engine::Color color,
             int fontSize = 20);
  void Box(const OverlayRect& rect, engine::Color color);

 private:
  engine::DrawList& list_;
};

class OverlayDrawer {
 public:
  virtual ~OverlayDrawer() = default;
  // Called once a frame while the component is enabled and its node active.
  virtual void OnGUI(OverlayPainter& gui) = 0;
};

// Calls OnGUI of every active overlay drawer of the loaded scenes, in hierarchy order (drawers
// join the toolkit's draw lists as their component turns on; see toolkit/renderer.h).
void DrawOverlays(engine::DrawList& list);

}  // namespace keyhole::toolkit
