// Backends: the platform under the engine (window, input, drawing and presenting frames, audio
// device, opening links). Chosen at run time from a table of {name, create} entries; "headless"
// needs no display and is what tests, CI, benchmarks and tools run on.
//
// A frame reaches the backend as a DrawList (engine/draw_list.h): the headless backend carries it
// out on its software canvas, the sdl backend through the window's renderer or, without a GPU,
// on a software canvas of its own written into the window's surface. The engine only
// hands over frames whose drawing changed, so an idle game draws and uploads nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/draw_list.h"
#include "engine/image.h"
#include "engine/input.h"

namespace keyhole::engine {

// How the sdl backend draws a frame: on the engine's software canvas written into the window's
// surface, or through an SDL_Renderer. Auto takes the canvas when SDL would give only its
// software renderer (no GPU, the dummy video driver).
enum class WindowDrawing { Auto, Canvas, Renderer };

struct BackendConfig {
  int width = 1280;
  int height = 720;
  std::string title = "Keyhole";
  double fixedStep = 1.0 / 60.0;
  // Keep frames to the display's pace (vsync, else a timer at its refresh rate). Benchmarks that
  // time frames turn it off.
  bool paced = true;
  WindowDrawing drawing = WindowDrawing::Auto;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* name() const = 0;
  // Appends the input since the last call; sets quit when the user closed the window.
  virtual void PollEvents(std::vector<InputEvent>& events, bool& quit) = 0;
  // Waits until the next frame is due, when frames are paced (called as each frame begins).
  virtual void WaitForFrame() {}
  // The step of the next frame in seconds.
  virtual double NextFrameStep() = 0;
  // Draws a frame and shows it.
  virtual void Present(const DrawList& frame) = 0;
  // True (once) when what was shown last is lost (the window's contents or the textures), so
  // that the next frame is drawn even if its commands did not change.
  virtual bool TakeRedrawRequest() { return false; }
  // The pixels of the frame shown last; false when there are none to read.
  virtual bool ReadPixels(Image& out) = 0;
  // The software canvas frames are drawn on, for a backend that draws in software; else null.
  virtual const Canvas* canvas() const { return nullptr; }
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
