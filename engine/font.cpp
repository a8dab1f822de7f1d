#include "engine/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "engine/image.h"
#include "engine/log.h"

namespace keyhole::engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// A font file larger than this is refused before it is read (the largest CJK fonts are ~20 MiB).
constexpr std::uintmax_t kMaxFontFileBytes = 64u * 1024 * 1024;
// Pixel sizes above this are drawn at this size: FreeType refuses ems over 0xFFFF pixels, and a
// glyph of this size is already 16 MiB of coverage.
constexpr int kMaxPixelSize = 4096;
// A rendered line larger than this many pixels is refused (256 MiB of RGBA).
constexpr int64_t kMaxRenderPixels = 64LL * 1024 * 1024;

// 26.6 fixed point to whole pixels, rounding down and up.
int Floor26(FT_Pos v) {
  return static_cast<int>(v >> 6);
}
int Ceil26(FT_Pos v) {
  return static_cast<int>((v + 63) >> 6);
}

// FreeType's error texts, from its own list of them (FT_Error_String gives none unless the
// library was built with them).
struct ErrorName {
  int code;
  const char* text;
};
// clang-format off
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, nullptr}}
constexpr ErrorName kErrorNames[] =
#include FT_ERRORS_H
;
// clang-format on

std::string ErrorText(FT_Error error) {
  for (const ErrorName& name : kErrorNames) {
    if (name.text && name.code == error) return name.text;
  }
  return "FreeType error " + std::to_string(error);
}

// The next code point of UTF-8 text from `at`, which it moves past what it read. Bytes that are
// not UTF-8 read as replacement characters, one for each maximal part of a sequence that could
// have begun a valid character (the practice Unicode recommends, as browsers decode): a stray
// continuation byte, C0, C1 and F5..FF are one each; a lead byte with its fitting continuations
// but cut short is one, and decoding goes on at the byte that did not fit. The second byte's
// range keeps out overlong forms, surrogates and values past U+10FFFF.
char32_t NextCodePoint(std::string_view text, size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t value = 0;
  unsigned char low = 0x80, high = 0xBF;  // of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < more; ++i) {
    if (at >= text.size()) return kReplacement;
    const auto next = static_cast<unsigned char>(text[at]);
    if (next < low || next > high) return kReplacement;
    value = value << 6 | (next & 0x3Fu);
    low = 0x80, high = 0xBF;
    ++at;
  }
  return value;
}

// Characters that take no room and draw nothing: the byte-order mark and the zero-width
// joiners and spaces.
bool IsInvisible(char32_t c) {
  return c == 0xFEFF || (c >= 0x200B && c <= 0x200D) || c == 0x2060;
}

}  // namespace

struct FontFile::Face {
  std::string name;
  std::vector<FT_Byte> bytes;  // the face reads its tables from these as it needs them
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Size active = nullptr;  // the size FT_Activate_Size last made current
  bool kerning = false;

  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (face) FT_Done_Face(face);  // and every size made from it
    if (library) FT_Done_FreeType(library);
  }

  void Activate(FT_Size size) {
    if (active == size) return;
    FT_Activate_Size(size);
    active = size;
  }
};

FontFile::FontFile(std::unique_ptr<Face> face) : face_(std::move(face)) {}
FontFile::~FontFile() = default;

const std::string& FontFile::name() const {
  return face_->name;
}

std::shared_ptr<FontFile> FontFile::Open(const std::filesystem::path& path, FontKerning kerning) {
  auto face = std::make_unique<Face>();
  face->name = path.string();
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxFontFileBytes) {
    log::Error("Cannot open font {}: {}", face->name,
               error ? error.message() : std::string("larger than 64 MiB"));
    return nullptr;
  }
  face->bytes.resize(static_cast<size_t>(size));
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(face->bytes.data()),
               static_cast<std::streamsize>(face->bytes.size()))) {
    log::Error("Cannot open font {}: cannot read the file", face->name);
    return nullptr;
  }
  if (FT_Error e = FT_Init_FreeType(&face->library)) {
    log::Error("Cannot open font {}: {}", face->name, ErrorText(e));
    return nullptr;
  }
  if (FT_Error e = FT_New_Memory_Face(face->library, face->bytes.data(),
                                      static_cast<FT_Long>(face->bytes.size()), 0, &face->face)) {
    face->face = nullptr;
    log::Error("Cannot open font {}: {}", face->name, ErrorText(e));
    return nullptr;
  }
  // FreeType picks a Unicode character map when the font has one; a symbol font has another.
  if (!face->face->charmap && face->face->num_charmaps > 0) {
    FT_Set_Charmap(face->face, face->face->charmaps[0]);
  }
  if (!FT_IS_SCALABLE(face->face) && face->face->num_fixed_sizes <= 0) {
    log::Error("Cannot open font {}: neither outlines nor bitmap sizes", face->name);
    return nullptr;
  }
  face->kerning = kerning == FontKerning::KernTable && FT_HAS_KERNING(face->face);
  return std::shared_ptr<FontFile>(new FontFile(std::move(face)));
}

struct Font::Size {
  struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0;  // the bitmap from the pen on the baseline
    FT_Pos advance = 0;                          // 26.6
    std::vector<uint8_t> coverage;               // width x rows, rows top first
  };
  struct Placed {
    const Glyph* glyph;
    int x, y;  // the bitmap's top left from the line's top left, before the shift below
  };
  struct Line {
    std::vector<Placed> glyphs;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
  };

  std::shared_ptr<FontFile> file;
  FT_Size size = nullptr;
  int pixelSize = 0;
  int ascent = 0, height = 0, lineSkip = 0;
  mutable std::unordered_map<FT_UInt, Glyph> glyphs;  // by glyph index
  mutable bool reportedFailure = false;

  Size() = default;
  Size(const Size&) = delete;
  Size& operator=(const Size&) = delete;
  ~Size() {
    if (!size) return;
    // A size made later may get this one's address: the face must not take it as current.
    if (face().active == size) face().active = nullptr;
    FT_Done_Size(size);
  }

  FontFile::Face& face() const { return *file->face_; }

  const Glyph& GlyphAt(FT_UInt index) const {
    auto [it, made] = glyphs.try_emplace(index);
    if (!made) return it->second;
    Glyph& glyph = it->second;
    FT_Face f = face().face;
    FT_Error error = FT_Load_Glyph(f, index, FT_LOAD_DEFAULT);
    if (!error && f->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
      error = FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL);
    }
    if (error) {
      if (!reportedFailure) {
        log::Warning("Font {} at size {}: glyph {} cannot be drawn: {}", face().name, pixelSize,
                     index, ErrorText(error));
      }
      reportedFailure = true;
      return glyph;
    }
    const FT_GlyphSlot slot = f->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.advance = slot->advance.x;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if ((!gray && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) || !bitmap.buffer) return glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
    const int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    const int grays = gray && bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
    for (int row = 0; row < glyph.rows; ++row) {
      const int from = bitmap.pitch < 0 ? glyph.rows - 1 - row : row;
      const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(from) * pitch;
      uint8_t* dst = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width;
      for (int x = 0; x < glyph.width; ++x) {
        if (gray) {
          dst[x] = grays == 255 ? src[x] : static_cast<uint8_t>(src[x] * 255 / grays);
        } else {
          dst[x] = (src[x >> 3] >> (7 - (x & 7)) & 1) ? 255 : 0;
        }
      }
    }
    return glyph;
  }

  // Where each glyph of a line goes: the pen moves by the hinted advances (plus, with kerning,
  // the pair's kerning, unrounded), and each glyph sits at the whole pixel below its pen position.
  // The line's box starts at the pen's origin and the font's height, and grows to take in every
  // glyph's bitmap and the pen's end.
  // Measuring keeps only the box (`place` false).
  Line Lay(std::string_view text, bool place) const {
    Line line;
    line.maxY = height;
    face().Activate(size);
    FT_Face f = face().face;
    FT_Pos x = 0;
    FT_UInt previous = 0;
    if (place) line.glyphs.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
      const char32_t c = NextCodePoint(text, at);
      if (IsInvisible(c)) continue;
      const FT_UInt index = FT_Get_Char_Index(f, c);  // 0, the .notdef glyph, when missing
      const Glyph& glyph = GlyphAt(index);
      if (face().kerning && previous && index) {
        FT_Vector delta{};
        if (!FT_Get_Kerning(f, previous, index, FT_KERNING_UNFITTED, &delta)) x += delta.x;
      }
      const int px = Floor26(x) + glyph.left;
      const int py = ascent - glyph.top;
      if (place) line.glyphs.push_back({&glyph, px, py});
      line.minX = std::min(line.minX, px);
      line.maxX = std::max(line.maxX, px + glyph.width);
      line.minY = std::min(line.minY, py);
      line.maxY = std::max(line.maxY, py + glyph.rows);
      x += glyph.advance;
      previous = index;
    }
    line.maxX = std::max(line.maxX, Floor26(x));
    return line;
  }
};

Font::Font(std::unique_ptr<Size> size) : size_(std::move(size)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Open(const std::filesystem::path& path, int pixelSize) {
  auto file = FontFile::Open(path);
  return file ? Open(std::move(file), pixelSize) : nullptr;
}

std::shared_ptr<Font> Font::Open(std::shared_ptr<FontFile> file, int pixelSize) {
  if (!file) return nullptr;
  auto size = std::make_unique<Size>();
  size->file = std::move(file);
  size->pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  FontFile::Face& face = size->face();
  FT_Face f = face.face;
  if (FT_Error e = FT_New_Size(f, &size->size)) {
    size->size = nullptr;
    log::Error("Cannot open font {} at size {}: {}", face.name, pixelSize, ErrorText(e));
    return nullptr;
  }
  face.Activate(size->size);
  FT_Error e = 0;
  if (FT_IS_SCALABLE(f)) {
    e = FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(size->pixelSize) * 64, 0, 0);
  } else {
    // A bitmap font: the strike nearest the size asked for.
    int best = 0;
    for (int i = 1; i < f->num_fixed_sizes; ++i) {
      if (std::abs(f->available_sizes[i].height - size->pixelSize) <
          std::abs(f->available_sizes[best].height - size->pixelSize)) {
        best = i;
      }
    }
    e = FT_Select_Size(f, best);
  }
  if (e) {
    log::Error("Cannot open font {} at size {}: {}", face.name, pixelSize, ErrorText(e));
    return nullptr;
  }
  if (FT_IS_SCALABLE(f)) {
    const FT_Fixed scale = f->size->metrics.y_scale;
    size->ascent = Ceil26(FT_MulFix(f->ascender, scale));
    size->height = Ceil26(FT_MulFix(f->ascender - f->descender, scale));
    size->lineSkip = Ceil26(FT_MulFix(f->height, scale));
  } else {
    size->ascent = Ceil26(f->size->metrics.ascender);
    size->height = Ceil26(f->size->metrics.height);
    size->lineSkip = size->height;
  }
  return std::shared_ptr<Font>(new Font(std::move(size)));
}

Image Font::Render(std::string_view text) const {
  if (text.empty()) return {};
  const Size::Line line = size_->Lay(text, true);
  const int64_t width = line.maxX - line.minX;
  const int64_t height = line.maxY - line.minY;
  if (width <= 0 || height <= 0) return {};
  if (width * height > kMaxRenderPixels || width > 65536 || height > 65536) {
    log::Warning("Font {} at size {}: a line of {} bytes is too large to draw ({}x{})",
                 size_->face().name, size_->pixelSize, text.size(), width, height);
    return {};
  }
  Image image(static_cast<int>(width), static_cast<int>(height), {255, 255, 255, 0});
  const int shiftX = -line.minX;
  const int shiftY = -line.minY;
  for (const Size::Placed& placed : line.glyphs) {
    const Size::Glyph& glyph = *placed.glyph;
    for (int row = 0; row < glyph.rows; ++row) {
      const int y = placed.y + shiftY + row;
      const uint8_t* src = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width;
      Rgba8* dst = &image.at(0, y);
      for (int col = 0; col < glyph.width; ++col) {
        // Where glyphs overlap (a kerned pair) a pixel keeps the larger coverage.
        Rgba8& pixel = dst[placed.x + shiftX + col];
        pixel.a = std::max(pixel.a, src[col]);
      }
    }
  }
  return image;
}

glm::ivec2 Font::Measure(std::string_view text) const {
  if (text.empty()) return {0, 0};
  const Size::Line line = size_->Lay(text, false);
  return {line.maxX - line.minX, line.maxY - line.minY};
}

int Font::pixelSize() const {
  return size_->pixelSize;
}

int Font::lineHeight() const {
  return size_->lineSkip;
}

}  // namespace keyhole::engine
