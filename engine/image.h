// Images (RGBA8), PNG reading and writing, and the Canvas that the renderer draws into (fonts:
// engine/font.h).
//
// Decoding takes untrusted bytes (downloaded promotion images as well as shipped sprites): only
// PNG and JPEG are accepted, recognised by their signature, and the size the header declares is
// checked against the limits below before any decoder runs. Refused bytes log one warning and
// give none.
//
// The canvas works in screen points (pixels, origin at the bottom left, y up), like cameras and
// input; it stores rows top first, as PNG files do. It carries out the frames (engine/draw_list.h)
// of the headless backend; the sdl backend draws the same commands through its renderer.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/color.h"

namespace keyhole::engine {

class DrawList;

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

enum class ImageFormat { Png, Jpeg };

// What the first bytes of an encoded image declare, read without decoding.
struct ImageHeader {
  ImageFormat format = ImageFormat::Png;
  int width = 0;
  int height = 0;
};
// None for bytes with neither signature or a header that is cut short or malformed.
std::optional<ImageHeader> ReadImageHeader(const void* data, size_t size);

class Image {
 public:
  // The limits for decoding: larger images or inputs are refused.
  static constexpr int kMaxSide = 4096;
  static constexpr size_t kMaxEncodedBytes = 16u * 1024 * 1024;

  Image() = default;
  Image(int width, int height, Rgba8 fill = {});
  // An image whose pixels are not cleared first, for a decoder that writes every one of them
  // before the image is read (clearing a 1720x720 backdrop cost about a millisecond of the start).
  static Image ForOverwrite(int width, int height);
  // A copy is an image of its own (with its own id); a move hands the id on with the pixels.
  Image(const Image& other);
  Image& operator=(const Image& other);
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  ~Image() = default;

  // Decodes PNG or JPEG bytes; none (and a warning naming `source`) for bytes that are not one,
  // that declare more than kMaxSide pixels a side, or that are over kMaxEncodedBytes. With `why`
  // the reason goes there instead of to the log.
  static std::optional<Image> Decode(const void* data, size_t size,
                                     std::string_view source = "image bytes",
                                     std::string* why = nullptr);
  // Reads a file and decodes it under the same rules.
  static std::optional<Image> Load(const std::filesystem::path& path, std::string* why = nullptr);
  bool SavePng(const std::filesystem::path& path) const;

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  // Row 0 is the top row. The writable accessors count as a change of the pixels (see id()).
  Rgba8& at(int x, int row) {
    changed_ = true;
    return pixels_[static_cast<size_t>(row) * width_ + x];
  }
  const Rgba8& at(int x, int row) const { return pixels_[static_cast<size_t>(row) * width_ + x]; }
  Rgba8* data() {
    changed_ = true;
    return pixels_.data();
  }
  const Rgba8* data() const { return pixels_.data(); }
  void Fill(Rgba8 color);

  // Names these pixels: no two images of the process share an id, and an image reached through
  // a writable accessor gets a new one the next time it is asked. Frames compare the images
  // they draw by it, and the sdl backend keys its textures on it.
  uint64_t id() const {
    if (changed_) {
      id_ = NextId();
      changed_ = false;
    }
    return id_;
  }

 private:
  static uint64_t NextId();

  // std::allocator, except that an element made without a value is left as the memory holds it
  // (Rgba8 is an aggregate of bytes, so its lifetime begins with the storage's): only
  // ForOverwrite makes pixels so.
  template <class T>
  struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    explicit PixelAllocator(const PixelAllocator<U>&) {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
      if constexpr (sizeof...(Args) > 0)
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
  };

  int width_ = 0;
  int height_ = 0;
  std::vector<Rgba8, PixelAllocator<Rgba8>> pixels_;
  mutable uint64_t id_ = 0;
  mutable bool changed_ = true;
};

// A parallelogram on screen: the image's unit square (u right, v up) maps to
// origin + u * axisU + v * axisV.
struct Quad {
  glm::vec2 origin{0.0f};
  glm::vec2 axisU{1.0f, 0.0f};
  glm::vec2 axisV{0.0f, 1.0f};

  static Quad Rect(glm::vec2 bottomLeft, glm::vec2 size) {
    return {bottomLeft, {size.x, 0.0f}, {0.0f, size.y}};
  }
};

// Screen pixels [x0, x1) x [y0, y1), origin bottom left.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

class Canvas {
 public:
  void Resize(int width, int height);
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  const Image& image() const { return image_; }

  void Clear(Color color);
  void FillQuad(const Quad& quad, Color color);
  // Draws an image (nearest texel) tinted by `tint`, alpha blended.
  void DrawImage(const Image& image, const Quad& quad, Color tint = Color::White());
  // The pixel at a screen point (origin bottom left).
  Rgba8 PixelAt(int x, int y) const;
  // Limits FillQuad and DrawImage to a rectangle until ClearClip (Clear also ends it).
  void SetClip(PixelRect clip) { clip_ = clip; }
  void ClearClip() { clip_.reset(); }
  // Carries out a frame's commands: resized to the list's size, cleared, then drawn in order.
  void Draw(const DrawList& list);

  int64_t drawCalls() const { return drawCalls_; }

 private:
  template <class Shade>
  void Rasterize(const Quad& quad, Shade&& shade);
  // The pixels a quad's bounding box covers, within the canvas and the clip.
  PixelRect Covered(const Quad& quad) const;
  void UprightSpan(float origin, float length, int lo, int hi, int& first, int& last) const;

  Image image_;
  std::vector<int> columns_;
  std::vector<Rgba8> tinted_;  // a tinted texel row (scratch)
  int64_t drawCalls_ = 0;
  std::optional<PixelRect> clip_;
};

}  // namespace keyhole::engine
