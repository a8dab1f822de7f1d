// Checks of a whole level scene that no single object can make: its locations, their switches
// and its mentor. Each problem names the node it is about. `keyhole check` runs them on every
// scene file (templates are pieces of levels, not levels); a scene without locations or a mentor
// has nothing to check.
#pragma once

#include <string>
#include <vector>

namespace keyhole::engine {
class Node;
}

namespace keyhole {

struct LevelProblem {
  std::string node;  // the node path ("UI Root/Hall"), as the checker names nodes
  std::string message;
};

// Exactly one root and at most one "last" location; a stored Locations list names every
// location once; no chain of repeatable EnterLocation switches leads back where it started; at
// most one mentor.
std::vector<LevelProblem> CheckLevelScene(const std::vector<const engine::Node*>& roots);

}  // namespace keyhole
