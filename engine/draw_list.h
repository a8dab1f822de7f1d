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
#include <cstring>
#include <vector>

#include "engine/color.h"
#include "engine/image.h"

namespace keyhole::engine {

// 64 bytes without padding, so that two frames compare as memory: equal bytes are the same
// drawing (images by identity); bytes that differ without a visible difference (another address
// of the same image, -0 for 0) only cost a redraw.
struct DrawCommand {
  const Image* image = nullptr;  // none: a filled quad
  uint64_t imageId = 0;
  Quad quad;
  Color color;       // the fill, or the image's tint
  int32_t clip = 0;  // an index into the list's clip rectangles; 0: none
  int32_t unused = 0;
};
static_assert(sizeof(DrawCommand) == 64);

class DrawList {
 public:
  // Starts a frame of this size over the clear colour; the commands of the last one are dropped
  // (their memory is kept). With `against` (the frame shown last, unchanged until this one is
  // recorded), each command is compared as it is recorded, while it is at hand, so Matches()
  // needs no second pass over both lists.
  void Begin(int width, int height, Color clear, const DrawList* against = nullptr);
  int width() const { return width_; }
  int height() const { return height_; }
  Color clearColor() const { return clear_; }

  // Inline: a frame records every widget's draw.
  void FillQuad(const Quad& quad, Color color) {
    // What draws nothing is left out, so that it cannot tell two frames apart either.
    if (color.a <= 0.0f) return;
    DrawCommand& command = commands_.emplace_back();
    command.quad = quad;
    command.color = color;
    command.clip = clip_;
    Compare(command);
  }
  // An image (nearest texel) tinted by `tint`, alpha blended.
  void DrawImage(const Image& image, const Quad& quad, Color tint = Color::White()) {
    if (image.empty() || tint.a <= 0.0f) return;
    DrawCommand& command = commands_.emplace_back();
    command.image = &image;
    command.imageId = image.id();
    command.quad = quad;
    command.color = tint;
    command.clip = clip_;
    Compare(command);
  }
  // Records again a command recorded in an earlier frame (a widget whose drawing did not
  // change), under the clip rectangle now in force; the image's identity is read again, as
  // DrawImage reads it.
  void Repeat(const DrawCommand& made) {
    if (made.image && made.image->empty()) return;
    DrawCommand& command = commands_.emplace_back(made);
    if (made.image) command.imageId = made.image->id();
    command.clip = clip_;
    Compare(command);
  }
  // A point in the recording to come back to: Rewind(mark) drops what was recorded since, as if
  // it never was (a pass that finds out midway that it must record in another order).
  struct Mark {
    size_t commands = 0;
    size_t clips = 0;
    int32_t clip = 0;
    bool matching = false;
  };
  Mark mark() const { return {commands_.size(), clips_.size(), clip_, matching_}; }
  void Rewind(const Mark& mark) {
    commands_.resize(mark.commands);
    clips_.resize(mark.clips);
    clip_ = mark.clip;
    matching_ = mark.matching;
  }
  // Limits the commands that follow to a rectangle until ClearClip.
  void SetClip(PixelRect clip);
  void ClearClip();

  const std::vector<DrawCommand>& commands() const { return commands_; }
  size_t size() const { return commands_.size(); }
  // The clip rectangle of a command; null when it is not clipped.
  const PixelRect* ClipOf(const DrawCommand& command) const {
    return command.clip > 0 ? &clips_[static_cast<size_t>(command.clip)] : nullptr;
  }
  // Same size, clear colour, clip rectangles and commands.
  bool SameAs(const DrawList& other) const;
  // SameAs the list given to Begin, from the comparisons made while recording.
  bool Matches() const;

 private:
  int width_ = 0;
  int height_ = 0;
  Color clear_ = Color::Black();
  int32_t clip_ = 0;
  std::vector<PixelRect> clips_;  // [0] stands for "none"
  std::vector<DrawCommand> commands_;
  const DrawList* against_ = nullptr;
  bool matching_ = false;  // every command so far equals against_'s at its place

  void Compare(const DrawCommand& command) {
    const size_t at = commands_.size() - 1;
    matching_ =
        matching_ && at < against_->commands_.size() && SameBytes(command, against_->commands_[at]);
  }
  // Inline, as eight words: std::memcmp of 64 bytes is a call into the C library, which was a
  // quarter of an idle frame of 1,000 sprites.
  // (Word by word: copied whole into two arrays, the commands went through `rep movs`.)
  static bool SameBytes(const DrawCommand& a, const DrawCommand& b) {
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    uint64_t differ = 0;
    for (size_t at = 0; at < sizeof(DrawCommand); at += sizeof(uint64_t)) {
      uint64_t u, v;
      std::memcpy(&u, x + at, sizeof u);
      std::memcpy(&v, y + at, sizeof v);
      differ |= u ^ v;
    }
    return differ == 0;
  }
};

}  // namespace keyhole::engine
