// `keyhole check` runs the minigame solvers on every minigame of every scene from its authored
// start and reports what an author must know: a start that already satisfies the rule (the rule
// judges only a change, so the player must first disturb a solved puzzle), a puzzle the solver
// proves impossible, one it could not settle within its bound.
#include <string>
#include <vector>

#include "engine/content/check.h"
#include "engine/node.h"
#include "game/minigames/minigame.h"
#include "game/solve/minigame_solver.h"

namespace keyhole::solve {
namespace {

constexpr size_t kCheckConfigurations = 200000;

std::string PathOf(const engine::Node& node) {
  std::string path = node.name();
  for (const engine::Node* n = node.parent(); n; n = n->parent())
    path = n->name() + "/" + path;
  return path;
}

void CheckMinigames(const engine::content::CheckedFile& file, engine::content::Diagnostics& out) {
  if (file.file.rfind("Scenes/", 0) != 0) return;
  std::vector<Minigame*> minigames;
  for (const engine::Node* root : file.roots) {
    for (Minigame* minigame : root->GetComponentsInChildren<Minigame>(true))
      minigames.push_back(minigame);
  }
  for (Minigame* minigame : minigames) {
    std::optional<MinigameResult> result = SolveMinigame(*minigame, kCheckConfigurations);
    if (!result) continue;
    std::string where = PathOf(minigame->node());
    std::string what = "minigame " + minigame->node().name() + " (" + result->kind + "): ";
    if (result->presolved) {
      out.items.push_back({file.file, 0, 0, where,
                           what + "its pieces already satisfy the win rule at the start, which "
                                  "judges only a change"});
    } else if (!result->solvable && result->complete) {
      out.items.push_back({file.file, 0, 0, where,
                           what + "cannot be solved: no configuration of the " +
                               std::to_string(result->configurations) +
                               " reachable from the start satisfies the win rule"});
    } else if (!result->solvable) {
      out.items.push_back({file.file, 0, 0, where,
                           what + "not solved within " + std::to_string(result->configurations) +
                               " configurations"});
    }
  }
}

[[maybe_unused]] const bool kRegistered =
    engine::content::RegisterContentCheck({"game.minigames.solutions", CheckMinigames});

}  // namespace
}  // namespace keyhole::solve
