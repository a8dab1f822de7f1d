// Start-up steps of the game manager that the subsystems built on the game core contribute.
//
// GameManager::Init starts the audio, the cross-promotion and the reachability monitor, but the
// core sits below those subsystems and includes none of them. Each registers its step from a
// static initialiser in its own source file (as engine plugins do), and Init runs the steps in
// ascending order, its own step restoring the saved level at kRestoreSavedLevel:
//
//   [[maybe_unused]] const bool kRegistered = RegisterGameStartStep(
//       {"audio", kGameStartAudio, [](GameManager& game) { ... }});
//
// The registry is fixed before the program's main runs; the steps keep their state in the game
// manager (per engine), never in the registry.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace keyhole {

class GameManager;

// A part of the game that the game manager owns for a subsystem built on the core (the audio
// manager); the owner needs nothing of it but its end.
class GameService {
 public:
  virtual ~GameService() = default;
};

struct GameStartStep {
  std::string name;
  int order = 0;
  std::function<void(GameManager&)> run;
};

// The order of the steps: the audio manager, the saved level, the cross-promotion, the
// background music, the reachability monitor.
inline constexpr int kGameStartAudio = 100;
inline constexpr int kRestoreSavedLevel = 200;
inline constexpr int kGameStartPromotion = 300;
inline constexpr int kGameStartMusic = 400;
inline constexpr int kGameStartReachability = 500;

bool RegisterGameStartStep(GameStartStep step);
// The registered steps, sorted by order.
const std::vector<GameStartStep>& GameStartSteps();

}  // namespace keyhole
