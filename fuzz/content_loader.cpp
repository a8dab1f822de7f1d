// libFuzzer harness for the content loader: arbitrary bytes as a scene file and as a template
// file. The loader must answer with diagnostics, never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/content/json_text.h"
#include "engine/content/loader.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"

using namespace keyhole::engine;

namespace {

// Components end through the engine, so one headless engine lives for the whole run.
Engine& TheEngine() {
  static Engine* engine = [] {
    log::SetConsoleEnabled(false);
    EngineConfig config;
    config.backend = "headless";
    config.width = 64;
    config.height = 64;
    config.renderFrames = false;
    config.installPlugins = false;
    config.contentDir = "/nonexistent-keyhole-fuzz";
    config.dataDir = "/nonexistent-keyhole-fuzz";
    return new Engine(config);
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TheEngine();
  std::string_view text(reinterpret_cast<const char*>(data), size);

  content::LoadOptions options;
  options.contentRoot = "/nonexistent-keyhole-fuzz";  // templates are never found
  Layers layers;
  options.layers = &layers;

  {
    Scene scene("Fuzz");
    content::Diagnostics problems;
    if (content::LoadSceneText(text, "fuzz.json", scene, problems, options)) {
      // What loads must also write and load again.
      std::string written = content::WriteScene(scene);
      Scene again("Again");
      content::Diagnostics second;
      if (!content::LoadSceneText(written, "written.json", again, second, options))
        __builtin_trap();
    }
    (void)problems.Summary();
  }
  {
    content::Diagnostics problems;
    auto root = content::BuildTemplateText(text, "fuzz.json", problems, options);
    (void)root;
  }
  // Comment blanking keeps every offset.
  if (content::BlankComments(text).size() != text.size()) __builtin_trap();
  return 0;
}
