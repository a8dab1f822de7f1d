#include "engine/image_codecs.h"

// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <jpeglib.h>
// clang-format on
#include <libdeflate.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace keyhole::engine {
namespace {

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint16_t Be16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void PutBe32(std::string& out, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                         static_cast<char>(value >> 8), static_cast<char>(value)};
  out.append(bytes, 4);
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

enum ColourType : int { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

struct PngLayout {
  int width = 0, height = 0;
  int depth = 0;
  int type = 0;
  bool interlaced = false;
  int channels = 0;
  // Bytes per complete pixel for the filters (at least one).
  int filterStride() const { return std::max(1, channels * depth / 8); }
  size_t rowBytes(int pixels) const {
    return (static_cast<size_t>(pixels) * channels * depth + 7) / 8;
  }
};

struct Transparency {
  bool present = false;
  std::array<uint8_t, 256> paletteAlpha{};          // palette images: alpha of each entry
  uint16_t grey = 0, red = 0, green = 0, blue = 0;  // grey and colour images: the clear colour
};

bool ReadLayout(const uint8_t* p, PngLayout& layout, std::string& why) {
  layout.width = static_cast<int>(Be32(p));
  layout.height = static_cast<int>(Be32(p + 4));
  layout.depth = p[8];
  layout.type = p[9];
  layout.interlaced = p[12] == 1;
  const int d = layout.depth;
  bool depthFits = false;
  switch (layout.type) {
    case kGrey:
      layout.channels = 1;
      depthFits = d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
      break;
    case kPalette:
      layout.channels = 1;
      depthFits = d == 1 || d == 2 || d == 4 || d == 8;
      break;
    case kRgb:
    case kGreyAlpha:
    case kRgba:
      layout.channels = layout.type == kRgb ? 3 : layout.type == kGreyAlpha ? 2 : 4;
      depthFits = d == 8 || d == 16;
      break;
    default:
      break;
  }
  // Compression and filter method 0 are the only ones defined; interlace 0 (none) or 1 (Adam7).
  if (depthFits && p[10] == 0 && p[11] == 0 && p[12] <= 1) return true;
  why = "the PNG header is invalid (colour type, bit depth, compression, filter or interlace)";
  return false;
}

// The passes of an image: Adam7's seven, or one over every pixel.
struct Pass {
  int x0, y0, dx, dy;
};
constexpr Pass kWhole[1] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

int PassSpan(int size, int start, int step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

// The predictor as the PNG standard gives it (a, then b, then c on ties), written so that the
// compiler picks with conditional moves: the choice is unpredictable and branches cost more.
inline uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int best = pb < pa ? b : a;
  return static_cast<uint8_t>(pc < std::min(pa, pb) ? c : best);
}

// Paeth over a row of whole pixels of S bytes, the left and upper-left pixels kept in registers:
// the S channels' chains run side by side instead of waiting on the byte just stored.
template <size_t S>
void PaethPixels(uint8_t* row, const uint8_t* prior, size_t n) {
  int left[S], upperLeft[S];
  for (size_t j = 0; j < S; ++j) {
    row[j] = static_cast<uint8_t>(row[j] + prior[j]);
    left[j] = row[j];
    upperLeft[j] = prior[j];
  }
  for (size_t i = S; i + S <= n; i += S) {
    for (size_t j = 0; j < S; ++j) {
      const int up = prior[i + j];
      const auto value = static_cast<uint8_t>(row[i + j] + Paeth(left[j], up, upperLeft[j]));
      row[i + j] = value;
      left[j] = value;
      upperLeft[j] = up;
    }
  }
}

// Undoes a row's filter in place; `prior` is the row above, already unfiltered (zeros at the top).
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t n, size_t stride) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (size_t i = stride; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + row[i - stride]);
      return true;
    case 2:
      for (size_t i = 0; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      return true;
    case 3:
      for (size_t i = 0; i < stride && i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
      for (size_t i = stride; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + ((row[i - stride] + prior[i]) >> 1));
      return true;
    case 4:
      if (n % stride == 0 && n >= stride && (stride == 3 || stride == 4)) {
        if (stride == 3) {
          PaethPixels<3>(row, prior, n);
        } else {
          PaethPixels<4>(row, prior, n);
        }
        return true;
      }
      for (size_t i = 0; i < stride && i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      for (size_t i = stride; i < n; ++i)
        row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - stride], prior[i], prior[i - stride]));
      return true;
    default:
      return false;
  }
}

// The `k`th sample of a row packed at `depth` bits (below 8).
inline int PackedSample(const uint8_t* row, int k, int depth) {
  const int bit = k * depth;
  const int shift = 8 - depth - (bit & 7);
  return (row[bit >> 3] >> shift) & ((1 << depth) - 1);
}

// One unfiltered row of `count` pixels to RGBA, every `step`th pixel of `out`.
void ExpandRow(const uint8_t* row, int count, const PngLayout& layout, const Rgba8* palette,
               int paletteSize, const Transparency& clear, Rgba8* out, int step) {
  const int depth = layout.depth;
  switch (layout.type) {
    case kGrey:
      if (depth == 16) {
        for (int k = 0; k < count; ++k, out += step) {
          const uint8_t* s = row + 2 * k;
          const bool transparent = clear.present && Be16(s) == clear.grey;
          *out = {s[0], s[0], s[0], static_cast<uint8_t>(transparent ? 0 : 255)};
        }
      } else {
        const int scale = 255 / ((1 << depth) - 1);
        for (int k = 0; k < count; ++k, out += step) {
          const int v = depth == 8 ? row[k] : PackedSample(row, k, depth);
          const auto g = static_cast<uint8_t>(v * scale);
          *out = {g, g, g, static_cast<uint8_t>(clear.present && v == clear.grey ? 0 : 255)};
        }
      }
      return;
    case kRgb:
      if (depth == 8 && !clear.present) {
        for (int k = 0; k < count; ++k, out += step, row += 3)
          *out = {row[0], row[1], row[2], 255};
        return;
      }
      for (int k = 0; k < count; ++k, out += step) {
        if (depth == 8) {
          const uint8_t* s = row + 3 * k;
          const bool transparent =
              clear.present && s[0] == clear.red && s[1] == clear.green && s[2] == clear.blue;
          *out = {s[0], s[1], s[2], static_cast<uint8_t>(transparent ? 0 : 255)};
        } else {
          const uint8_t* s = row + 6 * k;
          const bool transparent = clear.present && Be16(s) == clear.red &&
                                   Be16(s + 2) == clear.green && Be16(s + 4) == clear.blue;
          *out = {s[0], s[2], s[4], static_cast<uint8_t>(transparent ? 0 : 255)};
        }
      }
      return;
    case kPalette:
      for (int k = 0; k < count; ++k, out += step) {
        const int index = depth == 8 ? row[k] : PackedSample(row, k, depth);
        // An index past the palette (a damaged file) reads as opaque black.
        *out = index < paletteSize ? palette[index] : Rgba8{0, 0, 0, 255};
      }
      return;
    case kGreyAlpha:
      for (int k = 0; k < count; ++k, out += step) {
        const uint8_t* s = row + (depth == 8 ? 2 * k : 4 * k);
        const uint8_t alpha = depth == 8 ? s[1] : s[2];
        *out = {s[0], s[0], s[0], alpha};
      }
      return;
    case kRgba:
      if (depth == 8 && step == 1) {
        std::memcpy(out, row, static_cast<size_t>(count) * 4);
        return;
      }
      for (int k = 0; k < count; ++k, out += step) {
        const uint8_t* s = row + (depth == 8 ? 4 * k : 8 * k);
        *out = depth == 8 ? Rgba8{s[0], s[1], s[2], s[3]} : Rgba8{s[0], s[2], s[4], s[6]};
      }
      return;
    default:
      return;
  }
}

// The rows of a common PNG (8-bit RGB without a clear colour or 8-bit RGBA, `S` bytes a pixel,
// not interlaced) unfiltered straight into the image: each row's prior row is the image's row
// above, already RGBA, so no row is unfiltered in place and then widened in a pass of its own.
// A pixel is a 32-bit word (an RGB pixel read with the byte after it, whose place the alpha
// takes); None, Sub, Up and Avg work on its four bytes at once in the word, Paeth on its four
// channels in 16-bit lanes of a vector. The channels never mix, so the fourth byte of an RGB
// pixel may hold anything until the alpha replaces it.
namespace fast {

// Eight lanes, of which the low four hold a pixel: a 16-byte vector is what the vector unit
// works on, and GCC moved a vector of four lanes through a general register each time.
using Lanes = int16_t __attribute__((vector_size(16)));

inline uint32_t Load(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, 4);
  return word;
}

inline void Store(uint8_t* p, uint32_t word) {
  std::memcpy(p, &word, 4);
}

// Bytewise a + b (mod 256) and floor((a + b) / 2), no carry crossing a byte.
inline uint32_t Add(uint32_t a, uint32_t b) {
  return ((a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu)) ^ ((a ^ b) & 0x80808080u);
}
inline uint32_t Average(uint32_t a, uint32_t b) {
  return (a & b) + (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

// Four bytes to the low four lanes, and back (lanes that hold 0..255). GCC's own widening and
// narrowing of these vectors went through general registers or byte by byte.
#if defined(__SSE2__)
inline Lanes Widen(const uint8_t* p) {
  const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(Load(p)));
  return std::bit_cast<Lanes>(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
}
inline uint32_t Narrow(Lanes lanes) {
  const auto v = std::bit_cast<__m128i>(lanes);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, v)));
}
#else
inline Lanes Widen(const uint8_t* p) {
  const uint32_t word = Load(p);
  Lanes lanes{};
  for (int k = 0; k < 4; ++k)
    lanes[k] = static_cast<int16_t>((word >> (8 * k)) & 0xFF);
  return lanes;
}
inline uint32_t Narrow(Lanes lanes) {
  uint32_t word = 0;
  for (int k = 0; k < 4; ++k)
    word |= static_cast<uint32_t>(lanes[k] & 0xFF) << (8 * k);
  return word;
}
#endif

// The alpha byte of an RGBA word.
constexpr uint32_t kOpaque = std::endian::native == std::endian::little ? 0xFF000000u : 0xFFu;

// Paeth with a the left, b the upper and c the upper-left byte, d = a - c and e = b - c: the
// predictor's distances are |e| to a, |d| to b and |d + e| to c, so which one wins is a matter
// of where d lies against bounds that e alone sets. With E = |e|, for e >= 0: a when d >= E or
// d <= -2E, else b when 2d >= -E, else c; for e < 0 mirrored: a when d <= -E or d >= 2E, else
// b when 2d <= E. The bounds are worked out before the pixel to the left is known, which leaves
// three compares and the choice on the chain from one pixel to the next.
template <int S>
void PaethRow(const uint8_t* src, const uint8_t* prior, uint8_t* out, int width, uint32_t opaque) {
  Lanes a{}, c{};
  for (int i = 0; i < width; ++i) {
    const Lanes b = Widen(prior + 4 * i);
    const Lanes e = b - c;
    const Lanes negative = e >> 15;
    const Lanes size = (e ^ negative) - negative;
    const Lanes extra = negative & size;  // E when e < 0
    // a when d > above or d < below; b when (d > bound) is not `negative`, since for e >= 0
    // 2d >= -E is d > -floor(E / 2) - 1 and for e < 0 2d <= E is d <= floor(E / 2).
    const Lanes above = size + extra - 1;
    const Lanes below = extra - size - size + 1;
    const Lanes bound = (size >> 1) ^ ~negative;
    const Lanes base = Widen(src + S * i) + c;
    const Lanes d = a - c;
    const Lanes takeA = (d > above) | (d < below);
    const Lanes takeB = (d > bound) ^ negative;
    const Lanes offset = (takeA & d) | (~takeA & takeB & e);
    a = (base + offset) & 0xFF;
    Store(out + 4 * i, Narrow(a) | opaque);
    c = b;
  }
}

template <int S>
void Row(uint8_t filter, const uint8_t* src, const uint8_t* prior, uint8_t* out, int width) {
  const uint32_t opaque = S == 3 ? kOpaque : 0;
  switch (filter) {
    case 1: {
      uint32_t left = 0;
      for (int i = 0; i < width; ++i) {
        left = Add(Load(src + S * i), left);
        Store(out + 4 * i, left | opaque);
      }
      return;
    }
    case 2: {
      int i = 0;
      if constexpr (S == 3 && std::endian::native == std::endian::little) {
        // Up waits on nothing to its left: two pixels a 64-bit word, the second RGB pixel's
        // bytes moved up into its place (the word reaches two bytes past the pair).
        for (; i + 2 <= width; i += 2) {
          uint64_t pair, above;
          std::memcpy(&pair, src + 3 * i, 8);
          std::memcpy(&above, prior + 4 * i, 8);
          pair = (pair & 0xFFFFFFu) | ((pair << 8) & 0xFFFFFF00000000u);
          const uint64_t sum = ((pair & 0x7F7F7F7F7F7F7F7Fu) + (above & 0x7F7F7F7F7F7F7F7Fu)) ^
                               ((pair ^ above) & 0x8080808080808080u);
          const uint64_t done = sum | 0xFF000000FF000000u;
          std::memcpy(out + 4 * i, &done, 8);
        }
      }
      for (; i < width; ++i)
        Store(out + 4 * i, Add(Load(src + S * i), Load(prior + 4 * i)) | opaque);
      return;
    }
    case 3: {
      uint32_t left = 0;
      for (int i = 0; i < width; ++i) {
        left = Add(Load(src + S * i), Average(left, Load(prior + 4 * i)));
        Store(out + 4 * i, left | opaque);
      }
      return;
    }
    case 4:
      PaethRow<S>(src, prior, out, width, opaque);
      return;
    default:
      for (int i = 0; i < width; ++i)
        Store(out + 4 * i, Load(src + S * i) | opaque);
      return;
  }
}

// `raw` may lie in the image's own pixels, behind the rows written (see DecodePng): a pixel's
// bytes are read before it is written, and no write reaches bytes not yet read.
template <int S>
bool Rows(const uint8_t* raw, int width, int height, Image& image) {
  const size_t rowBytes = static_cast<size_t>(width) * S;
  const size_t outBytes = static_cast<size_t>(width) * 4;
  const std::vector<uint8_t> zeros(outBytes, 0);
  // The last RGB pixels' words reach up to two bytes past the rows: the last row is read from a
  // copy.
  std::vector<uint8_t> last;
  auto* pixels = reinterpret_cast<uint8_t*>(image.data());
  for (int y = 0; y < height; ++y) {
    if (S == 3 && y == height - 1) {
      last.assign(raw, raw + 1 + rowBytes);
      last.resize(last.size() + 2, 0);
      raw = last.data();
    }
    const uint8_t filter = raw[0];
    if (filter > 4) return false;
    uint8_t* out = pixels + static_cast<size_t>(y) * outBytes;
    Row<S>(filter, raw + 1, y == 0 ? zeros.data() : out - outBytes, out, width);
    raw += 1 + rowBytes;
  }
  return true;
}

}  // namespace fast

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

}  // namespace

std::optional<Image> DecodePng(const uint8_t* p, size_t size, std::string& why) {
  if (size < sizeof kSignature || std::memcmp(p, kSignature, sizeof kSignature) != 0) {
    why = "not a PNG";
    return std::nullopt;
  }
  PngLayout layout;
  bool header = false;
  std::array<Rgba8, 256> palette{};
  int paletteSize = 0;
  Transparency clear;
  std::vector<uint8_t> compressed;
  size_t at = sizeof kSignature;
  while (size - at >= 12) {
    const uint32_t length = Be32(p + at);
    if (length > size - at - 12) {
      why = "the PNG data is damaged: a chunk runs past the end of the bytes";
      return std::nullopt;
    }
    const uint8_t* type = p + at + 4;
    const uint8_t* body = type + 4;
    const bool critical = (type[0] & 0x20) == 0;
    const bool intact = libdeflate_crc32(0, type, length + 4) == Be32(body + length);
    at += 12 + length;
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (!header && name != "IHDR") {
      why = "the PNG data is damaged: it does not start with its header";
      return std::nullopt;
    }
    if (!intact) {
      if (!critical) continue;  // as libpng does: a damaged ancillary chunk is dropped
      why = "the PNG data is damaged: the CRC of " + name + " does not match";
      return std::nullopt;
    }
    if (name == "IHDR") {
      if (header || length != 13) {
        why = "the PNG header is invalid";
        return std::nullopt;
      }
      if (!ReadLayout(body, layout, why)) return std::nullopt;
      header = true;
    } else if (name == "PLTE") {
      if (length % 3 != 0 || length == 0 || length > 768 || !compressed.empty()) {
        why = "the PNG palette is invalid";
        return std::nullopt;
      }
      paletteSize = static_cast<int>(length / 3);
      for (int i = 0; i < paletteSize; ++i)
        palette[i] = {body[3 * i], body[3 * i + 1], body[3 * i + 2], 255};
    } else if (name == "tRNS") {
      if (layout.type == kPalette && length <= 256) {
        clear.present = true;
        for (uint32_t i = 0; i < length; ++i)
          clear.paletteAlpha[i] = body[i];
        for (uint32_t i = length; i < 256; ++i)
          clear.paletteAlpha[i] = 255;
      } else if (layout.type == kGrey && length == 2) {
        clear.present = true;
        clear.grey = Be16(body);
      } else if (layout.type == kRgb && length == 6) {
        clear.present = true;
        clear.red = Be16(body);
        clear.green = Be16(body + 2);
        clear.blue = Be16(body + 4);
      }
    } else if (name == "IDAT") {
      compressed.insert(compressed.end(), body, body + length);
    } else if (name == "IEND") {
      break;
    } else if (critical) {
      why = "the PNG has a critical chunk this reader does not know: " + name;
      return std::nullopt;
    }
  }
  if (!header) {
    why = "the PNG data is damaged: no header";
    return std::nullopt;
  }
  if (layout.type == kPalette) {
    if (paletteSize == 0) {
      why = "the PNG has no palette";
      return std::nullopt;
    }
    if (clear.present) {
      for (int i = 0; i < paletteSize; ++i)
        palette[i].a = clear.paletteAlpha[i];
    }
  }
  if (compressed.empty()) {
    why = "the PNG has no image data";
    return std::nullopt;
  }

  const Pass* passes = layout.interlaced ? kAdam7 : kWhole;
  const int passCount = layout.interlaced ? 7 : 1;
  size_t expected = 0;
  for (int i = 0; i < passCount; ++i) {
    const int w = PassSpan(layout.width, passes[i].x0, passes[i].dx);
    const int h = PassSpan(layout.height, passes[i].y0, passes[i].dy);
    if (w > 0 && h > 0) expected += static_cast<size_t>(h) * (1 + layout.rowBytes(w));
  }
  // Each path below writes every pixel (Adam7's passes cover each pixel once) or fails.
  Image image = Image::ForOverwrite(layout.width, layout.height);
  const bool fastRows = !layout.interlaced && layout.depth == 8 &&
                        ((layout.type == kRgb && !clear.present) || layout.type == kRgba);
  // 8-bit RGB rows (3 bytes a pixel and a filter byte a row) take less room than the image's
  // (4 bytes a pixel), so they are inflated into the image's own last bytes and read from there
  // as the rows are written from its start: a backdrop's 3.7 MB of rows need no memory of
  // their own. Other data goes to a buffer of its own. Every byte is written by the inflate
  // before it is read: neither is cleared first.
  std::unique_ptr<uint8_t[]> buffer;
  uint8_t* raw = nullptr;
  if (fastRows && layout.type == kRgb) {
    raw = reinterpret_cast<uint8_t*>(image.data()) +
          (static_cast<size_t>(layout.width) * layout.height * 4 - expected);
  } else {
    buffer = std::make_unique_for_overwrite<uint8_t[]>(expected);
    raw = buffer.get();
  }
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(
      libdeflate_alloc_decompressor());
  if (!inflater) {
    why = "out of memory";
    return std::nullopt;
  }
  size_t produced = 0;
  const libdeflate_result result = libdeflate_zlib_decompress(
      inflater.get(), compressed.data(), compressed.size(), raw, expected, &produced);
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
    why = "the PNG data is damaged: more image data than its size";
    return std::nullopt;
  }
  if (result != LIBDEFLATE_SUCCESS) {
    why = "the PNG data is damaged: the compressed image data does not inflate";
    return std::nullopt;
  }
  if (produced != expected) {
    why = "the PNG data is damaged: the image data ends early";
    return std::nullopt;
  }

  if (fastRows) {
    const bool rows = layout.type == kRgb ? fast::Rows<3>(raw, layout.width, layout.height, image)
                                          : fast::Rows<4>(raw, layout.width, layout.height, image);
    if (!rows) {
      why = "the PNG data is damaged: a row has an unknown filter";
      return std::nullopt;
    }
    return image;
  }
  const size_t stride = static_cast<size_t>(layout.filterStride());
  std::vector<uint8_t> zeros(layout.rowBytes(layout.width), 0);
  uint8_t* data = raw;
  for (int i = 0; i < passCount; ++i) {
    const Pass& pass = passes[i];
    const int w = PassSpan(layout.width, pass.x0, pass.dx);
    const int h = PassSpan(layout.height, pass.y0, pass.dy);
    if (w == 0 || h == 0) continue;
    const size_t rowBytes = layout.rowBytes(w);
    const uint8_t* prior = zeros.data();
    for (int y = 0; y < h; ++y) {
      uint8_t* row = data + 1;
      if (!Unfilter(data[0], row, prior, rowBytes, stride)) {
        why = "the PNG data is damaged: a row has an unknown filter";
        return std::nullopt;
      }
      ExpandRow(row, w, layout, palette.data(), paletteSize, clear,
                &image.at(pass.x0, pass.y0 + y * pass.dy), pass.dx);
      prior = row;
      data += 1 + rowBytes;
    }
  }
  return image;
}

std::string EncodePng(const Image& image) {
  const auto width = static_cast<size_t>(image.width());
  const auto height = static_cast<size_t>(image.height());
  const size_t rowBytes = width * 4;
  std::vector<uint8_t> raw(height * (1 + rowBytes));
  const auto* pixels = reinterpret_cast<const uint8_t*>(image.data());
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = raw.data() + y * (1 + rowBytes);
    const uint8_t* source = pixels + y * rowBytes;
    // "Sub": each byte less the same channel of the pixel to its left, which flat and
    // slowly changing pictures (the game's screens) turn into runs of zeros.
    row[0] = 1;
    std::memcpy(row + 1, source, std::min<size_t>(4, rowBytes));
    for (size_t i = 4; i < rowBytes; ++i)
      row[1 + i] = static_cast<uint8_t>(source[i] - source[i - 4]);
  }
  std::unique_ptr<libdeflate_compressor, CompressorFree> deflater(libdeflate_alloc_compressor(6));
  std::vector<uint8_t> packed(libdeflate_zlib_compress_bound(deflater.get(), raw.size()));
  packed.resize(libdeflate_zlib_compress(deflater.get(), raw.data(), raw.size(), packed.data(),
                                         packed.size()));

  std::string out(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
  auto chunk = [&](const char* type, const uint8_t* body, size_t length) {
    PutBe32(out, static_cast<uint32_t>(length));
    const size_t start = out.size();
    out.append(type, 4);
    out.append(reinterpret_cast<const char*>(body), length);
    PutBe32(out, libdeflate_crc32(0, out.data() + start, length + 4));
  };
  uint8_t header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  header[8] = 8;
  header[9] = kRgba;
  chunk("IHDR", header, sizeof header);
  chunk("IDAT", packed.data(), packed.size());
  chunk("IEND", nullptr, 0);
  return out;
}

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the decode with the message.
struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFatal(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  (*info->err->format_message)(info, failure->message);
  std::longjmp(failure->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// Only plain data lives in this frame between setjmp and longjmp; the image and the scratch row
// belong to the caller.
bool DecodeJpegInto(const uint8_t* data, size_t size, Image& image, std::vector<uint8_t>& row,
                    char* message) {
  jpeg_decompress_struct info;
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = JpegFatal;
  failure.manager.emit_message = JpegQuiet;
  failure.message[0] = '\0';
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    std::memcpy(message, failure.message, JMSG_LENGTH_MAX);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  image = Image(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  if (cmyk) row.resize(static_cast<size_t>(info.output_width) * 4);
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    Rgba8* out = &image.at(0, y);
    JSAMPROW target = cmyk ? row.data() : reinterpret_cast<JSAMPROW>(out);
    if (jpeg_read_scanlines(&info, &target, 1) != 1) break;
    if (!cmyk) continue;
    for (JDIMENSION x = 0; x < info.output_width; ++x) {
      const uint8_t* s = row.data() + 4 * x;
      int c = s[0], m = s[1], ye = s[2], k = s[3];
      if (!inverted) {  // Adobe writes CMYK inverted; other writers do not
        c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
      }
      out[x] = {static_cast<uint8_t>(c * k / 255), static_cast<uint8_t>(m * k / 255),
                static_cast<uint8_t>(ye * k / 255), 255};
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::optional<Image> DecodeJpeg(const uint8_t* data, size_t size, std::string& why) {
  Image image;
  std::vector<uint8_t> row;
  char message[JMSG_LENGTH_MAX] = {};
  if (!DecodeJpegInto(data, size, image, row, message)) {
    why = std::string("the JPEG data is damaged: ") + message;
    return std::nullopt;
  }
  return image;
}

}  // namespace keyhole::engine
