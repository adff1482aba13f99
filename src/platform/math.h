// Vectors, rotations and colours shared by the engine layer and the game.
#pragma once

#include <algorithm>
#include <cmath>

namespace pf {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // The divisor is not checked; Normalize() tests the length before it divides.
  Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  Vec3& operator*=(float s) { return *this = *this * s; }
  // Exact comparison with no tolerance, so two vectors computed in different ways can differ by
  // rounding alone.
  bool operator==(const Vec3&) const = default;

  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
};

inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of arguments sets the sign: Cross(Up(), Forward()) is Right(), and LookRotation()
// builds its axes on that.
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 v) { return std::sqrt(Dot(v, v)); }
inline float Distance(Vec3 a, Vec3 b) { return Length(a - b); }
// A vector of length 1e-6 or less gives the zero vector instead of a division by almost nothing.
// LookRotation() tests for that zero to detect a missing direction.
inline Vec3 Normalize(Vec3 v) {
  float len = Length(v);
  return len > 1e-6f ? v / len : Vec3{};
}
inline float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
// t is clamped, so the result does not run past either end: Lerp(10, 20, 1.5) is 20.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  t = Clamp01(t);
  return a + (b - a) * t;
}
inline Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// Unit quaternion. Euler angles are in degrees and follow the engine's order:
// roll about z first, then pitch about x, then yaw about y.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quat Identity() { return {0, 0, 0, 1}; }
  static Quat AngleAxis(float degrees, Vec3 axis);
  static Quat Euler(Vec3 degrees);
  static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());

  Vec3 EulerAngles() const;
  // The right-hand rotation applies first: (a * b) * v equals a * (b * v). Swapping the operands
  // generally gives another rotation.
  Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Rotates v without building a matrix; correct for unit quaternions only. For 90 degrees about z
  // and v = (1, 0, 0), t is (0, 1.414, 0), v + t * w is (1, 1, 0), and the last cross product adds
  // (-1, 0, 0), giving (0, 1, 0).
  Vec3 operator*(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = Cross(q, v) * 2.0f;
    return v + t * w + Cross(q, t);
  }
  // Negating x, y and z inverts the rotation only while the quaternion has unit length.
  Quat Inverse() const { return {-x, -y, -z, w}; }
  // Compares components, so q and -q are unequal although they rotate alike; AngleBetween() gives
  // 0 for them.
  bool operator==(const Quat&) const = default;
};

Quat Slerp(Quat a, Quat b, float t);
float AngleBetween(Quat a, Quat b);  // degrees

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
};

}  // namespace pf
