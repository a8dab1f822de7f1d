// Backends: the platform under the engine (window, input, presenting frames, audio device,
// opening links). Chosen at run time from a table of {name, create} entries; "headless" needs no
// display and is what tests, CI, benchmarks and tools run on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/image.h"
#include "engine/input.h"

namespace keyhole::engine {

struct BackendConfig {
  int width = 1280;
  int height = 720;
  std::string title = "Keyhole";
  double fixedStep = 1.0 / 60.0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  // Appends the input since the last call; sets quit when the user closed the window.
  virtual void PollEvents(std::vector<InputEvent>& events, bool& quit) = 0;
  // The step of the next frame in seconds.
  virtual double NextFrameStep() = 0;
  virtual void Present(const Image& frame) = 0;
  virtual AudioDevice& audio() = 0;
  virtual bool OpenURL(const std::string& url) = 0;
  // The current drawable size in pixels.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Queues input as if the user had made it (the headless harness and play scripts use this).
  virtual void Inject(const InputEvent& event) = 0;
};

struct BackendEntry {
  const char* name;
  std::function<std::unique_ptr<Backend>(const BackendConfig&)> create;
};

const std::vector<BackendEntry>& Backends();
// "headless", "sdl", or "auto" (sdl when a display is present, else headless). Falls back to
// headless with a warning when the sdl backend cannot start.
std::unique_ptr<Backend> CreateBackend(const std::string& choice, const BackendConfig& config);
bool DisplayAvailable();

}  // namespace keyhole::engine
