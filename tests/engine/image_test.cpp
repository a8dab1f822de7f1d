#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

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
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<Rgba8*>(image.data()), image.width(), image.height(), 32, image.width() * 4,
      SDL_PIXELFORMAT_RGBA32);
  EXPECT_NE(surface, nullptr);
  std::string name = file.string();
  int status = std::strcmp(format, "png") == 0   ? IMG_SavePNG(surface, name.c_str())
               : std::strcmp(format, "jpg") == 0 ? IMG_SaveJPG(surface, name.c_str(), 95)
                                                 : SDL_SaveBMP(surface, name.c_str());
  SDL_FreeSurface(surface);
  EXPECT_EQ(status, 0) << SDL_GetError();
  return ReadBytes(file);
}

void PutBigEndian(Bytes& bytes, size_t at, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i, value >>= 8)
    bytes.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value & 0xFF);
}

// Offset of the height field of a JPEG's first start-of-frame segment.
size_t JpegFrameSizeOffset(const Bytes& jpeg) {
  for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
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
