/*
 * Looks through the node trees of a level scene for mistakes that show only when its objects are
 * compared with one another. A check is registered during static initialisation; when it is
 * called, RunLevelChecks passes the file's roots to CheckLevelScene and turns each LevelProblem
 * into a diagnostic. CheckLevelScene gathers the locations once and hands the same list to the
 * three location checks. They append to one shared vector, so problems come out in the order the
 * checks run.
 */
#include "game/logic/actions/level_checks.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "engine/content/check.h"
#include "engine/node.h"
#include "game/locations/location.h"
#include "game/locations/location_manager.h"
#include "game/logic/actions/scene_actions.h"
#include "game/mentor/mentor_controller.h"

namespace keyhole {
namespace {

using Roots = std::vector<const engine::Node*>;
using Problems = std::vector<LevelProblem>;

// Collects the components of type T in visiting order, which later decides which duplicate counts
// as the second one. The result holds plain pointers, good only while the scene's components live.
template <class T>
std::vector<T*> All(const Roots& roots) {
  std::vector<T*> found;
  for (const engine::Node* root : roots) {
    root->VisitDepthFirst(true, [&](const engine::Node& node) {
      for (T* c : node.GetComponents<T>())
        found.push_back(c);
      return true;
    });
  }
  return found;
}

std::string PathOf(const engine::Component& c) {
  return engine::content::NodePath(c.node());
}

std::string Names(const std::vector<Location*>& locations) {
  std::string text;
  for (const Location* l : locations)
    text += (text.empty() ? "" : ", ") + l->node().name();
  return text;
}

void CheckFlags(const std::vector<Location*>& locations, Problems& problems) {
  std::vector<Location*> roots, lasts;
  for (Location* l : locations) {
    if (l->IsRoot()) roots.push_back(l);
    if (l->IsLast()) lasts.push_back(l);
  }
  if (roots.empty()) problems.push_back({"", "no location is the root (_isRoot)"});
  // The problem is pinned to the second root found, while the message lists them all: roots Hall,
  // Attic and Cellar give Attic's path and "Hall, Attic, Cellar".
  if (roots.size() > 1) {
    problems.push_back({PathOf(*roots[1]), "several root locations: " + Names(roots)});
  }
  if (lasts.size() > 1) {
    problems.push_back({PathOf(*lasts[1]), "several locations flagged last: " + Names(lasts)});
  }
}

void CheckStoredList(const Roots& scene, const std::vector<Location*>& locations,
                     Problems& problems) {
  for (LocationManager* manager : All<LocationManager>(scene)) {
    // An empty list is passed over, but a list with even one entry must name every location in the
    // scene.
    if (manager->Locations.empty()) continue;
    // Counting by pointer keeps two locations with the same name apart. For scene locations A, B,
    // C and the list A, A, C, the loop below reports A as listed 2 times and B as missing. An
    // entry that is not among the scene's locations is counted here but never looked up, so it
    // brings no problem.
    std::map<const Location*, int> listed;
    for (const auto& ref : manager->Locations)
      ++listed[ref.get()];
    const std::string where = PathOf(*manager);
    for (Location* l : locations) {
      int count = listed.count(l) ? listed[l] : 0;
      if (count == 0) {
        problems.push_back({where, "Locations: location " + l->node().name() + " is missing"});
      }
      if (count > 1) {
        problems.push_back({where, "Locations: location " + l->node().name() + " is listed " +
                                       std::to_string(count) + " times"});
      }
    }
  }
}

// Edges: a location's repeatable EnterLocation operations that switch to another location.
void CheckEnterCycles(const std::vector<Location*>& locations, Problems& problems) {
  std::map<const Location*, std::vector<const Location*>> next;
  for (Location* l : locations) {
    auto* game = dynamic_cast<GameLocation*>(l);
    if (!game) continue;
    for (const LocationOperation& op : game->OperationsList()) {
      auto* action = dynamic_cast<SwitchLocationAction*>(op.LocationAction());
      // An operation that runs only once cannot keep a loop going, so it makes no edge.
      if (op.IsOnlyOnce() || op.LocationEvent() != LocationEvent::EnterLocation || !action)
        continue;
      if (const Location* target = action->LocationToSwitch.get()) next[l].push_back(target);
    }
  }
  // Depth-first search with colours; each cycle is reported once, at the node that closes it.
  std::map<const Location*, int> colour;  // 0 new, 1 on the path, 2 done
  std::vector<const Location*> path;
  // The lambda calls itself, so it needs a named std::function captured by reference.
  std::function<void(const Location*)> visit = [&](const Location* at) {
    colour[at] = 1;
    path.push_back(at);
    // The recursive visit may insert into next while this loop still walks one of its vectors.
    // That works because std::map keeps references to its elements valid on insertion; a container
    // that moves its elements would break it.
    for (const Location* to : next[at]) {
      // Colour 1 means the target is still on the path, so the find below succeeds. With the path
      // Hall, Attic, Cellar and a switch from Cellar to Attic, the chain reads "Attic -> Cellar ->
      // Attic"; Hall only leads into the cycle and is left out.
      if (colour[to] == 1) {
        std::string chain;
        auto from = std::find(path.begin(), path.end(), to);
        for (auto it = from; it != path.end(); ++it)
          chain += (*it)->node().name() + " -> ";
        problems.push_back({PathOf(*to), "EnterLocation switches go round without end: " + chain +
                                             to->node().name()});
      } else if (colour[to] == 0) {
        visit(to);
      }
    }
    path.pop_back();
    colour[at] = 2;
  };
  // Every location serves as a start, because a cycle need not be reachable from the first one.
  for (Location* l : locations) {
    if (colour[l] == 0) visit(l);
  }
}

void RunLevelChecks(const engine::content::CheckedFile& file, engine::content::Diagnostics& out) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (file.file.rfind("Scenes/", 0) != 0) return;
  for (const LevelProblem& problem : CheckLevelScene(file.roots)) {
    out.items.push_back({file.file, 0, 0, problem.node, problem.message});
  }
}

// The variable exists so that its initialiser makes the registration call; its value is not read
// here.
[[maybe_unused]] const bool kRegistered =
    engine::content::RegisterContentCheck({"game.levels", RunLevelChecks});

}  // namespace

std::vector<LevelProblem> CheckLevelScene(const std::vector<const engine::Node*>& roots) {
  Problems problems;
  std::vector<Location*> locations = All<Location>(roots);
  // Without this test a scene that has no locations would be blamed for having no root. The mentor
  // check below runs either way.
  if (!locations.empty()) {
    CheckFlags(locations, problems);
    CheckStoredList(roots, locations, problems);
    CheckEnterCycles(locations, problems);
  }
  std::vector<MentorController*> mentors = All<MentorController>(roots);
  if (mentors.size() > 1) {
    std::string names;
    for (const MentorController* m : mentors) {
      names += (names.empty() ? "" : ", ") + m->node().name();
    }
    problems.push_back({PathOf(*mentors[1]), "more than one mentor: " + names});
  }
  return problems;
}

}  // namespace keyhole
