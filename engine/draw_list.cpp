/*
 * Records a frame as a flat command list plus a table of clip rectangles, compares two such
 * recordings, and replays one on a software canvas. Commands name their clip by index, so two
 * lists are equal only if their clip tables agree as well as their commands.
 */
#include "engine/draw_list.h"

namespace keyhole::engine {

void DrawList::Begin(int width, int height, Color clear, const DrawList* against) {
  width_ = width;
  height_ = height;
  clear_ = clear;
  against_ = against;
  matching_ = against != nullptr;
  clip_ = 0;
  // Slot 0 is a placeholder for "no clip", so real rectangles start at index 1 and the comparisons
  // below skip it.
  clips_.assign(1, PixelRect{});
  commands_.clear();
}

void DrawList::SetClip(PixelRect clip) {
  const PixelRect& last = clips_.back();
  // Only the newest rectangle is reused: A, clear, A gives index 1 twice, while A, B, A gives 1,
  // 2, 3.
  if (clips_.size() == 1 || last.x0 != clip.x0 || last.y0 != clip.y0 || last.x1 != clip.x1 ||
      last.y1 != clip.y1) {
    clips_.push_back(clip);
  }
  clip_ = static_cast<int32_t>(clips_.size() - 1);
}

void DrawList::ClearClip() {
  clip_ = 0;
}

bool DrawList::Matches() const {
  // The size check catches a frame that stopped early: its commands all matched, but the other
  // list has more.
  if (!matching_ || commands_.size() != against_->commands_.size()) return false;
  if (width_ != against_->width_ || height_ != against_->height_ || !(clear_ == against_->clear_) ||
      clips_.size() != against_->clips_.size()) {
    return false;
  }
  for (size_t i = 1; i < clips_.size(); ++i) {
    const PixelRect& a = clips_[i];
    const PixelRect& b = against_->clips_[i];
    if (a.x0 != b.x0 || a.y0 != b.y0 || a.x1 != b.x1 || a.y1 != b.y1) return false;
  }
  return true;
}

bool DrawList::SameAs(const DrawList& other) const {
  if (width_ != other.width_ || height_ != other.height_ || !(clear_ == other.clear_) ||
      commands_.size() != other.commands_.size() || clips_.size() != other.clips_.size()) {
    return false;
  }
  for (size_t i = 1; i < clips_.size(); ++i) {
    const PixelRect& a = clips_[i];
    const PixelRect& b = other.clips_[i];
    if (a.x0 != b.x0 || a.y0 != b.y0 || a.x1 != b.x1 || a.y1 != b.y1) return false;
  }
  // An empty vector's data() may be null, which memcmp must not be given even for zero bytes.
  return commands_.empty() || std::memcmp(commands_.data(), other.commands_.data(),
                                          commands_.size() * sizeof(DrawCommand)) == 0;
}

void Canvas::Draw(const DrawList& list) {
  Resize(list.width(), list.height());
  Clear(list.clearColor());
  for (const DrawCommand& command : list.commands()) {
    if (const PixelRect* clip = list.ClipOf(command)) {
      SetClip(*clip);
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
