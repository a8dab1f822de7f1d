// libFuzzer harness for image decoding: arbitrary bytes as an encoded image. Decoding must give
// an image within the limits or none, never crash, hang or leak.
#include <cstddef>
#include <cstdint>

#include "engine/image.h"
#include "engine/log.h"

using namespace keyhole::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kQuiet = (log::SetConsoleEnabled(false), true);
  (void)kQuiet;
  std::optional<ImageHeader> header = ReadImageHeader(data, size);
  std::optional<Image> image = Image::Decode(data, size);
  if (image) {
    // What decodes had a header within the limits, and matches it.
    if (!header || image->width() != header->width || image->height() != header->height)
      __builtin_trap();
    if (image->width() > Image::kMaxSide || image->height() > Image::kMaxSide) __builtin_trap();
  }
  return 0;
}
