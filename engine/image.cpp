#include "engine/image.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/file_write.h"
#include "engine/image_codecs.h"
#include "engine/log.h"

namespace keyhole::engine {
namespace {

// Shifts each byte in from the right: 0x01 0x02 gives 1 << 8 | 2 = 258. Holds at most 4 bytes, and
// the caller must have checked that they are in range.
uint32_t ReadBigEndian(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value = value << 8 | p[i];
  return value;
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The signature, then the IHDR chunk first: length 13, type, width and height (big endian).
std::optional<ImageHeader> ReadPngHeader(const uint8_t* p, size_t size) {
  // The end of the height field, 24 bytes in; with this many bytes present, every fixed offset
  // read below is in bounds.
  constexpr size_t kHeaderEnd = 8 + 4 + 4 + 8;
  if (size < kHeaderEnd || ReadBigEndian(p + 8, 4) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) {
    return std::nullopt;
  }
  uint32_t width = ReadBigEndian(p + 16, 4);
  uint32_t height = ReadBigEndian(p + 20, 4);
  // PNG limits both to 2^31 - 1.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return std::nullopt;
  // The range check above guarantees that both values fit an int.
  return ImageHeader{ImageFormat::Png, static_cast<int>(width), static_cast<int>(height)};
}

// Start-of-frame markers carry the size; C4 (Huffman tables), C8 (reserved) and CC (arithmetic
// coding conditions) share the range but are not frames.
bool IsStartOfFrame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the marker segments after SOI up to the first start-of-frame.
std::optional<ImageHeader> ReadJpegHeader(const uint8_t* p, size_t size) {
  // Skips the two SOI bytes, which ReadImageHeader has already matched.
  size_t at = 2;
  while (at < size) {
    if (p[at] != 0xFF) return std::nullopt;
    while (at < size && p[at] == 0xFF)  // fill bytes before a marker
      ++at;
    if (at >= size) return std::nullopt;
    uint8_t marker = p[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length follows
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame yet
    if (at + 2 > size) return std::nullopt;
    // The length counts its own two bytes, so anything below 2 is malformed. `at` stays on the
    // length field, and the frame offsets below are relative to it.
    uint32_t length = ReadBigEndian(p + at, 2);
    if (length < 2) return std::nullopt;
    if (IsStartOfFrame(marker)) {
      // Precision (1 byte), height, width (2 bytes each).
      if (length < 7 || at + 7 > size) return std::nullopt;
      int height = static_cast<int>(ReadBigEndian(p + at + 3, 2));
      int width = static_cast<int>(ReadBigEndian(p + at + 5, 2));
      // A height of 0 is given later (DNL); no decoder we use supports it.
      if (width == 0 || height == 0) return std::nullopt;
      return ImageHeader{ImageFormat::Jpeg, width, height};
    }
    // Lands on the next marker because `at` still points at the length: a first segment with its
    // length at offset 4 and a length of 16 leads to offset 20. A jump past the end stops the loop
    // and gives none.
    at += length;
  }
  return std::nullopt;
}

const char* FormatName(ImageFormat format) {
  return format == ImageFormat::Png ? "PNG" : "JPEG";
}

// Clamps before scaling, so out-of-range colors saturate instead of wrapping. Rounds to nearest:
// 0.5 becomes 127.5 and then 128.
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Source-over blending; r, g and b come in without alpha applied. White at alpha 0.5 over opaque
// black gives color 128 and alpha 0.5 + 1 * 0.5, stored as 255. Opaque sources skip the mixing and
// replace the pixel.
void Blend(Rgba8& dst, float r, float g, float b, float a) {
  if (a <= 0.0f) return;
  if (a >= 1.0f) {
    dst = {ToByte(r), ToByte(g), ToByte(b), 255};
    return;
  }
  float inv = 1.0f - a;
  dst.r = ToByte(r * a + dst.r / 255.0f * inv);
  dst.g = ToByte(g * a + dst.g / 255.0f * inv);
  dst.b = ToByte(b * a + dst.b / 255.0f * inv);
  dst.a = ToByte(a + dst.a / 255.0f * inv);
}

// x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255 + 127.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// "Source over" in integers: the colour channels are straight (not premultiplied), alpha 0..255.
// The pixel is read once and written once, as a whole: byte stores may alias anything, so
// channel by channel the compiler would reload around every store.
inline void BlendBytes(Rgba8& dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint32_t inv = 255 - a;
  const Rgba8 d = dst;
  dst = {static_cast<uint8_t>(Div255(r * a + d.r * inv)),
         static_cast<uint8_t>(Div255(g * a + d.g * inv)),
         static_cast<uint8_t>(Div255(b * a + d.b * inv)),
         static_cast<uint8_t>(a + Div255(d.a * inv))};
}

// One colour over a run of pixels, each as BlendBytes blends it, on whole words: the compiler
// vectorises this loop, where the per-pixel struct stores stayed byte by byte (a translucent
// dimmer over a 1280x720 screen took 6-10 ms).
inline void BlendSpan(Rgba8* dst, int n, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  static_assert(std::endian::native == std::endian::little);
  const uint32_t inv = 255 - a;
  const uint32_t ra = r * a + 128, ga = g * a + 128, ba = b * a + 128;
  for (int i = 0; i < n; ++i) {
    uint32_t d;
    std::memcpy(&d, dst + i, 4);
    uint32_t xr = ra + (d & 0xFFu) * inv;
    uint32_t xg = ga + ((d >> 8) & 0xFFu) * inv;
    uint32_t xb = ba + ((d >> 16) & 0xFFu) * inv;
    uint32_t xa = (d >> 24) * inv + 128;
    xr = (xr + (xr >> 8)) >> 8;
    xg = (xg + (xg >> 8)) >> 8;
    xb = (xb + (xb >> 8)) >> 8;
    xa = a + ((xa + (xa >> 8)) >> 8);
    d = xr | (xg << 8) | (xb << 16) | (xa << 24);
    std::memcpy(static_cast<void*>(dst + i), &d, 4);
  }
}

// One row of texels over one row of pixels, untinted: runs of opaque texels are copied whole.
// True when every texel was opaque (the row then no longer depends on what was under it).
inline bool BlendRow(Rgba8* dst, const Rgba8* src, int n) {
  bool opaque = true;
  int i = 0;
  while (i < n) {
    if (src[i].a == 255) {
      int end = i + 1;
      // Four pixels at a time while all four are opaque (alpha is the top byte of each).
      static_assert(std::endian::native == std::endian::little);
      constexpr uint64_t kAlphas = 0xFF000000FF000000ull;
      while (end + 4 <= n) {
        uint64_t a, b;
        std::memcpy(&a, src + end, 8);
        std::memcpy(&b, src + end + 2, 8);
        if ((a & b & kAlphas) != kAlphas) break;
        end += 4;
      }
      while (end < n && src[end].a == 255)
        ++end;
      std::memcpy(dst + i, src + i, sizeof(Rgba8) * static_cast<size_t>(end - i));
      i = end;
      continue;
    }
    const Rgba8 t = src[i];
    if (t.a != 0) BlendBytes(dst[i], t.r, t.g, t.b, t.a);
    opaque = false;
    ++i;
  }
  return opaque;
}

// A tint as bytes; white and opaque is the common case that needs no multiplication.
struct ByteTint {
  uint32_t r, g, b, a;
  bool identity() const { return r == 255 && g == 255 && b == 255 && a == 255; }
};

ByteTint ToByteTint(Color c) {
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// A texel times the tint, as BlendTexel blends it.
inline Rgba8 Tinted(Rgba8 texel, const ByteTint& tint) {
  return {static_cast<uint8_t>(Div255(texel.r * tint.r)),
          static_cast<uint8_t>(Div255(texel.g * tint.g)),
          static_cast<uint8_t>(Div255(texel.b * tint.b)),
          static_cast<uint8_t>(Div255(texel.a * tint.a))};
}

// One texel over a pixel, tinted.
inline void BlendTexel(Rgba8& dst, Rgba8 texel, const ByteTint& tint) {
  const uint32_t a = Div255(texel.a * tint.a);
  if (a == 0) return;
  const uint32_t r = Div255(texel.r * tint.r);
  const uint32_t g = Div255(texel.g * tint.g);
  const uint32_t b = Div255(texel.b * tint.b);
  if (a == 255) {
    dst = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
    return;
  }
  BlendBytes(dst, r, g, b, a);
}

// A quad whose sides run along the screen axes, unflipped: drawn with integer spans.
bool IsUpright(const Quad& quad) {
  return quad.axisU.y == 0.0f && quad.axisV.x == 0.0f && quad.axisU.x > 0.0f && quad.axisV.y > 0.0f;
}

}  // namespace

// The width is widened to size_t before multiplying, so the pixel count is not computed in int.
Image::Image(int width, int height, Rgba8 fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

Image Image::ForOverwrite(int width, int height) {
  Image image;
  image.width_ = width;
  image.height_ = height;
  image.pixels_ = decltype(pixels_)(static_cast<size_t>(width) * height);
  return image;
}

namespace {

// Whether every chunk of a PNG ends inside the bytes, up to its IEND chunk, checked before the
// decoder runs. The PNG reader the engine used before its own (libpng behind SDL_image) did not
// stop at the end of a memory stream: a chunk declaring more bytes than follow made it read the
// same few bytes again forever (found by fuzz/image_decode.cpp).
bool PngChunksEndInside(const uint8_t* p, size_t size) {
  size_t at = sizeof kPngSignature;
  while (size - at >= 12) {
    uint32_t length = ReadBigEndian(p + at, 4);
    if (length > 0x7FFFFFFFu || length > size - at - 12) return false;
    bool end = std::memcmp(p + at + 4, "IEND", 4) == 0;
    at += 12 + length;
    if (end) return true;
  }
  return false;
}

}  // namespace

Image::Image(const Image& other)
    : width_(other.width_), height_(other.height_), pixels_(other.pixels_) {}

Image& Image::operator=(const Image& other) {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = other.pixels_;
    changed_ = true;
  }
  return *this;
}

Image::Image(Image&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      pixels_(std::move(other.pixels_)),
      id_(other.id_),
      changed_(other.changed_) {
  other.width_ = other.height_ = 0;
  other.pixels_.clear();
  other.changed_ = true;
}

Image& Image::operator=(Image&& other) noexcept {
  if (this != &other) {
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = std::move(other.pixels_);
    id_ = other.id_;
    changed_ = other.changed_;
    other.width_ = other.height_ = 0;
    other.pixels_.clear();
    other.changed_ = true;
  }
  return *this;
}

uint64_t Image::NextId() {
  // Identities, not game state: unique in the process, so images of two engines never collide.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// Each size test comes before the byte comparison, so short input is never read past its end. For
// JPEG the third byte is the 0xFF that begins the next marker.
std::optional<ImageHeader> ReadImageHeader(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (!p) return std::nullopt;
  if (size >= sizeof kPngSignature && std::memcmp(p, kPngSignature, sizeof kPngSignature) == 0) {
    return ReadPngHeader(p, size);
  }
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return ReadJpegHeader(p, size);
  return std::nullopt;
}

namespace {

// Refused bytes: the reason goes to `why` when the caller asks for it, else to the log.
std::nullopt_t Refuse(std::string* why, std::string_view source, std::string reason) {
  if (why) {
    *why = std::move(reason);
  } else {
    log::Warning("Image refused ({}): {}", source, reason);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Image> Image::Decode(const void* data, size_t size, std::string_view source,
                                   std::string* why) {
  if (size > kMaxEncodedBytes) {
    return Refuse(why, source,
                  fmt::format("{} bytes, over the limit of {}", size, kMaxEncodedBytes));
  }
  std::optional<ImageHeader> header = ReadImageHeader(data, size);
  if (!header) return Refuse(why, source, "not a PNG or JPEG");
  if (header->width > kMaxSide || header->height > kMaxSide) {
    return Refuse(why, source,
                  fmt::format("{} of {}x{}, over the limit of {}x{}", FormatName(header->format),
                              header->width, header->height, kMaxSide, kMaxSide));
  }
  if (header->format == ImageFormat::Png &&
      !PngChunksEndInside(static_cast<const uint8_t*>(data), size)) {
    return Refuse(why, source, "the PNG data is damaged: a chunk runs past the end of the bytes");
  }
  // The decoder of the recognised format only: no other decoder sees the bytes.
  std::string damage;
  std::optional<Image> image = header->format == ImageFormat::Png
                                   ? DecodePng(static_cast<const uint8_t*>(data), size, damage)
                                   : DecodeJpeg(static_cast<const uint8_t*>(data), size, damage);
  if (!image) return Refuse(why, source, std::move(damage));
  if (image->width() != header->width || image->height() != header->height) {
    return Refuse(why, source,
                  fmt::format("decoded {}x{}, the header declares {}x{}", image->width(),
                              image->height(), header->width, header->height));
  }
  return image;
}

std::optional<Image> Image::Load(const std::filesystem::path& path, std::string* why) {
  std::error_code error;
  uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return Refuse(why, path.string(), error.message());
  if (size > kMaxEncodedBytes) {
    return Refuse(why, path.string(),
                  fmt::format("{} bytes, over the limit of {}", size, kMaxEncodedBytes));
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes(static_cast<size_t>(size));
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    return Refuse(why, path.string(), "cannot be read");
  }
  return Decode(bytes.data(), bytes.size(), path.string(), why);
}

bool Image::SavePng(const std::filesystem::path& path) const {
  if (empty()) return false;
  std::string error;
  if (!WriteWholeFile(path, EncodePng(*this), error)) {
    log::Error("Cannot write the image: {}", error);
    return false;
  }
  return true;
}

void Image::Fill(Rgba8 color) {
  changed_ = true;
  std::fill(pixels_.begin(), pixels_.end(), color);
}

void Canvas::Resize(int width, int height) {
  // An unchanged size keeps the pixels; any other starts from a new, fully transparent image.
  if (width == image_.width() && height == image_.height()) return;
  // At least one pixel a side, so Resize(0, 5) gives a 1x5 canvas.
  image_ = Image(std::max(1, width), std::max(1, height));
}

// Besides the pixels it resets the draw count, so drawCalls() counts from the latest Clear.
void Canvas::Clear(Color color) {
  image_.Fill({ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)});
  drawCalls_ = 0;
  clip_.reset();
}

template <class Shade>
void Canvas::Rasterize(const Quad& quad, Shade&& shade) {
  ++drawCalls_;
  const PixelRect covered = Covered(quad);
  const int x0 = covered.x0, y0 = covered.y0, x1 = covered.x1, y1 = covered.y1;
  if (x0 >= x1 || y0 >= y1) return;
  float det = quad.axisU.x * quad.axisV.y - quad.axisU.y * quad.axisV.x;
  if (std::abs(det) < 1e-6f) return;
  float invDet = 1.0f / det;
  // u and v are affine in the pixel position: step them instead of solving per pixel.
  glm::vec2 du = glm::vec2(quad.axisV.y, -quad.axisV.x) * invDet;  // d(u)/d(x, y)
  glm::vec2 dv = glm::vec2(-quad.axisU.y, quad.axisU.x) * invDet;  // d(v)/d(x, y)
  for (int y = y0; y < y1; ++y) {
    glm::vec2 p = glm::vec2(x0 + 0.5f, y + 0.5f) - quad.origin;
    float u = glm::dot(p, du);
    float v = glm::dot(p, dv);
    Rgba8* row = &image_.at(0, height() - 1 - y);
    for (int x = x0; x < x1; ++x, u += du.x, v += dv.x) {
      if (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) shade(row[x], u, v);
    }
  }
}

PixelRect Canvas::Covered(const Quad& quad) const {
  const glm::vec2 corners[4] = {quad.origin, quad.origin + quad.axisU, quad.origin + quad.axisV,
                                quad.origin + quad.axisU + quad.axisV};
  glm::vec2 lo = corners[0], hi = corners[0];
  for (const auto& c : corners) {
    lo = glm::min(lo, c);
    hi = glm::max(hi, c);
  }
  PixelRect r;
  r.x0 = std::max(0, static_cast<int>(std::floor(lo.x)));
  r.y0 = std::max(0, static_cast<int>(std::floor(lo.y)));
  r.x1 = std::min(width(), static_cast<int>(std::ceil(hi.x)));
  r.y1 = std::min(height(), static_cast<int>(std::ceil(hi.y)));
  if (clip_) {
    r.x0 = std::max(r.x0, clip_->x0);
    r.y0 = std::max(r.y0, clip_->y0);
    r.x1 = std::min(r.x1, clip_->x1);
    r.y1 = std::min(r.y1, clip_->y1);
  }
  return r;
}

// The pixels of an upright quad are those whose centre lies inside it: along one axis, the
// positions p with 0 <= (p + 0.5 - origin) / length < 1, computed as the general path does.
void Canvas::UprightSpan(float origin, float length, int lo, int hi, int& first, int& last) const {
  first = hi;
  last = lo;
  const float inv = 1.0f / length;
  for (int p = lo; p < hi; ++p) {
    float t = (static_cast<float>(p) + 0.5f - origin) * inv;
    if (t >= 0.0f && t < 1.0f) {
      if (first == hi) first = p;
      last = p + 1;
    }
  }
}

void Canvas::FillQuad(const Quad& quad, Color color) {
  if (color.a <= 0.0f) return;
  if (!IsUpright(quad)) {
    Rasterize(quad,
              [&](Rgba8& dst, float, float) { Blend(dst, color.r, color.g, color.b, color.a); });
    return;
  }
  ++drawCalls_;
  const PixelRect r = Covered(quad);
  if (r.empty()) return;
  int x0, x1, y0, y1;
  UprightSpan(quad.origin.x, quad.axisU.x, r.x0, r.x1, x0, x1);
  UprightSpan(quad.origin.y, quad.axisV.y, r.y0, r.y1, y0, y1);
  if (x0 >= x1 || y0 >= y1) return;
  const ByteTint c = ToByteTint(color);
  const Rgba8 solid{static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b),
                    255};
  for (int y = y0; y < y1; ++y) {
    Rgba8* row = &image_.at(0, height() - 1 - y);
    if (c.a == 255) {
      std::fill(row + x0, row + x1, solid);
    } else {
      BlendSpan(row + x0, x1 - x0, c.r, c.g, c.b, c.a);
    }
  }
}

void Canvas::DrawImage(const Image& image, const Quad& quad, Color tint) {
  if (image.empty() || tint.a <= 0.0f) return;
  const int w = image.width();
  const int h = image.height();
  const ByteTint byteTint = ToByteTint(tint);
  if (!IsUpright(quad)) {
    Rasterize(quad, [&](Rgba8& dst, float u, float v) {
      int tx = std::min(w - 1, static_cast<int>(u * w));
      int row = h - 1 - std::min(h - 1, static_cast<int>(v * h));
      BlendTexel(dst, image.at(tx, row), byteTint);
    });
    return;
  }
  ++drawCalls_;
  const PixelRect r = Covered(quad);
  if (r.empty()) return;
  int x0, x1, y0, y1;
  UprightSpan(quad.origin.x, quad.axisU.x, r.x0, r.x1, x0, x1);
  UprightSpan(quad.origin.y, quad.axisV.y, r.y0, r.y1, y0, y1);
  if (x0 >= x1 || y0 >= y1) return;
  // The texel column of every screen column, once per draw (a scratch buffer of the canvas).
  columns_.resize(static_cast<size_t>(x1 - x0));
  const float invU = 1.0f / quad.axisU.x;
  bool identityColumns = true;
  for (int x = x0; x < x1; ++x) {
    float u = (static_cast<float>(x) + 0.5f - quad.origin.x) * invU;
    int tx = std::min(w - 1, static_cast<int>(u * w));
    columns_[x - x0] = tx;
    identityColumns = identityColumns && tx == columns_[0] + (x - x0);
  }
  const float invV = 1.0f / quad.axisV.y;
  const bool plain = byteTint.identity();
  const int n = x1 - x0;
  // Screen rows that show the texel row the row before showed, when that row covered every
  // pixel with an opaque texel, are copies of it (a stretched backdrop computes a row per texel
  // row). A tinted texel row is tinted once, not once per pixel.
  int lastTexRow = -1;
  bool lastOpaque = false;
  const Rgba8* lastDst = nullptr;
  for (int y = y0; y < y1; ++y) {
    float v = (static_cast<float>(y) + 0.5f - quad.origin.y) * invV;
    int texRow = h - 1 - std::min(h - 1, static_cast<int>(v * h));
    Rgba8* dst = &image_.at(x0, height() - 1 - y);
    if (texRow == lastTexRow && lastOpaque) {
      std::memcpy(dst, lastDst, sizeof(Rgba8) * static_cast<size_t>(n));
      continue;
    }
    const Rgba8* src = &image.at(0, texRow);
    if (!plain) {
      tinted_.resize(static_cast<size_t>(w));
      for (int tx = columns_[0]; tx <= columns_[n - 1]; ++tx)
        tinted_[tx] = Tinted(src[tx], byteTint);
      src = tinted_.data();
    }
    bool opaque = true;
    if (identityColumns) {
      opaque = BlendRow(dst, src + columns_[0], n);
    } else {
      for (int i = 0; i < n; ++i) {
        const Rgba8 t = src[columns_[i]];
        if (t.a == 255) {
          dst[i] = t;
          continue;
        }
        opaque = false;
        if (t.a != 0) BlendBytes(dst[i], t.r, t.g, t.b, t.a);
      }
    }
    lastTexRow = texRow;
    lastOpaque = opaque;
    lastDst = dst;
  }
}

Rgba8 Canvas::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return {};
  return image_.at(x, height() - 1 - y);
}

}  // namespace keyhole::engine
