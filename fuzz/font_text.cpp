// libFuzzer harness for drawing text: arbitrary bytes as one line of UTF-8 (the first byte picks
// the pixel size) in the bundled font. Measuring and drawing must agree on the line's size,
// decode any bytes without reading past them, and never crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/font.h"
#include "engine/image.h"
#include "engine/log.h"

using namespace keyhole::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // One open file for the whole run, as the game keeps it; its sizes are cut per input.
  static const std::shared_ptr<FontFile> kFile =
      (log::SetConsoleEnabled(false), FontFile::Open(KEYHOLE_FUZZ_FONT));
  if (!kFile) __builtin_trap();
  auto font = Font::Open(kFile, 1 + data[0] % 48);
  if (!font) __builtin_trap();
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const glm::ivec2 measured = font->Measure(text);
  const Image image = font->Render(text);
  if (image.width() != 0 && (image.width() != measured.x || image.height() != measured.y))
    __builtin_trap();
  return 0;
}
