// Fonts: lines measured and drawn as the game's text has always been (sizes recorded from
// SDL_ttf, which drew it before), sizes sharing one open file, UTF-8 that is not, missing
// glyphs, kerning when asked for, and font files that are cut short or not fonts at all.
#include "engine/font.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/log.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

std::filesystem::path BundledFont() {
  return testing::DemoContentDir() / "Resources/Fonts/DejaVuSans.ttf";
}

int Ink(const Image& image) {
  int sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      sum += image.at(x, y).a;
  }
  return sum;
}

bool SamePixels(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (!(a.at(x, y) == b.at(x, y))) return false;
    }
  }
  return true;
}

TEST(Font, LinesHaveTheSizesTheyHadAndImagesMatchTheirMeasure) {
  auto file = FontFile::Open(BundledFont());
  ASSERT_TRUE(file);
  struct Case {
    const char* text;
    int size;
    glm::ivec2 measured;  // as SDL_ttf 2.20 measured the line
    int lineSkip;
  };
  const Case cases[] = {
      {"Play", 13, {28, 16}, 16},
      {"Play", 31, {65, 37}, 37},
      {"Musique : activée", 20, {176, 24}, 24},
      {"Wählen Sie eine Stufe", 13, {143, 16}, 16},
      {"Wählen Sie eine Stufe", 31, {345, 37}, 37},
      {"AV", 20, {28, 24}, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.size));
    auto font = Font::Open(file, c.size);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->Measure(c.text), c.measured);
    EXPECT_EQ(font->lineHeight(), c.lineSkip);
    Image image = font->Render(c.text);
    EXPECT_EQ(glm::ivec2(image.width(), image.height()), c.measured);
    EXPECT_GT(Ink(image), 0);
    // White everywhere, the coverage in alpha.
    EXPECT_EQ(image.at(0, 0).r, 255);
  }
  EXPECT_EQ(Font::Open(file, 20)->Measure(""), glm::ivec2(0, 0));
  EXPECT_EQ(Font::Open(file, 20)->Render("").width(), 0);
  // A line of spaces is as wide as its advances, and blank.
  Image spaces = Font::Open(file, 20)->Render("   ");
  EXPECT_GT(spaces.width(), 10);
  EXPECT_EQ(Ink(spaces), 0);
}

// Sizes of one file share its face, each with a size object of its own: drawing at one size
// between two lines at another must leave the other as it was.
TEST(Font, SizesOfOneFileDrawAsSizesOpenedAlone) {
  auto file = FontFile::Open(BundledFont());
  ASSERT_TRUE(file);
  auto small = Font::Open(file, 12);
  auto large = Font::Open(file, 40);
  const std::string text = "Paramètres généraux";
  Image smallFirst = small->Render(text);
  Image largeShared = large->Render(text);
  Image smallAgain = small->Render(text);
  EXPECT_TRUE(SamePixels(smallFirst, smallAgain));
  EXPECT_TRUE(SamePixels(smallFirst, Font::Open(BundledFont(), 12)->Render(text)));
  EXPECT_TRUE(SamePixels(largeShared, Font::Open(BundledFont(), 40)->Render(text)));
  // A size made after the current one was closed (it may get its address) is made current.
  for (int size : {20, 30, 20}) {
    auto scratch = Font::Open(file, size);
    scratch->Render(text);
    scratch.reset();
    auto next = Font::Open(file, size + 1);
    EXPECT_TRUE(SamePixels(next->Render(text), Font::Open(BundledFont(), size + 1)->Render(text)));
  }
  // A size outlives the handle of its file.
  file.reset();
  small.reset();
  EXPECT_TRUE(SamePixels(largeShared, large->Render(text)));
}

// Bytes that are not UTF-8 draw replacement characters (one for each maximal part of a
// sequence, as Unicode recommends); a character the font lacks draws its .notdef box.
TEST(Font, BadUtf8DrawsReplacementsAndMissingCharactersTheNotdefBox) {
  auto font = Font::Open(BundledFont(), 20);
  ASSERT_TRUE(font);
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* name;
    std::string text, same;
  };
  const std::vector<Case> cases = {
      {"stray continuation", "a\x80z", "a" + r + "z"},
      {"bytes never in UTF-8", "a\xFF\xFEz", "a" + r + r + "z"},
      {"lead byte before a letter", "a\xC3z", "a" + r + "z"},
      {"sequence cut short", "a\xE2\x82z", "a" + r + "z"},
      {"cut short at the end", "a\xF0\x9F\x98", "a" + r},
      {"overlong slash", "a\xC0\xAFz", "a" + r + r + "z"},
      {"surrogate", "a\xED\xA0\x80z", "a" + r + r + r + "z"},
      {"past U+10FFFF", "a\xF4\x90\x80\x80z", "a" + r + r + r + r + "z"},
      {"byte-order mark takes no room", "a\xEF\xBB\xBFz", "az"},
      // DejaVu Sans has neither (U+4E00, U+4E8C): both draw glyph 0.
      {"missing character", "a\xE4\xB8\x80z", "a\xE4\xBA\x8Cz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(font->Measure(c.text), font->Measure(c.same));
    EXPECT_TRUE(SamePixels(font->Render(c.text), font->Render(c.same)));
  }
  // The .notdef box is drawn, not left out.
  EXPECT_GT(font->Measure("a\xE4\xB8\x80z").x, font->Measure("az").x + 5);
  EXPECT_GT(Ink(font->Render("\xE4\xB8\x80")), 0);
}

TEST(Font, KerningFromTheKernTableWhenAskedFor) {
  auto plain = Font::Open(FontFile::Open(BundledFont()), 40);
  auto kerned = Font::Open(FontFile::Open(BundledFont(), FontKerning::KernTable), 40);
  ASSERT_TRUE(plain && kerned);
  EXPECT_LT(kerned->Measure("AVATAR").x, plain->Measure("AVATAR").x - 4);
  EXPECT_EQ(kerned->Measure("Hill").x, plain->Measure("Hill").x);
  EXPECT_EQ(kerned->Measure("AVATAR").y, plain->Measure("AVATAR").y);
}

// Font files come with content: one that is not a font logs and opens as none (the labels then
// show no text, as before); one cut short may open, and then draws what it can without reading
// past its bytes.
TEST(Font, DamagedFilesLogAndNeverCrash) {
  testing::TempDir dir;
  std::ifstream in(BundledFont(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100000u);
  auto write = [&](const std::string& name, const std::string& content) {
    testing::WriteFile(dir.path() / name, content);
    return dir.path() / name;
  };
  {
    LogCapture log;
    EXPECT_FALSE(FontFile::Open(write("garbage.ttf", std::string(5000, 'x'))));
    EXPECT_FALSE(FontFile::Open(write("empty.ttf", "")));
    EXPECT_FALSE(FontFile::Open(dir.path() / "missing.ttf"));
    EXPECT_FALSE(Font::Open(dir.path() / "missing.ttf", 20));
    EXPECT_EQ(log.Count("Cannot open font"), 4u);
    EXPECT_TRUE(log.Contains("garbage.ttf"));
  }
  for (size_t keep : {size_t{12}, size_t{400}, size_t{4000}, bytes.size() / 3, bytes.size() * 2 / 3,
                      bytes.size() - 1}) {
    SCOPED_TRACE(keep);
    LogCapture log;
    auto font = Font::Open(write("cut.ttf", bytes.substr(0, keep)), 24);
    if (!font) {
      EXPECT_TRUE(log.Contains("Cannot open font")) << "a font that does not open says so";
      continue;
    }
    const std::string text = "Wählen Sie eine Stufe \xE2\x80\x94 z";
    Image image = font->Render(text);
    EXPECT_EQ(glm::ivec2(image.width(), image.height()), font->Measure(text));
    font->Render(text);
    EXPECT_LE(log.Count("cannot be drawn"), 1u) << "one warning a size";
  }
  // Flipped bytes throughout the glyph outlines.
  std::string flipped = bytes;
  for (size_t i = flipped.size() / 4; i < flipped.size(); i += 97)
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
  if (auto font = Font::Open(write("flipped.ttf", flipped), 24)) {
    for (const char* text : {"Keyhole", "Zurück", "\xC5\x93\xE2\x80\x9C"})
      font->Render(text);
  }
}

}  // namespace
}  // namespace keyhole::engine
