#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/log.h"
#include "tests/support/harness.h"

namespace keyhole::engine {
namespace {

using Bytes = std::vector<uint8_t>;

// A 6x4 picture: left half red, right half blue.
Image Picture() {
  // The constructor fills the picture with red; the loop then turns columns 3 to 5 blue.
  Image image(6, 4, {255, 0, 0, 255});
  for (int row = 0; row < 4; ++row)
    for (int x = 3; x < 6; ++x)
      image.at(x, row) = {0, 0, 255, 255};
  return image;
}

Bytes ReadBytes(const std::filesystem::path& file) {
  std::string text = testing::ReadFile(file);
  return Bytes(text.begin(), text.end());
}

// Encodes through SDL_image itself, so the bytes are what a real encoder writes.
Bytes Encode(const Image& image, const char* format) {
  testing::TempDir dir;
  std::filesystem::path file = dir.path() / "picture";
  // The surface borrows the image's pixels instead of copying them, so the image must outlive it.
  // The const_cast is there because SDL takes a non-const pointer; saving only reads. The pitch is
  // in bytes: 6 pixels of 4 bytes give 24.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<Rgba8*>(image.data()), image.width(), image.height(), 32, image.width() * 4,
      SDL_PIXELFORMAT_RGBA32);
  EXPECT_NE(surface, nullptr);
  std::string name = file.string();
  // The format argument picks the encoder, not the file name, which has no extension. Anything
  // other than "png" or "jpg" is written as BMP.
  int status = std::strcmp(format, "png") == 0   ? IMG_SavePNG(surface, name.c_str())
               : std::strcmp(format, "jpg") == 0 ? IMG_SaveJPG(surface, name.c_str(), 95)
                                                 : SDL_SaveBMP(surface, name.c_str());
  SDL_FreeSurface(surface);
  EXPECT_EQ(status, 0) << SDL_GetError();
  return ReadBytes(file);
}

void PutBigEndian(Bytes& bytes, size_t at, uint32_t value, int count) {
  // Fills from the last byte backwards, taking the low 8 bits each time. 5000 is 0x1388, so a
  // count of 4 writes 00 00 13 88 and a count of 2 writes 13 88. The at() call throws if the field
  // lies outside the bytes.
  for (int i = count - 1; i >= 0; --i, value >>= 8)
    bytes.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value & 0xFF);
}

// The bytes with one of them changed.
Bytes Flipped(Bytes bytes, size_t at) {
  bytes.at(at) ^= 0x55;
  return bytes;
}

// Offset of the height field of a JPEG's first start-of-frame segment.
size_t JpegFrameSizeOffset(const Bytes& jpeg) {
  // Starts at 2 to skip the start-of-image marker.
  for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
    // C0 marks a baseline frame and C2 a progressive one. After the two marker bytes come two of
    // length and one of precision, so the height starts at i + 5 and the width two bytes later.
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
  }
  ADD_FAILURE() << "no start-of-frame segment";
  return 0;
}

TEST(ImageDecode, ReadsPngAndJpegHeadersAndPixels) {
  Bytes png = Encode(Picture(), "png");
  auto header = ReadImageHeader(png.data(), png.size());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->format, ImageFormat::Png);
  EXPECT_EQ(header->width, 6);
  EXPECT_EQ(header->height, 4);
  auto image = Image::Decode(png.data(), png.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->at(0, 0), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(image->at(5, 3), (Rgba8{0, 0, 255, 255}));

  Bytes jpeg = Encode(Picture(), "jpg");
  header = ReadImageHeader(jpeg.data(), jpeg.size());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->format, ImageFormat::Jpeg);
  EXPECT_EQ(header->width, 6);
  EXPECT_EQ(header->height, 4);
  image = Image::Decode(jpeg.data(), jpeg.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 6);
  EXPECT_GT(image->at(0, 0).r, 200);  // lossy, but clearly red
  EXPECT_LT(image->at(0, 0).b, 60);
}

// A picture written by libpng in a given colour type, bit depth and interlace, from samples that
// vary in runs and steps, every row with the given filter (PNG_ALL_FILTERS: libpng's choice); a
// clear colour or palette alpha when `transparency`. Samples below `range` only, when given
// (few values make many ties between the Paeth predictor's distances).
Bytes WriteWithLibpng(int width, int height, int type, int depth, bool interlaced,
                      bool transparency, int filters = PNG_ALL_FILTERS, int range = 256) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const int channels = type == PNG_COLOR_TYPE_RGB          ? 3
                       : type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : type == PNG_COLOR_TYPE_RGBA       ? 4
                                                           : 1;
  const size_t rowBytes = (static_cast<size_t>(width) * channels * depth + 7) / 8;
  std::vector<Bytes> rows(static_cast<size_t>(height), Bytes(rowBytes));
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      seed = seed * 1103515245u + 12345u;
      rows[y][i] = (y % 3 == 0)   ? static_cast<uint8_t>(i * 7 + y)
                   : (y % 3 == 1) ? static_cast<uint8_t>(seed >> 16)
                                  : rows[y - 1][i];
      if (range < 256) rows[y][i] = static_cast<uint8_t>(rows[y][i] % range);
    }
  }
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows)
    pointers.push_back(row.data());
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the picture";
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + length);
      },
      nullptr);
  png_set_IHDR(png, info, width, height, depth, type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < (1 << depth); ++i)
      palette.push_back({static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11),
                         static_cast<png_byte>(i * 5)});
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (transparency) {
      alphas = {0, 128, 255, 7};
      png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
  } else if (transparency) {
    // The clear colour is the first pixel's, so some pixels have it.
    png_color_16 clear{};
    auto sample = [&](int k) {
      if (depth == 16) return static_cast<png_uint_16>(rows[0][2 * k] << 8 | rows[0][2 * k + 1]);
      if (depth == 8) return static_cast<png_uint_16>(rows[0][k]);
      return static_cast<png_uint_16>(rows[0][0] >> (8 - depth));
    };
    clear.gray = sample(0);
    clear.red = sample(0);
    clear.green = sample(1);
    clear.blue = sample(2);
    png_set_tRNS(png, info, nullptr, 0, &clear);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_set_rows(png, info, pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// What libpng makes of the bytes as 8-bit RGBA: palettes and grey expanded, tRNS as alpha,
// 16-bit samples cut to their high byte.
std::optional<Image> DecodeWithLibpng(const Bytes& bytes) {
  struct Reader {
    const Bytes* bytes;
    size_t at;
  } reader{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Image image;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    if (r->bytes->size() - r->at < length) png_error(p, "read past the end");
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
  });
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  image = Image(static_cast<int>(png_get_image_width(png, info)),
                static_cast<int>(png_get_image_height(png, info)));
  for (int y = 0; y < image.height(); ++y)
    rows.push_back(reinterpret_cast<png_bytep>(&image.at(0, y)));
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

void ExpectSamePixels(const Image& a, const Image& b) {
  ASSERT_EQ(a.width(), b.width());
  ASSERT_EQ(a.height(), b.height());
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      if (++differing <= 3) {
        const Rgba8 p = a.at(x, y), q = b.at(x, y);
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p.r) << " " << int(p.g) << " "
                      << int(p.b) << " " << int(p.a) << " against " << int(q.r) << " " << int(q.g)
                      << " " << int(q.b) << " " << int(q.a);
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// The engine's PNG reader gives what libpng gives, for every colour type and bit depth,
// interlaced or not, with and without transparency; and what it writes, libpng reads. (SDL_image,
// the reader before, turned a grey image's clear colour, and a 16-bit colour image's, into an
// opaque colour key.)
TEST(ImageDecode, PngOfEveryKindReadsAsLibpngReadsIt) {
  struct Kind {
    int type;
    int depth;
  };
  const Kind kinds[] = {
      {PNG_COLOR_TYPE_GRAY, 1},        {PNG_COLOR_TYPE_GRAY, 2},    {PNG_COLOR_TYPE_GRAY, 4},
      {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},   {PNG_COLOR_TYPE_RGB, 8},
      {PNG_COLOR_TYPE_RGB, 16},        {PNG_COLOR_TYPE_PALETTE, 1}, {PNG_COLOR_TYPE_PALETTE, 2},
      {PNG_COLOR_TYPE_PALETTE, 4},     {PNG_COLOR_TYPE_PALETTE, 8}, {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGBA, 8},    {PNG_COLOR_TYPE_RGBA, 16},
  };
  // Odd sizes, one so small that some interlace passes are empty; each filter alone, and
  // libpng's choice among them.
  struct Shape {
    int width, height, filters;
  };
  const Shape shapes[] = {{37, 23, PNG_FILTER_NONE},  {37, 23, PNG_FILTER_SUB},
                          {37, 23, PNG_FILTER_UP},    {37, 23, PNG_FILTER_AVG},
                          {37, 23, PNG_FILTER_PAETH}, {37, 23, PNG_ALL_FILTERS},
                          {3, 2, PNG_ALL_FILTERS}};
  for (const Kind& kind : kinds) {
    for (bool interlaced : {false, true}) {
      for (bool transparency : {false, true}) {
        const bool canBeClear =
            kind.type != PNG_COLOR_TYPE_GRAY_ALPHA && kind.type != PNG_COLOR_TYPE_RGBA;
        if (transparency && !canBeClear) continue;
        for (const Shape& shape : shapes) {
          SCOPED_TRACE(::testing::Message()
                       << "type " << kind.type << " depth " << kind.depth
                       << (interlaced ? " interlaced" : "") << (transparency ? " with tRNS" : "")
                       << " " << shape.width << "x" << shape.height << " filters "
                       << shape.filters);
          const Bytes bytes = WriteWithLibpng(shape.width, shape.height, kind.type, kind.depth,
                                              interlaced, transparency, shape.filters);
          std::optional<Image> expected = DecodeWithLibpng(bytes);
          ASSERT_TRUE(expected);
          std::optional<Image> decoded = Image::Decode(bytes.data(), bytes.size());
          ASSERT_TRUE(decoded);
          ExpectSamePixels(*decoded, *expected);
        }
      }
    }
  }
  // 8-bit RGB and RGBA rows are unfiltered straight into the image, a word a pixel (Paeth in
  // vector lanes): wide pictures of few values and of all values, each filter alone.
  for (int type : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA}) {
    for (int range : {3, 256}) {
      for (int filters :
           {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH}) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << type << " range " << range << " filters " << filters);
        const Bytes bytes = WriteWithLibpng(301, 40, type, 8, false, false, filters, range);
        std::optional<Image> expected = DecodeWithLibpng(bytes);
        ASSERT_TRUE(expected);
        std::optional<Image> decoded = Image::Decode(bytes.data(), bytes.size());
        ASSERT_TRUE(decoded);
        ExpectSamePixels(*decoded, *expected);
      }
    }
  }
  // A backdrop of the demo: 1720x720 RGB, libpng's choice of filter in each row.
  const Bytes backdrop =
      ReadBytes(testing::DemoContentDir() / "Resources" / "Sprites" / "vault_room.png");
  std::optional<Image> expected = DecodeWithLibpng(backdrop);
  ASSERT_TRUE(expected);
  std::optional<Image> decoded = Image::Decode(backdrop.data(), backdrop.size());
  ASSERT_TRUE(decoded);
  ExpectSamePixels(*decoded, *expected);

  testing::TempDir dir;
  const Bytes rgba = WriteWithLibpng(37, 23, PNG_COLOR_TYPE_RGBA, 8, false, false);
  std::optional<Image> picture = Image::Decode(rgba.data(), rgba.size());
  ASSERT_TRUE(picture);
  ASSERT_TRUE(picture->SavePng(dir.path() / "written.png"));
  std::optional<Image> reread = DecodeWithLibpng(ReadBytes(dir.path() / "written.png"));
  ASSERT_TRUE(reread);
  ExpectSamePixels(*reread, *picture);
}

// Every refusal gives none and one warning that says why; none of them reaches a crash.
TEST(ImageDecode, RefusesBadOrOversizedBytesWithAWarning) {
  const Bytes png = Encode(Picture(), "png");
  const Bytes jpeg = Encode(Picture(), "jpg");
  Bytes hugePng = png;
  PutBigEndian(hugePng, 16, 5000, 4);
  PutBigEndian(hugePng, 20, 5000, 4);
  Bytes hugeJpeg = jpeg;
  size_t sof = JpegFrameSizeOffset(jpeg);
  PutBigEndian(hugeJpeg, sof, 5000, 2);
  PutBigEndian(hugeJpeg, sof + 2, 5000, 2);
  Bytes wideOnly = png;
  PutBigEndian(wideOnly, 16, Image::kMaxSide + 1, 4);
  Bytes tooManyBytes = png;
  tooManyBytes.resize(Image::kMaxEncodedBytes + 1);
  Bytes zeroWidth = png;
  PutBigEndian(zeroWidth, 16, 0, 4);

  struct Case {
    const char* name;
    Bytes bytes;
    const char* why;
  };
  const Case cases[] = {
      {"empty", {}, "not a PNG or JPEG"},
      {"bmp (SDL_image would decode it)", Encode(Picture(), "bmp"), "not a PNG or JPEG"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a PNG or JPEG"},
      {"png signature only", Bytes(png.begin(), png.begin() + 8), "not a PNG or JPEG"},
      {"png cut inside its header", Bytes(png.begin(), png.begin() + 20), "not a PNG or JPEG"},
      {"png zero width", zeroWidth, "not a PNG or JPEG"},
      {"png cut after its header", Bytes(png.begin(), png.begin() + png.size() / 2), "damaged"},
      {"jpeg cut before its frame", Bytes(jpeg.begin(), jpeg.begin() + 6), "not a PNG or JPEG"},
      {"jpeg cut after its frame", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "damaged"},
      {"png declaring 5000x5000", hugePng, "5000x5000, over the limit of 4096x4096"},
      {"jpeg declaring 5000x5000", hugeJpeg, "5000x5000, over the limit of 4096x4096"},
      {"png one pixel too wide", wideOnly, "over the limit"},
      {"over 16 MiB", tooManyBytes, "over the limit of 16777216"},
      // The PNG reader would read past the end forever: a 16 MB chunk in 2.5 KB of bytes.
      {"png with a chunk past the end (found by the fuzzer)",
       ReadBytes(std::filesystem::path(KEYHOLE_SOURCE_DIR) /
                 "fuzz/corpus/image_decode/chunk_past_end.png"),
       "a chunk runs past the end"},
      {"png without its end chunk", Bytes(png.begin(), png.end() - 12),
       "a chunk runs past the end"},
      {"png with a changed byte in its image data", Flipped(png, png.size() - 20), "CRC of IDAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    EXPECT_FALSE(Image::Decode(c.bytes.data(), c.bytes.size(), "test bytes"));
    std::vector<LogEntry> lines = log.Entries();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_NE(lines[0].message.find("Image refused (test bytes)"), std::string::npos);
    EXPECT_NE(lines[0].message.find(c.why), std::string::npos) << lines[0].message;
  }
}

TEST(ImageDecode, LoadAppliesTheSameRulesToFiles) {
  testing::TempDir dir;
  Bytes huge = Encode(Picture(), "png");
  PutBigEndian(huge, 16, 5000, 4);
  PutBigEndian(huge, 20, 5000, 4);
  std::filesystem::path file = dir.path() / "huge.png";
  testing::WriteFile(file, std::string(huge.begin(), huge.end()));
  LogCapture log;
  EXPECT_FALSE(Image::Load(file));
  EXPECT_FALSE(Image::Load(dir.path() / "missing.png"));
  // One entry for each failed load, so a missing file is reported too. The count is taken before
  // the good file is saved and loaded.
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_TRUE(log.Contains("huge.png"));
  ASSERT_TRUE(Picture().SavePng(dir.path() / "ok.png"));
  EXPECT_TRUE(Image::Load(dir.path() / "ok.png"));
}

// Frames compare images, and the sdl backend keys textures, by id: equal ids must mean the
// same pixels, so a copy or a write gives a new one and only a move hands it on.
TEST(ImageIdentity, CopiesAndWritesGetNewIdsAndMovesKeepThem) {
  Image image = Picture();
  const uint64_t first = image.id();
  EXPECT_EQ(image.id(), first);
  const Image& same = image;
  EXPECT_EQ(same.at(0, 0).r, 255);  // reading changes nothing
  EXPECT_EQ(image.id(), first);

  Image copy = image;
  EXPECT_NE(copy.id(), first);
  Image assigned;
  assigned = image;
  EXPECT_NE(assigned.id(), first);
  EXPECT_NE(assigned.id(), copy.id());

  Image moved = std::move(image);
  EXPECT_EQ(moved.id(), first);
  // The source is left empty, with an identity of its own.
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  EXPECT_TRUE(image.empty() && image.id() != first);

  moved.at(1, 1) = {0, 255, 0, 255};
  const uint64_t written = moved.id();
  EXPECT_NE(written, first);
  moved.Fill({1, 2, 3, 4});
  EXPECT_NE(moved.id(), written);
}

}  // namespace
}  // namespace keyhole::engine
