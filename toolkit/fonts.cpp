/*
 * Finds font files by name and hands out shared fonts, one per name and pixel size. GetFont looks
 * in the font cache first; on a miss it searches the folders, opens the file unless an earlier
 * size already did, and stores the result, null included.
 */
#include "toolkit/fonts.h"

#include <map>
#include <set>

#include "engine/engine.h"
#include "engine/log.h"

#ifndef KEYHOLE_BUNDLED_FONT_DIR
#define KEYHOLE_BUNDLED_FONT_DIR "content/Resources/Fonts"
#endif

namespace keyhole::toolkit {
namespace fs = std::filesystem;
namespace {

// Per engine: opened files (none for a file that did not open), their sizes, and the names
// already reported missing.
struct FontCache {
  std::map<fs::path, std::shared_ptr<engine::FontFile>> files;
  std::map<std::pair<std::string, int>, std::shared_ptr<engine::Font>> fonts;
  std::set<std::string> reported;
};

std::optional<fs::path> FindFontFile(const std::string& name) {
  // Names come from content: keep them to plain file names.
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.starts_with(".")) {
    return std::nullopt;
  }
  std::error_code error;
  // Order matters: an .otf in the content folder wins over a bundled .ttf. The error code makes a
  // path that cannot be read count as absent instead of throwing.
  for (const fs::path& folder :
       {engine::resources().resourcesFolder() / "Fonts", BundledFontFolder()}) {
    for (const char* ext : {".ttf", ".otf"}) {
      fs::path file = folder / (name + ext);
      if (fs::is_regular_file(file, error)) return file;
    }
  }
  return std::nullopt;
}

}  // namespace

fs::path BundledFontFolder() {
  return KEYHOLE_BUNDLED_FONT_DIR;
}

std::shared_ptr<engine::Font> GetFont(const std::string& name, int pixelSize) {
  auto key = std::make_pair(name, pixelSize);
  FontCache& state = engine::engine().State<FontCache>();
  auto& cache = state.fonts;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::shared_ptr<engine::Font> font;
  if (auto file = FindFontFile(name)) {
    // An entry is made even when the open fails, so the next size does not try the file again.
    auto [at, opened] = state.files.try_emplace(*file);
    if (opened) at->second = engine::FontFile::Open(*file);
    font = engine::Font::Open(at->second, pixelSize);
  } else {
    if (state.reported.insert(name).second) engine::log::Warning("Font '{}' not found", name);
  }
  cache.emplace(key, font);
  return font;
}

}  // namespace keyhole::toolkit
