/*
 * Draws a widget's image as one quad over its rect, or as nine cropped parts whose corners keep
 * their size while the middle stretches. The sprite's name is resolved to an image on lookup and
 * the result kept, and the cropped parts are kept in the same way until the image or the borders
 * change. OnDraw picks the path by mode and draws nothing without an image. The reflected
 * properties at the end go through the setters rather than the fields.
 */
#include "toolkit/sprite.h"

#include <algorithm>
#include <array>

#include "engine/content/reflect.h"
#include "engine/draw_list.h"
#include "engine/engine.h"
#include "engine/image.h"
#include "engine/log.h"

namespace keyhole::toolkit {

std::shared_ptr<const engine::Image> Sprite::image() const {
  return CurrentImage();
}

const std::shared_ptr<const engine::Image>& Sprite::LookUpImage() const {
  // Looks up again when the name changed, or when there is no image and no warning was given. A
  // name that isn't found sets warned_, which stops the lookup and the log line from repeating
  // every frame.
  if (spriteName_ != loadedName_ || (!image_ && !warned_)) {
    loadedName_ = spriteName_;
    image_ = spriteName_.empty() ? nullptr : engine::resources().Sprite(spriteName_);
    warned_ = false;
    if (!image_ && !spriteName_.empty()) {
      engine::log::Warning("Sprite '{}' not found (on {})", spriteName_, node().name());
      warned_ = true;
    }
  }
  return image_;
}

void Sprite::SizeToContent() {
  // Without an image the current size stays.
  if (auto img = image()) SetSize(img->width(), img->height());
}

namespace {

// Copies the half-open ranges [x0, x1) and [row0, row1). An empty or reversed range gives a
// zero-sized side and copies nothing; the ranges are not clamped to the image, so the caller must
// keep them inside it.
engine::Image Crop(const engine::Image& image, int x0, int row0, int x1, int row1) {
  engine::Image part(std::max(0, x1 - x0), std::max(0, row1 - row0));
  for (int row = row0; row < row1; ++row) {
    for (int x = x0; x < x1; ++x)
      part.at(x - x0, row - row0) = image.at(x, row);
  }
  return part;
}

// Splits a position range into three by two borders, shrinking the borders alike when the range
// is shorter than they are together.
std::array<float, 4> Split(float lo, float hi, float first, float last) {
  float length = hi - lo;
  float total = first + last;
  // Borders of 24 and 24 in a range of 0 to 30 are scaled by 30 / 48 to 15 each, giving cuts at 0,
  // 15, 15, 30 and an empty middle. The test for a positive total avoids a division by zero.
  if (total > length && total > 0.0f) {
    first *= length / total;
    last *= length / total;
  }
  return {lo, lo + first, hi - last, hi};
}

}  // namespace

// Needs a non-null source, which OnDraw checks first. Borders are ordered left, bottom, right, top
// in x, y, z, w.
void Sprite::DrawSliced(const DrawContext& context,
                        const std::shared_ptr<const engine::Image>& source) {
  const engine::Image& img = *source;
  const int w = img.width(), h = img.height();
  glm::ivec4 border(std::clamp(borders_.x, 0, w), std::clamp(borders_.y, 0, h),
                    std::clamp(borders_.z, 0, w), std::clamp(borders_.w, 0, h));
  // Left and bottom take precedence when opposite borders overlap: on an image 100 wide, left 80
  // and right 50 leave 20 for the right. This keeps the cuts below in order.
  border.z = std::min(border.z, w - border.x);
  border.w = std::min(border.w, h - border.y);
  // Cropping copies pixels, so it is repeated only for another image or border; a new size or tint
  // reuses the parts.
  if (slices_.source != source || slices_.border != border) {
    slices_ = {source, border, {}};
    const int xs[4] = {0, border.x, w - border.z, w};
    // Image rows count from the top; slice rows go bottom to top.
    const int rows[4] = {h, h - border.y, border.w, 0};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c)
        slices_.parts.push_back(Crop(img, xs[c], rows[r + 1], xs[c + 1], rows[r]));
    }
  }
  WidgetRect rect = localRect();
  // One border pixel of the image takes one unit of the rect, unless Split has to shrink it.
  auto xs =
      Split(rect.min.x, rect.max.x, static_cast<float>(border.x), static_cast<float>(border.z));
  auto ys =
      Split(rect.min.y, rect.max.y, static_cast<float>(border.y), static_cast<float>(border.w));
  engine::Color tint = FinalColor(context);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The index follows the order in which the parts were pushed: bottom row first, left to
      // right.
      const engine::Image& part = slices_.parts[r * 3 + c];
      // A zero border gives an empty part, and a small rect can leave the middle no room.
      if (part.empty() || xs[c + 1] <= xs[c] || ys[r + 1] <= ys[r]) continue;
      ScreenQuad q = ToScreen(context, {{xs[c], ys[r]}, {xs[c + 1], ys[r + 1]}});
      context.list.DrawImage(part, {q.origin, q.axisU, q.axisV}, tint);
    }
  }
}

void Sprite::OnDraw(const DrawContext& context) {
  const std::shared_ptr<const engine::Image>& img = CurrentImage();
  if (!img) return;
  if (mode_ == Mode::NineSlice) {
    DrawSliced(context, img);
    return;
  }
  ScreenQuad q = ToScreen(context, localRect());
  context.list.DrawImage(*img, {q.origin, q.axisU, q.axisV}, FinalColor(context));
}

[[maybe_unused]] static const auto kSpriteTypeEnum =
    engine::content::EnumBuilder<Sprite::Mode>("Sprite.Mode")
        .Value("Whole", Sprite::Mode::Whole)
        .Value("NineSlice", Sprite::Mode::NineSlice);

KEYHOLE_COMPONENT(Sprite)
    .Base<Widget>()
    .Property<std::string>(
        "spriteName", [](const Sprite& s) { return s.spriteName(); },
        [](Sprite& s, const std::string& v) { s.SetSpriteName(v); })
    .Sprite()
    .Property<Sprite::Mode>(
        "mode", [](const Sprite& s) { return s.mode(); },
        [](Sprite& s, const Sprite::Mode& v) { s.SetMode(v); })
    .Property<int>(
        "borderLeft", [](const Sprite& s) { return s.borderLeft(); },
        [](Sprite& s, const int& v) {
          // SetBorders takes all four at once, so each border property passes the other three back
          // unchanged.
          s.SetBorders(v, s.borderBottom(), s.borderRight(), s.borderTop());
        })
    .NotNegative()
    .Property<int>(
        "borderBottom", [](const Sprite& s) { return s.borderBottom(); },
        [](Sprite& s, const int& v) {
          s.SetBorders(s.borderLeft(), v, s.borderRight(), s.borderTop());
        })
    .NotNegative()
    .Property<int>(
        "borderRight", [](const Sprite& s) { return s.borderRight(); },
        [](Sprite& s, const int& v) {
          s.SetBorders(s.borderLeft(), s.borderBottom(), v, s.borderTop());
        })
    .NotNegative()
    .Property<int>(
        "borderTop", [](const Sprite& s) { return s.borderTop(); },
        [](Sprite& s, const int& v) {
          s.SetBorders(s.borderLeft(), s.borderBottom(), s.borderRight(), v);
        })
    .NotNegative();

}  // namespace keyhole::toolkit
