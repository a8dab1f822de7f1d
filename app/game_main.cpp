#include "app/options.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace keyhole::app {

int RunGame(const GameOptions& options) {
  engine::EngineConfig config;
  config.backend = options.headless ? "headless" : "auto";
  config.width = options.width;
  config.height = options.height;
  config.contentDir = options.content;
  config.dataDir = options.dataDir;
  config.language = options.language;
  engine::Engine engine(config);
  engine::log::Info("Keyhole running on the {} backend, {}x{}", engine.backend().name(),
                    engine.screenWidth(), engine.screenHeight());

  if (!options.scene.empty() && !engine.scenes().LoadSceneNow(options.scene)) return 1;

  // Without a window and without a frame limit the program would never end.
  long frames = options.frames;
  if (frames == 0 && std::string(engine.backend().name()) == "headless") frames = 1;
  engine.Run(frames);

  if (!options.screenshot.empty()) {
    if (!engine.SaveScreenshot(options.screenshot)) return 1;
    engine::log::Info("Screenshot written to {}", options.screenshot.string());
  }
  return 0;
}

}  // namespace keyhole::app
