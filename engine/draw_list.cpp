#include "engine/draw_list.h"

namespace keyhole::engine {

bool SameDrawing(const DrawCommand& a, const DrawCommand& b) {
  if (a.imageId != b.imageId || (a.image == nullptr) != (b.image == nullptr)) return false;
  if (a.quad.origin != b.quad.origin || a.quad.axisU != b.quad.axisU ||
      a.quad.axisV != b.quad.axisV || !(a.color == b.color) || a.clipped != b.clipped) {
    return false;
  }
  return !a.clipped || (a.clip.x0 == b.clip.x0 && a.clip.y0 == b.clip.y0 &&
                        a.clip.x1 == b.clip.x1 && a.clip.y1 == b.clip.y1);
}

void DrawList::Begin(int width, int height, Color clear) {
  width_ = width;
  height_ = height;
  clear_ = clear;
  clipped_ = false;
  commands_.clear();
}

void DrawList::FillQuad(const Quad& quad, Color color) {
  // What draws nothing is left out, so that it cannot tell two frames apart either.
  if (color.a <= 0.0f) return;
  commands_.push_back({nullptr, 0, quad, color, clip_, clipped_});
}

void DrawList::DrawImage(const Image& image, const Quad& quad, Color tint) {
  if (image.empty() || tint.a <= 0.0f) return;
  commands_.push_back({&image, image.id(), quad, tint, clip_, clipped_});
}

void DrawList::SetClip(PixelRect clip) {
  clip_ = clip;
  clipped_ = true;
}

void DrawList::ClearClip() {
  clip_ = {};
  clipped_ = false;
}

bool DrawList::SameAs(const DrawList& other) const {
  if (width_ != other.width_ || height_ != other.height_ || !(clear_ == other.clear_) ||
      commands_.size() != other.commands_.size()) {
    return false;
  }
  for (size_t i = 0; i < commands_.size(); ++i) {
    if (!SameDrawing(commands_[i], other.commands_[i])) return false;
  }
  return true;
}

void Canvas::Draw(const DrawList& list) {
  Resize(list.width(), list.height());
  Clear(list.clearColor());
  for (const DrawCommand& command : list.commands()) {
    if (command.clipped) {
      SetClip(command.clip);
    } else {
      ClearClip();
    }
    if (command.image) {
      DrawImage(*command.image, command.quad, command.color);
    } else {
      FillQuad(command.quad, command.color);
    }
  }
  ClearClip();
}

}  // namespace keyhole::engine
