#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "app/play_script.h"
#include "engine/application.h"
#include "engine/content/loader.h"
#include "engine/engine.h"
#include "engine/folder_lock.h"
#include "engine/log.h"
#include "game/core/game_constants.h"
#include "game/settings/durable_file.h"
#include "game/settings/settings.h"

namespace keyhole::app {
namespace {

// Debug and sanitizer builds free everything before the program exits, so their leak checks
// see the whole teardown; release builds leave it to the system.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr bool kFreeAtExit = false;
#else
constexpr bool kFreeAtExit = true;
#endif

}  // namespace

int RunGame(const GameOptions& options) {
  // A script is read before the game starts, so a bad one costs no start-up; its expectations
  // see every log line from the first.
  std::optional<PlayScript> script;
  std::unique_ptr<engine::LogCapture> capture;
  if (!options.script.empty()) {
    std::vector<std::string> problems;
    script = LoadPlayScript(options.script, problems);
    if (!script) {
      for (const std::string& problem : problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
      return kScriptError;
    }
    capture = std::make_unique<engine::LogCapture>();
  }

  // One game per data folder: a second instance would write the same records at the same time.
  const std::filesystem::path data =
      options.dataDir.empty() ? engine::DefaultDataPath() : options.dataDir;
  std::string lockError;
  std::optional<engine::FolderLock> lock = engine::FolderLock::Take(data, lockError);
  if (!lock) {
    std::fprintf(stderr, "keyhole: %s\n", lockError.c_str());
    return 1;
  }

  engine::EngineConfig config;
  config.backend = options.headless ? "headless" : options.backend;
  config.drawing = options.drawing == "canvas"     ? engine::WindowDrawing::Canvas
                   : options.drawing == "renderer" ? engine::WindowDrawing::Renderer
                                                   : engine::WindowDrawing::Auto;
  config.width = options.width;
  config.height = options.height;
  config.contentDir = options.content;
  config.dataDir = data;
  config.language = options.language;
  engine::Engine engine(config);
  engine::log::Info("Keyhole running on the {} backend, {}x{}", engine.backend().name(),
                    engine.screenWidth(), engine.screenHeight());
  engine::log::Info("Data folder: {}", data.string());
  // Saves cut short by a crash or a kill leave their temporary files; with the folder locked no
  // other game is writing one now.
  for (const char* folder : {ApplicationSettings::kFolder, UserSettings::kFolder}) {
    if (size_t removed = RemoveLeftoverTemporaryFiles(data / folder)) {
      engine::log::Info("Removed {} leftover temporary file{} from {}", removed,
                        removed == 1 ? "" : "s", (data / folder).string());
    }
  }

  // Without --scene the game opens at its start menu, when the content has one.
  std::string scene = options.scene;
  if (scene.empty() && engine::content::SceneFilePath(engine.resources().contentRoot(),
                                                      GameConstants::SceneStartMenu)) {
    scene = GameConstants::SceneStartMenu;
  }
  if (!scene.empty() && !engine.scenes().LoadSceneNow(scene)) return 1;

  int status = 0;
  if (script) {
    engine.Step();  // the scene's first frame: its components start
    status = PlayScriptSteps(engine, *script, *capture);
    if (status == kScriptPassed) {
      engine::log::Info("Play script {} passed ({} steps)", options.script.string(),
                        script->steps.size());
    }
  } else {
    // Without a window and without a frame limit the program would never end.
    long frames = options.frames;
    if (frames == 0 && std::string(engine.backend().name()) == "headless") frames = 1;
    engine.Run(frames);
  }

  if (!options.screenshot.empty()) {
    if (!engine.SaveScreenshot(options.screenshot)) {
      status = 1;
    } else {
      engine::log::Info("Screenshot written to {}", options.screenshot.string());
    }
  }
  // What the player has is on disk already: settings files are written whole and synced as they
  // change. Ending the world runs every OnDisable and OnDestroy and every state's end (transfers
  // cancelled and joined); what is left is memory, caches and the window.
  engine.Finish();
  if constexpr (!kFreeAtExit) {
    // The system takes the memory, the window and the folder lock back; freeing the scenes'
    // memory, the images and fonts, closing SDL and running the static destructors cost the
    // largest level's run 6-8 ms of CPU after its last frame.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace keyhole::app
