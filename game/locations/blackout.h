// BlackoutController: the screen dimmer that modal panels (alerts) put behind themselves.
//
//   BlackoutRequest dim;                 // one per modal panel
//   dim.Take(&alertNode);                // counts one request in, dimmer under the alert
//   dim.Give();                          // counts it out (also safe when never taken)
//
// The dimmer is an instance of the template "UI/BlackoutPanel" under the first child of the
// scene's "UI Root" node, anchored to cover the screen. It is made on first use in a scene and
// again after a scene change destroyed it. The number of open requests lives on the instance
// (BlackoutPanelState), so it ends with the panel: a new scene's dimmer starts at zero, and a
// request taken from a panel that is gone is never given back to its successor. The sprite is
// enabled while at least one request is open; unbalanced closes cannot drive the count below
// zero. A missing "UI Root", template or sprite is logged and nothing is dimmed.
#pragma once

#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/object.h"

namespace keyhole::toolkit {
class Sprite;
}

namespace keyhole {

// The state of one dimmer instance (added to the instance when its template lacks it).
class BlackoutPanelState final : public engine::Component {
 public:
  int counter() const { return _blackoutCounter; }
  toolkit::Sprite* sprite() const { return _blackoutSprite.get(); }
  const char* TypeName() const override { return "BlackoutPanelState"; }

 private:
  friend class BlackoutController;
  KEYHOLE_REFLECTED(BlackoutPanelState);
  engine::Ref<toolkit::Sprite> _blackoutSprite;
  int _blackoutCounter = 0;
};

class BlackoutController {
 public:
  static constexpr const char* kTemplate = "UI/BlackoutPanel";
  static constexpr const char* kUIRoot = "UI Root";

  // The dimmer's sprite, made when missing; nullptr (logged) when it cannot be made.
  static toolkit::Sprite* BlackoutSprite();
  // The current dimmer's state without making one.
  static BlackoutPanelState* CurrentPanel();
  // Counts a request in (true) or out (false), then shows or hides the dimmer.
  static void SetEnableBlackout(bool enabled);
  // First moves the dimmer's sprite node under `parentObject`, then as above.
  static void SetEnableBlackout(bool enabled, engine::Node* parentObject);
  // Enables the sprite while the count is above zero (a count below zero becomes zero).
  static void SetActiveBlackoutIfNeed();

 private:
  static BlackoutPanelState* Panel();
  static void MoveUnder(BlackoutPanelState& panel, engine::Node* parentObject);
  static void Count(BlackoutPanelState& panel, bool enabled);
  static void Apply(BlackoutPanelState& panel);
  friend class BlackoutRequest;
};

// At most one dimming request of one modal panel: Take when it opens, Give when it closes or
// is destroyed. Taking again while held only moves the dimmer under the new parent.
class BlackoutRequest {
 public:
  void Take(engine::Node* parentObject);
  // Counts the request out. With returnSprite, a dimmer still under the node it was taken for
  // goes back under its own panel, so that it outlives that node (not while that node is being
  // destroyed: its children go with it).
  void Give(bool returnSprite = true);
  bool held() const { return _panel.get() != nullptr; }

 private:
  engine::Ref<BlackoutPanelState> _panel;
  engine::Ref<engine::Node> _parent;
};

}  // namespace keyhole
