#include "engine/backends/sdl/surface_drawing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/log.h"

namespace keyhole::engine {
namespace {

// A 32-bit pixel format whose colours are whole bytes: where each goes, and the alpha bits
// (set: the window shows the frame opaque).
struct ByteLayout {
  uint32_t redShift, greenShift, blueShift, alpha;
};

std::optional<ByteLayout> LayoutOf(const SDL_PixelFormat& format) {
  if (format.BytesPerPixel != 4) return std::nullopt;
  auto whole = [](uint32_t mask, uint32_t shift) {
    return shift % 8 == 0 && mask == 0xFFu << shift;
  };
  if (!whole(format.Rmask, format.Rshift) || !whole(format.Gmask, format.Gshift) ||
      !whole(format.Bmask, format.Bshift)) {
    return std::nullopt;
  }
  return ByteLayout{format.Rshift, format.Gshift, format.Bshift, format.Amask};
}

// One row of canvas pixels (bytes r, g, b, a) in the surface's format. Plain shifts and masks
// of whole words, which the compiler vectorises.
void ConvertRow(const Rgba8* in, uint32_t* out, int count, const ByteLayout& layout) {
  static_assert(sizeof(Rgba8) == 4);
  const uint32_t rs = layout.redShift, gs = layout.greenShift, bs = layout.blueShift;
  const uint32_t alpha = layout.alpha;
  for (int i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, in + i, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    out[i] = ((v & 0xFFu) << rs) | (((v >> 8) & 0xFFu) << gs) | (((v >> 16) & 0xFFu) << bs) | alpha;
  }
}

uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// a * b / 255 rounded to nearest, as the canvas tints a texel.
uint32_t MultiplyBytes(uint32_t a, uint32_t b) {
  uint32_t x = a * b + 128;
  return (x + (x >> 8)) >> 8;
}

// An image of one colour on an upright quad is a fill of that colour under the tint: the
// canvas fills a span in whole words where a stretched image is blended pixel by pixel (the
// levels' 8x8 dimmer over the whole screen took 6-10 ms). Small images only, as each is looked
// through on every draw. The fill comes out as the image would: the tint is applied in bytes as
// the canvas applies it, and the fill takes back the same bytes.
bool OneColourFill(const Image& image, const Quad& quad, Color tint, Color& fill) {
  constexpr size_t kMaxTexels = 1024;
  const size_t count = static_cast<size_t>(image.width()) * image.height();
  if (count == 0 || count > kMaxTexels) return false;
  if (quad.axisU.y != 0.0f || quad.axisV.x != 0.0f || quad.axisU.x <= 0.0f ||
      quad.axisV.y <= 0.0f) {
    return false;
  }
  const Rgba8* texels = image.data();
  for (size_t i = 1; i < count; ++i) {
    if (!(texels[i] == texels[0])) return false;
  }
  const Rgba8 t = texels[0];
  auto channel = [](uint8_t texel, float by) {
    return static_cast<float>(MultiplyBytes(texel, ToByte(by))) / 255.0f;
  };
  fill = {channel(t.r, tint.r), channel(t.g, tint.g), channel(t.b, tint.b), channel(t.a, tint.a)};
  return true;
}

}  // namespace

void SurfaceFrameDrawer::DrawOnCanvas(const DrawList& list) {
  canvas_.Resize(list.width(), list.height());
  canvas_.Clear(list.clearColor());
  for (const DrawCommand& command : list.commands()) {
    if (const PixelRect* clip = list.ClipOf(command)) {
      canvas_.SetClip(*clip);
    } else {
      canvas_.ClearClip();
    }
    Color fill;
    if (!command.image) {
      canvas_.FillQuad(command.quad, command.color);
    } else if (OneColourFill(*command.image, command.quad, command.color, fill)) {
      canvas_.FillQuad(command.quad, fill);
    } else {
      canvas_.DrawImage(*command.image, command.quad, command.color);
    }
  }
  canvas_.ClearClip();
}

SDL_Surface* SurfaceFrameDrawer::Surface() {
  if (surface_) return surface_;
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) {
    if (!warned_) log::Warning("The window has no surface to draw into: {}", SDL_GetError());
    warned_ = true;
    return nullptr;
  }
  fresh_ = true;
  return surface_;
}

bool SurfaceFrameDrawer::Draw(const DrawList& list) {
  SDL_Surface* surface = Surface();
  if (!surface) return false;
  DrawOnCanvas(list);
  const bool locked = SDL_MUSTLOCK(surface);
  if (locked && SDL_LockSurface(surface) != 0) return false;
  Write(*surface, std::exchange(fresh_, false));
  if (locked) SDL_UnlockSurface(surface);
  drawn_ = true;
  return true;
}

void SurfaceFrameDrawer::Write(SDL_Surface& surface, bool whole) {
  changed_.clear();
  const Image& image = canvas_.image();
  const int width = std::min(image.width(), surface.w);
  const int height = std::min(image.height(), surface.h);
  if (width <= 0 || height <= 0) return;
  const std::optional<ByteLayout> layout = LayoutOf(*surface.format);
  if (!layout) {
    // A format of other sizes (16-bit displays): SDL converts, all of it.
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, image.data(), image.width() * 4,
                      surface.format->format, surface.pixels, surface.pitch);
    changed_.push_back({0, 0, width, height});
    return;
  }
  row_.resize(static_cast<size_t>(width));
  // Runs of changed rows, each shown as one rectangle of their columns' extent.
  int runTop = -1, runLeft = 0, runRight = 0;
  auto endRun = [&](int row) {
    if (runTop >= 0) changed_.push_back({runLeft, runTop, runRight - runLeft, row - runTop});
    runTop = -1;
  };
  auto* pixels = static_cast<uint8_t*>(surface.pixels);
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * surface.pitch);
    const Rgba8* in = image.data() + static_cast<size_t>(y) * image.width();
    int first = 0, last = width;
    if (whole) {
      ConvertRow(in, out, width, *layout);
    } else {
      const uint32_t* row = row_.data();
      ConvertRow(in, row_.data(), width, *layout);
      if (std::memcmp(out, row, static_cast<size_t>(width) * 4) == 0) {
        last = 0;
      } else {
        while (out[first] == row[first])
          ++first;
        while (out[last - 1] == row[last - 1])
          --last;
        std::memcpy(out + first, row + first, static_cast<size_t>(last - first) * 4);
      }
    }
    if (first >= last) {
      endRun(y);
    } else if (runTop < 0) {
      runTop = y;
      runLeft = first;
      runRight = last;
    } else {
      runLeft = std::min(runLeft, first);
      runRight = std::max(runRight, last);
    }
  }
  endRun(height);
}

bool SurfaceFrameDrawer::ShowChanges() {
  if (!surface_) return false;
  if (changed_.empty()) return true;
  if (SDL_UpdateWindowSurfaceRects(window_, changed_.data(), static_cast<int>(changed_.size())) ==
      0) {
    return true;
  }
  surface_ = nullptr;
  return false;
}

bool SurfaceFrameDrawer::ShowAgain() {
  if (!surface_ || !drawn_) return false;
  if (SDL_UpdateWindowSurface(window_) == 0) return true;
  surface_ = nullptr;
  return false;
}

bool SurfaceFrameDrawer::ReadPixels(Image& out) const {
  if (!drawn_) return false;
  const Image& image = canvas_.image();
  if (!surface_) {
    // Lost since it was drawn (the window was resized): what was drawn is the canvas.
    out = image;
    return true;
  }
  const int width = std::min(image.width(), surface_->w);
  const int height = std::min(image.height(), surface_->h);
  Image pixels(width, height);
  if (SDL_ConvertPixels(width, height, surface_->format->format, surface_->pixels, surface_->pitch,
                        SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4) != 0) {
    log::Warning("Cannot read the window's pixels: {}", SDL_GetError());
    return false;
  }
  out = std::move(pixels);
  return true;
}

}  // namespace keyhole::engine
