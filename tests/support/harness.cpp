/*
 * Gives tests a throwaway data folder, file and command helpers, and a headless game they drive by
 * hand. The game writes its data to its own temporary folder and its log to a capture that the
 * test object owns. Input helpers inject events into the backend, and stepping the engine advances
 * the frames. Taps, drags and keys step by themselves, while the single pointer and wheel events
 * leave that to the caller.
 */
#include "tests/support/harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace keyhole::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device random;
  fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate =
        base / ("keyhole-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    // create_directory returns false when the name is already taken, which leads to another random
    // name; other failures throw from here.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

// Works with error codes throughout, since an exception leaving a destructor would end the
// program.
TempDir::~TempDir() {
  std::error_code error;
  // Tests may leave read-only folders behind; make them writable so they can be removed. A
  // symbolic link is left as it is: the change would reach what it points at.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Runs before the increment enters a folder, so a folder without read permission can still be
    // opened and walked.
    if (!it->is_symlink(error))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::remove_all(path_, error);
}

fs::path DemoContentDir() {
  return KEYHOLE_CONTENT_DIR;
}

fs::path FixtureDir(const std::string& name) {
  return fs::path(KEYHOLE_SOURCE_DIR) / "tests" / "fixtures" / name;
}

void WriteFile(const fs::path& file, const std::string& text) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// A file that cannot be opened reads as an empty string, with no error.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

ProgramRun RunCommand(const std::string& command) {
  ProgramRun run;
  std::string merged = command + " 2>&1";
  FILE* pipe = popen(merged.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
    run.output.append(buffer, n);
  int status = pclose(pipe);
  // An exit code of 3 is returned as 3; a shell ended by a signal gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TestGame::TestGame(TestGameOptions options) {
  const char* echo = std::getenv("KEYHOLE_TEST_LOG");
  engine::EngineConfig config;
  // Only the first character of the variable counts, and it can turn the console log on but not
  // off.
  config.logToConsole = options.consoleLog || (echo && *echo == '1');
  config.logCapture = &log_;
  config.backend = "headless";
  config.width = options.width;
  config.height = options.height;
  config.contentDir = options.content;
  config.dataDir = data_.path();
  config.language = options.language;
  config.renderFrames = options.renderFrames;
  config.installPlugins = options.installPlugins;
  engine_ = std::make_unique<engine::Engine>(config);
}

TestGame::~TestGame() {
  // The engine goes first, while the log capture and data folder it was given still exist.
  engine_.reset();
}

void TestGame::Step(int frames) {
  for (int i = 0; i < frames; ++i)
    engine_->Step();
}

// Rounds to the nearest whole frame but runs at least one: with a fixed step of 0.02, 0.5 seconds
// makes 25 frames and 0.005 seconds makes 1.
void TestGame::StepSeconds(double seconds) {
  int frames = static_cast<int>(std::lround(seconds / engine_->config().fixedStep));
  Step(frames < 1 ? 1 : frames);
}

void TestGame::Inject(engine::InputEvent event) {
  engine_->backend().Inject(event);
}

void TestGame::Press(glm::vec2 screen, int touch) {
  Inject({engine::InputEvent::Type::PointerDown, touch, screen});
}

void TestGame::MoveTo(glm::vec2 screen, int touch) {
  Inject({engine::InputEvent::Type::PointerMove, touch, screen});
}

void TestGame::Release(glm::vec2 screen, int touch) {
  Inject({engine::InputEvent::Type::PointerUp, touch, screen});
}

void TestGame::Wheel(glm::vec2 screen, float amount) {
  // Places the pointer at the position before the scroll event arrives.
  Inject({engine::InputEvent::Type::PointerMove, 0, screen});
  engine::InputEvent wheel{engine::InputEvent::Type::Scroll, 0, screen};
  wheel.scroll = amount;
  Inject(wheel);
}

// Press and release each get a frame of their own, so a tap takes two frames.
void TestGame::Tap(glm::vec2 screen, int touch) {
  Press(screen, touch);
  Step();
  Release(screen, touch);
  Step();
}

// Takes steps + 2 frames. From x 0 to 100 in 4 steps, the moves land on 25, 50, 75 and 100, so the
// release happens where the last move ended. With 0 steps there is no move, only the release at
// the target.
void TestGame::Drag(glm::vec2 from, glm::vec2 to, int steps, int touch) {
  Press(from, touch);
  Step();
  for (int i = 1; i <= steps; ++i) {
    MoveTo(from + (to - from) * (static_cast<float>(i) / steps), touch);
    Step();
  }
  Release(to, touch);
  Step();
}

void TestGame::Key(engine::KeyCode key) {
  Inject({engine::InputEvent::Type::KeyDown, 0, {}, key});
  Step();
  Inject({engine::InputEvent::Type::KeyUp, 0, {}, key});
  Step();
}

}  // namespace keyhole::testing
