// libFuzzer harness for the play-script parser: arbitrary bytes as a script. Parsing must give
// steps or problems, never crash, hang or leak, and no problem may carry a control byte or a
// byte that is not UTF-8 (messages go to the terminal).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/play_script.h"

using namespace keyhole;

namespace {

bool ValidUtf8WithoutControls(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    size_t length = byte < 0x80           ? 1
                    : (byte >> 5) == 0x6  ? 2
                    : (byte >> 4) == 0xE  ? 3
                    : (byte >> 3) == 0x1E ? 4
                                          : 0;
    if (length == 0 || i + length > text.size()) return false;
    if (length == 1 && (byte < 0x20 || byte == 0x7F)) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> problems;
  std::optional<app::PlayScript> script = app::ParsePlayScript(text, "fuzz.play", problems);
  if (script.has_value() == !problems.empty()) __builtin_trap();
  if (problems.size() > 11) __builtin_trap();  // ten and the line that says the rest follows
  for (const std::string& problem : problems) {
    if (!ValidUtf8WithoutControls(problem)) __builtin_trap();
  }
  return 0;
}
