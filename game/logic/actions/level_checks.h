// Checks of a whole level scene that no single object can make: its locations, their switches
// and its mentor. Each problem names the node it is about. The content checker runs these on
// every scene (a level without locations has nothing to check).
#pragma once

#include <string>
#include <vector>

namespace keyhole::engine {
class Scene;
}

namespace keyhole {

// Exactly one root and at most one "last" location; a stored Locations list names every
// location once; no chain of repeatable EnterLocation switches leads back where it started; at
// most one mentor.
std::vector<std::string> CheckLevelScene(const engine::Scene& scene);

}  // namespace keyhole
