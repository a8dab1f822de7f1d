// The sdl backend: a desktop window, the mouse as touch 0, keys, frames drawn through
// SDL_Renderer (engine/backends/sdl/sdl_drawing.h) or, when SDL has only its software renderer,
// on the engine's canvas into the window's surface (engine/backends/sdl/surface_drawing.h),
// paced to the display, and audio through SDL_mixer (silent but timed when no audio device can
// be opened).
#pragma once

#include <memory>

#include "engine/backend.h"

namespace keyhole::engine {

// nullptr (with the reason logged) when no window can be opened.
std::unique_ptr<Backend> CreateSdlBackend(const BackendConfig& config);

}  // namespace keyhole::engine
