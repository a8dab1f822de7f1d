// The PNG and JPEG codecs behind Image::Decode and Image::SavePng. The PNG reader is the engine's
// own over libdeflate: it inflates a picture's data in one call (several times faster than
// zlib's streaming inflate on the large flat backdrops the game draws) and writes RGBA straight
// into the image, with no intermediate surface or conversion. JPEG goes to libjpeg(-turbo).
//
// Both take the whole encoded bytes; the caller has checked the signature, the declared size and
// the size limits (engine/image.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/image.h"

namespace keyhole::engine {

// Every PNG colour type and bit depth, interlaced or not, as 8-bit RGBA: 16-bit samples keep their
// high byte, grey and palette samples are expanded, tRNS becomes alpha. Chunks with a wrong CRC
// are refused when critical (IHDR, PLTE, IDAT) and ignored otherwise. None, with `why`, for
// damaged data.
std::optional<Image> DecodePng(const uint8_t* data, size_t size, std::string& why);

// The image as an 8-bit RGBA PNG.
std::string EncodePng(const Image& image);

// A baseline or progressive JPEG (grey, colour or Adobe CMYK) as opaque RGBA.
std::optional<Image> DecodeJpeg(const uint8_t* data, size_t size, std::string& why);

}  // namespace keyhole::engine
