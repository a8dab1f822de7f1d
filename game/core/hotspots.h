// The hotspot reveal's switch, per engine: while it is on (the switch in a level's options) or
// Tab is held, every object a tap can reach in the current location is outlined
// (game/scene/hotspot_reveal.cpp draws them). The switch lasts as long as the engine: it is not
// among the saved preferences.
#pragma once

#include "engine/engine.h"

namespace keyhole {

struct HotspotSwitch {
  bool on = false;
};

inline bool HotspotsSwitchedOn() {
  return engine::Engine::Get().State<HotspotSwitch>().on;
}
inline void SwitchHotspots(bool on) {
  engine::Engine::Get().State<HotspotSwitch>().on = on;
}

}  // namespace keyhole
