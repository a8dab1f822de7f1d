// Fonts: TrueType and OpenType files drawn with FreeType.
//
// A font file is read and opened once (`FontFile`) and shared by every pixel size cut from it
// (`Font`, one FreeType size object each); each size keeps the bitmaps of the glyphs it drew.
// Text is UTF-8: a byte sequence that is not UTF-8 draws the replacement character, a character
// the font lacks draws the font's .notdef glyph. Lines are laid out left to right with the
// font's hinted advances and the pair kerning of its 'kern' table; there is no shaping
// (ligatures, marks, right-to-left scripts).
//
// Font files come with content, so a file FreeType does not take logs an error and opens as
// none; a glyph that fails to load later (a file cut short) logs one warning per size and draws
// as nothing.
#pragma once

#include <glm/glm.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace keyhole::engine {

class Image;

// Off is how the game's text has always been drawn (SDL_ttf shaped it with HarfBuzz, which
// applied no kerning to the bundled font): kerning moves glyphs by up to a pixel or two a pair
// and makes kerned lines up to 5% narrower, so button and label layouts made without it change.
enum class FontKerning { Off, KernTable };

class FontFile {
 public:
  // None, with an error logged, when the file cannot be read or is no font FreeType knows.
  static std::shared_ptr<FontFile> Open(const std::filesystem::path& path,
                                        FontKerning kerning = FontKerning::Off);
  ~FontFile();
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;

  const std::string& name() const;

  struct Face;

 private:
  explicit FontFile(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face_;
  friend class Font;
};

// A font file at one pixel size (the em size in pixels, as 72 points at 72 dpi).
class Font {
 public:
  // A size of a file opened for it alone.
  static std::shared_ptr<Font> Open(const std::filesystem::path& path, int pixelSize);
  // A size of an open file, which the font keeps open.
  static std::shared_ptr<Font> Open(std::shared_ptr<FontFile> file, int pixelSize);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Renders one line of UTF-8 text in white with alpha; an empty image for empty text. The
  // image is as wide as the inked and advanced extent and at least the font's height tall
  // (ascent to descent), the baseline `ascent` rows from the top unless a glyph rises above.
  Image Render(std::string_view text) const;
  // The size of the image `Render` would make; (0, 0) for empty text.
  glm::ivec2 Measure(std::string_view text) const;
  int pixelSize() const;
  // The distance between baselines the font asks for.
  int lineHeight() const;

  struct Size;

 private:
  explicit Font(std::unique_ptr<Size> size);
  std::unique_ptr<Size> size_;
};

}  // namespace keyhole::engine
