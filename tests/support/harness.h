// The headless test harness: an engine on the headless backend with a fresh temporary data
// folder, a content folder (the demo content unless told otherwise), frame stepping with the
// fixed time step, input by screen point, and a capture of the engine's own log lines. Several
// games may exist at once; each step makes its engine the current one (engine.h).
#pragma once

#include <glm/glm.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/log.h"

namespace keyhole::testing {

// A temporary folder removed with everything in it when the object ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The repository's shipped content folder.
std::filesystem::path DemoContentDir();
// A folder of test fixtures: tests/fixtures/<name>.
std::filesystem::path FixtureDir(const std::string& name);
// Writes text to a file, creating its folders.
void WriteFile(const std::filesystem::path& file, const std::string& text);
std::string ReadFile(const std::filesystem::path& file);

// What a program run through the shell printed (stdout and stderr together) and its exit status
// (-1 when it did not exit normally).
struct ProgramRun {
  int status = -1;
  std::string output;
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};
ProgramRun RunCommand(const std::string& command);

struct TestGameOptions {
  std::filesystem::path content = DemoContentDir();
  int width = 1280;
  int height = 720;
  std::optional<std::string> language = std::string("English");
  bool renderFrames = true;
  // Install the toolkit and game plugins (off for engine-only tests).
  bool installPlugins = true;
  // Echo log lines to the console too (also with KEYHOLE_TEST_LOG=1 in the environment).
  bool consoleLog = false;
};

class TestGame {
 public:
  explicit TestGame(TestGameOptions options = {});
  ~TestGame();

  engine::Engine& engine() { return *engine_; }
  engine::LogCapture& log() { return log_; }
  const std::filesystem::path& dataDir() const { return data_.path(); }
  engine::Scene& scene() { return *engine_->scenes().activeScene(); }

  void Step(int frames = 1);
  void StepSeconds(double seconds);

  void Press(glm::vec2 screen, int touch = 0);
  void MoveTo(glm::vec2 screen, int touch = 0);
  void Release(glm::vec2 screen, int touch = 0);
  // Press, one frame, release, one frame.
  void Tap(glm::vec2 screen, int touch = 0);
  // Press at `from`, move in `steps` frames to `to`, release.
  void Drag(glm::vec2 from, glm::vec2 to, int steps = 5, int touch = 0);
  void Key(engine::KeyCode key);
  // The pointer over the point, then the wheel turned by `amount` (one frame's worth).
  void Wheel(glm::vec2 screen, float amount);

 private:
  void Inject(engine::InputEvent event);

  TempDir data_;
  engine::LogCapture log_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace keyhole::testing
