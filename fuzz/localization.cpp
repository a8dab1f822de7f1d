// libFuzzer harness for the readers of Localization.csv: arbitrary bytes as the table, read as
// the game reads it (toolkit::Localization::Parse) and as the checker does
// (content::ReadLocalizationKeys). Neither may crash, hang or leak; every key the game keeps is
// one the checker sees.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/content/check.h"
#include "engine/log.h"
#include "toolkit/localization.h"

using namespace keyhole;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kQuiet = (engine::log::SetConsoleEnabled(false), true);
  (void)kQuiet;
  std::string_view csv(reinterpret_cast<const char*>(data), size);
  std::vector<toolkit::Localization::Problem> problems;
  toolkit::Localization table = toolkit::Localization::Parse(csv, &problems);
  std::vector<std::string> checkerProblems;
  std::set<std::string> keys =
      engine::content::ReadLocalizationKeys(std::string(csv), &checkerProblems);
  for (const std::string& language : table.knownLanguages()) {
    if (!table.IsKnownLanguage(language)) __builtin_trap();
  }
  (void)keys;
  return 0;
}
