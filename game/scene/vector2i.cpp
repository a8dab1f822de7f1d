/*
 * Does wrapping arithmetic, length, type-erased comparison and text formatting for whole-number
 * positions; the functions work on their operands alone and change none of them.
 */
#include "game/scene/vector2i.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/content/reflect.h"

namespace keyhole {

KEYHOLE_INT_VECTOR2(Vector2i, x, y);

// Unsigned arithmetic gives the wrap-around of 32-bit integers without undefined behaviour.
Vector2i operator+(Vector2i a, Vector2i b) {
  return {static_cast<int32_t>(static_cast<uint32_t>(a.x) + static_cast<uint32_t>(b.x)),
          static_cast<int32_t>(static_cast<uint32_t>(a.y) + static_cast<uint32_t>(b.y))};
}

Vector2i operator-(Vector2i a, Vector2i b) {
  return {static_cast<int32_t>(static_cast<uint32_t>(a.x) - static_cast<uint32_t>(b.x)),
          static_cast<int32_t>(static_cast<uint32_t>(a.y) - static_cast<uint32_t>(b.y))};
}

float Vector2i::Magnitude() const {
  // Squaring the unsigned form still suits negative coordinates, since the product is taken modulo
  // 2^32: for (3,-4), 4294967292 squared wraps to 16, the sum is 25 and the result 5.
  uint32_t sum = static_cast<uint32_t>(x) * static_cast<uint32_t>(x) +
                 static_cast<uint32_t>(y) * static_cast<uint32_t>(y);
  return std::sqrt(static_cast<float>(static_cast<int32_t>(sum)));
}

bool Vector2i::Equals(const std::any& other) const {
  // The pointer form of any_cast yields null on an empty or differently typed value instead of
  // throwing, so the null test must come before the dereference.
  const auto* vector = std::any_cast<Vector2i>(&other);
  return vector && *vector == *this;
}

std::string Vector2i::ToString() const {
  return fmt::format("[{},{}]", x, y);
}

}  // namespace keyhole
