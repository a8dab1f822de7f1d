// DrawList: one frame's drawing, recorded as commands in drawing order (image and fill quads
// with their tint and clip rectangle), then carried out by the backend: on the software canvas
// (headless: tests and screenshots) or through the window's renderer (sdl). The engine keeps the
// last frame's list and draws nothing when a frame records the same commands again.
//
// Images are recorded by address and compared by identity (Image::id()), so a list only lives
// for its frame: an image must outlive the frame that draws it, which every owner of a drawn
// image (sprites, labels, particle sources, overlays) does.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/color.h"
#include "engine/image.h"

namespace keyhole::engine {

struct DrawCommand {
  const Image* image = nullptr;  // none: a filled quad
  uint64_t imageId = 0;
  Quad quad;
  Color color;  // the fill, or the image's tint
  PixelRect clip;
  bool clipped = false;
};

// The same drawing: images by identity, everything else by value.
bool SameDrawing(const DrawCommand& a, const DrawCommand& b);

class DrawList {
 public:
  // Starts a frame of this size over the clear colour; the commands of the last one are dropped
  // (their memory is kept).
  void Begin(int width, int height, Color clear);
  int width() const { return width_; }
  int height() const { return height_; }
  Color clearColor() const { return clear_; }

  void FillQuad(const Quad& quad, Color color);
  // An image (nearest texel) tinted by `tint`, alpha blended.
  void DrawImage(const Image& image, const Quad& quad, Color tint = Color::White());
  // Limits the commands that follow to a rectangle until ClearClip.
  void SetClip(PixelRect clip);
  void ClearClip();

  const std::vector<DrawCommand>& commands() const { return commands_; }
  size_t size() const { return commands_.size(); }
  // Same size, clear colour and commands.
  bool SameAs(const DrawList& other) const;

 private:
  int width_ = 0;
  int height_ = 0;
  Color clear_ = Color::Black();
  PixelRect clip_;
  bool clipped_ = false;
  std::vector<DrawCommand> commands_;
};

}  // namespace keyhole::engine
