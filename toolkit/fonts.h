// Fonts for labels: TrueType files found by name in the content's Resources/Fonts folder, else
// in the toolkit's bundled font folder (DejaVu Sans ships with the demo content). Opened fonts
// are cached per name and pixel size, per engine.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace keyhole::engine {
class Font;
}

namespace keyhole::toolkit {

inline constexpr const char* kDefaultFontName = "DejaVuSans";

// The font at a pixel size; nullptr (logged once per name) when no such font exists.
std::shared_ptr<engine::Font> GetFont(const std::string& name, int pixelSize);
// The folder of the fonts bundled with the toolkit.
std::filesystem::path BundledFontFolder();

}  // namespace keyhole::toolkit
