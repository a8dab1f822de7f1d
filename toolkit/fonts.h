// Fonts for labels: TrueType files found by name in the content's Resources/Fonts folder, else
// in the toolkit's bundled font folder (DejaVu Sans ships with the demo content). Per engine, a
// font file is opened once and its sizes are cached by name and pixel size; a file that does not
// open is reported once and gives no font at any size.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/font.h"

namespace keyhole::toolkit {

inline constexpr const char* kDefaultFontName = "DejaVuSans";

// The font at a pixel size; nullptr (logged once per name) when no such font exists.
std::shared_ptr<engine::Font> GetFont(const std::string& name, int pixelSize);
// The folder of the fonts bundled with the toolkit.
std::filesystem::path BundledFontFolder();

}  // namespace keyhole::toolkit
