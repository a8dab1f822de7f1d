#include "engine/backends/sdl/surface_drawing.h"

#include <algorithm>
#include <bit>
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

}  // namespace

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
  canvas_.Draw(list);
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
