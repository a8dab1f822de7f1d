// RGBA colour with float channels in [0, 1].
#pragma once

#include <cstdint>

namespace keyhole::engine {

struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  // Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2. Alpha is opaque unless given.
  static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  friend bool operator==(const Color&, const Color&) = default;
  // Tints channel by channel, alpha included: white changes nothing, and an alpha of 0.5 halves
  // the other colour's alpha.
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

}  // namespace keyhole::engine
