// The touch-target audit of `keyhole check`: every tap target of a scene measured on a given
// screen, in every location of a level.
//
// Sizes are in points: screen pixels of the screen scaled so that its height is the design
// height (a 1334x750 screen's pixels times 720/750), so a target's size in points is what the
// game's layout gives it on that screen's shape. A target is a finding when a side is under the
// minimum (44 points), or when no tap on it reaches it because other targets drawn above it
// cover it whole (toolkit/touch_targets.h). A cover over the whole screen is a modal layer (the
// mentor's lock, a popup's backdrop) and no finding: what it covers waits for it to go.
#pragma once

#include <string>
#include <vector>

namespace keyhole::engine {
class Engine;
}

namespace keyhole::solve {

struct TouchAuditOptions {
  float minimumPoints = 44.0f;
  float designHeight = 720.0f;
};

struct TouchFinding {
  std::string node;  // "Room/Drawer"
  std::string message;
};

// The engine's active scene as it stands, then each of its locations switched to in turn (a level
// shows one at a time). Each target is reported once, where it was first found.
std::vector<TouchFinding> AuditTouchTargets(engine::Engine& engine,
                                            const TouchAuditOptions& options = {});

}  // namespace keyhole::solve
