// The touch-target audit of `keyhole check`: every tap target of a scene measured on a given
// screen, in every location of a level.
//
// Sizes are in points: screen pixels of the screen scaled so that its height is the design
// height (a 1334x750 screen's pixels times 720/750), so a target's size in points is what the
// game's layout gives it on that screen's shape. A target is a finding when
//   - a side is under the minimum (44 points);
//   - no tap on it reaches it because other targets drawn above it cover it whole
//     (toolkit/touch_targets.h);
//   - it is an interface button (no room object and no minigame piece) whose tap area partly
//     overlaps another interface button's, so a tap near their shared edge may reach the one
//     the player did not aim at; room objects lie over each other by design (a key on a table);
//   - it lies partly or wholly off the screen, where no tap reaches that part.
// A target over the whole screen is a modal layer (the mentor's lock, a popup's backdrop) and no
// finding: what it covers waits for it to go, and it reaches past the screen by design. Parts a
// clipping panel cuts away do not count (a carousel's spare tile, parked outside its row), nor
// does a button whose picture is switched off (taps pass over it).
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
  std::string node;     // "Room/Drawer"
  std::string subject;  // "tap target 30x30 points at 1024x768"
  std::string problem;  // "under 44 points a side"
  // Empty when the finding holds in every language audited (or the content has none), else
  // the ones it holds in: "German and French".
  std::string languages;

  // "tap target 30x30 points at 1024x768 in German: under 44 points a side"
  std::string message() const;
};

// The engine's active scene as it stands, then each of its locations switched to in turn (a level
// shows one at a time). Each target is reported once per kind of finding (and once per pair it
// overlaps), where it was first found.
std::vector<TouchFinding> AuditTouchTargets(engine::Engine& engine,
                                            const TouchAuditOptions& options = {});

// One scene's findings on one screen, audited once in each of `languages` (`findings[i]` in
// `languages[i]`), as a level author reads them: a finding that holds in every language once,
// without a language; any other once, naming the languages it holds in. In the order first found.
std::vector<TouchFinding> MergeLanguages(const std::vector<std::string>& languages,
                                         const std::vector<std::vector<TouchFinding>>& findings);

}  // namespace keyhole::solve
