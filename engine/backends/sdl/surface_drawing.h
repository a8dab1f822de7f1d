// Drawing frames on the engine's software canvas into the window's surface: the sdl backend's
// path when SDL offers only its software renderer (no GPU, the dummy video driver). The canvas
// carries out the DrawList as on the headless backend (images of one colour as fills, which come
// out the same and cost a fraction); the pixels are then written into the window's surface in
// its pixel format, one pass, comparing each row with what the surface shows, so only the rows
// and columns that changed are written and shown (SDL_UpdateWindowSurfaceRects). SDL's software
// renderer made a texture of every image and blended through its generic blitters, several
// times slower on a first frame than the canvas.
//
// The window's surface is lost when the window is resized (SurfaceLost): the next Draw fetches
// a new one and writes it whole.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/draw_list.h"
#include "engine/image.h"

namespace keyhole::engine {

class SurfaceFrameDrawer {
 public:
  explicit SurfaceFrameDrawer(SDL_Window* window) : window_(window) {}
  SurfaceFrameDrawer(const SurfaceFrameDrawer&) = delete;
  SurfaceFrameDrawer& operator=(const SurfaceFrameDrawer&) = delete;

  // The window's surface, fetched again when it was lost; null (with SDL's reason logged once)
  // when the window has none.
  SDL_Surface* Surface();
  // Draws the frame on the canvas and writes what changed into the window's surface; false when
  // the window has no surface.
  bool Draw(const DrawList& list);
  // Shows what the last Draw changed (SDL_UpdateWindowSurfaceRects); false when the surface
  // turned out lost, so the frame must be drawn again.
  bool ShowChanges();
  // Shows the whole surface again (the window lost its contents); false when the surface was
  // lost too, so the frame must be drawn again.
  bool ShowAgain();
  // The window was resized: its surface is gone.
  void SurfaceLost() { surface_ = nullptr; }
  bool hasFrame() const { return surface_ != nullptr && drawn_; }
  // The pixels of the window's surface, the size of the last frame.
  bool ReadPixels(Image& out) const;
  const Canvas& canvas() const { return canvas_; }
  // The rectangles of the surface the last Draw wrote (rows from the top).
  const std::vector<SDL_Rect>& changed() const { return changed_; }

 private:
  // Carries out the list on the canvas, as Canvas::Draw does but for images of one colour,
  // which are filled.
  void DrawOnCanvas(const DrawList& list);
  // Writes the canvas into the surface; `whole`: without comparing (a new surface).
  void Write(SDL_Surface& surface, bool whole);

  SDL_Window* window_;
  SDL_Surface* surface_ = nullptr;
  bool fresh_ = false;  // surface_ is new: nothing of it was written yet
  bool drawn_ = false;
  bool warned_ = false;
  Canvas canvas_;
  std::vector<uint32_t> row_;  // a canvas row in the surface's format (scratch)
  std::vector<SDL_Rect> changed_;
};

}  // namespace keyhole::engine
