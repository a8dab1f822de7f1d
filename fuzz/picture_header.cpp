// libFuzzer harness for the check of the cross-promotion's picture before it is decoded:
// arbitrary bytes as the picture. The check must accept or refuse (with a reason), never crash,
// hang or leak. What it accepts starts with the PNG or JPEG signature of its format and declares
// 1..2048 pixels a side, as the engine's header reader reads it; what it refuses the game never
// decodes; what it accepts and decodes has the size the header declared.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "engine/image.h"
#include "engine/log.h"
#include "game/promo/promotion_document.h"

using namespace keyhole;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kQuiet = (engine::log::SetConsoleEnabled(false), true);
  (void)kQuiet;
  std::string why;
  std::optional<engine::ImageHeader> header = CustomPromotion::CheckPictureHeader(data, size, &why);
  std::optional<engine::ImageHeader> plain = engine::ReadImageHeader(data, size);
  constexpr int kSide = CustomPromotion::Constants::kMaxImageSide;
  if (!header) {
    if (why.empty()) __builtin_trap();  // a refusal says why
    if (size <= CustomPromotion::Constants::kMaxImageBytes && plain && plain->width > 0 &&
        plain->height > 0 && plain->width <= kSide && plain->height <= kSide)
      __builtin_trap();  // refused what the limits allow
    return 0;
  }
  if (!plain || plain->format != header->format || plain->width != header->width ||
      plain->height != header->height)
    __builtin_trap();
  if (header->width < 1 || header->height < 1 || header->width > kSide || header->height > kSide)
    __builtin_trap();
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  if (header->format == engine::ImageFormat::Png
          ? size < sizeof kPng || std::memcmp(data, kPng, sizeof kPng) != 0
          : size < sizeof kJpeg || std::memcmp(data, kJpeg, sizeof kJpeg) != 0)
    __builtin_trap();
  std::optional<engine::Image> image = engine::Image::Decode(data, size, "picture", &why);
  if (image && (image->width() != header->width || image->height() != header->height))
    __builtin_trap();
  return 0;
}
