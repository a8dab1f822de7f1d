/*
 * Collects start-up steps in one list, re-sorted stably at each registration, so steps of equal
 * order keep their registration order.
 */
#include "game/core/game_start.h"

#include <algorithm>

namespace keyhole {
namespace {

std::vector<GameStartStep>& Registry() {
  // Built on first use, so static initialisers in other source files can register in any order.
  static std::vector<GameStartStep> steps;
  return steps;
}

}  // namespace

bool RegisterGameStartStep(GameStartStep step) {
  std::vector<GameStartStep>& steps = Registry();
  steps.push_back(std::move(step));
  std::stable_sort(steps.begin(), steps.end(), [](const GameStartStep& a, const GameStartStep& b) {
    return a.order < b.order;
  });
  return true;
}

const std::vector<GameStartStep>& GameStartSteps() {
  return Registry();
}

}  // namespace keyhole
