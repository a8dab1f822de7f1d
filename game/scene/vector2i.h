// Vector2i: the integer place of a gameplay object, and the arguments of its change events.
//
// Gameplay objects report positions as whole numbers so that win rules compare them exactly.
// Converting a float vector rounds each coordinate to the nearest integer, halves to the even
// neighbour (2.5 -> 2, 3.5 -> 4), and drops z.
#pragma once

#include <glm/glm.hpp>

#include <any>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace keyhole {

struct Vector2i {
  int32_t x = 0;
  int32_t y = 0;

  constexpr Vector2i() = default;
  constexpr Vector2i(int32_t xValue, int32_t yValue) : x(xValue), y(yValue) {}
  // (round(x), round(y)), halves to even; z is dropped.
  static Vector2i FromVector3(glm::vec3 v);

  // Componentwise, in 32-bit integer arithmetic (wrapping like the platform's int).
  friend Vector2i operator+(Vector2i a, Vector2i b);
  friend Vector2i operator-(Vector2i a, Vector2i b);
  friend constexpr bool operator==(Vector2i a, Vector2i b) { return a.x == b.x && a.y == b.y; }

  // sqrt(x*x + y*y): the sum is formed in 32-bit integers, then converted to float.
  float Magnitude() const;
  bool Equals(Vector2i other) const { return *this == other; }
  // False for anything that does not hold a Vector2i.
  bool Equals(const std::any& other) const;
  // "[3,-2]"
  std::string ToString() const;

  glm::vec3 ToVector3() const { return {static_cast<float>(x), static_cast<float>(y), 0.0f}; }
  glm::vec2 ToVector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }
};

// Rounds to the nearest integer, halves to the even neighbour; beyond the range of int32_t the
// value saturates (NaN reads 0). Inline, in float and integer arithmetic: every evaluation of a
// position rule reads each watched piece's position through here.
inline int32_t RoundHalfToEven(float value) {
  if (!(std::fabs(value) < 2147483648.0f)) {
    if (std::isnan(value)) return 0;
    return value > 0.0f ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  }
  int32_t whole = static_cast<int32_t>(value);         // toward zero
  float fraction = value - static_cast<float>(whole);  // exact
  if (fraction == 0.0f) return whole;                  // pieces at rest stand on whole numbers
  bool odd = (whole & 1) != 0;
  if (fraction > 0.5f || (fraction == 0.5f && odd)) return whole + 1;
  if (fraction < -0.5f || (fraction == -0.5f && odd)) return whole - 1;
  return whole;
}

inline Vector2i Vector2i::FromVector3(glm::vec3 v) {
  return {RoundHalfToEven(v.x), RoundHalfToEven(v.y)};
}

// The base of event-argument records.
struct EventArgs {
  virtual ~EventArgs() = default;
};

class PositionChangedArgs : public EventArgs {
 public:
  PositionChangedArgs(Vector2i newPosition, Vector2i oldPosition)
      : NewPosition(newPosition), OldPosition(oldPosition) {}
  const Vector2i NewPosition;
  const Vector2i OldPosition;
};

class RotationChangedArgs : public EventArgs {
 public:
  RotationChangedArgs(int newRotation, int oldRotation)
      : NewRotation(newRotation), OldRotation(oldRotation) {}
  const int NewRotation;
  const int OldRotation;
};

}  // namespace keyhole
