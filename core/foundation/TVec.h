// 2-, 3- and 4-component float vectors: plain values, copied freely, no heap.
// Comparisons (==, !=, IsZero) are exact; Normalize leaves a zero-length
// vector unchanged instead of dividing by zero.
#pragma once

#include <cmath>

namespace VK50 {

// Both components default to zero, so TVec2{} is the origin; the constexpr operators let constant
// vectors be built at compile time.
struct TVec2 {
  float x = 0, y = 0;

  constexpr TVec2() = default;
  constexpr TVec2(float x, float y) : x(x), y(y) {}

  constexpr TVec2 operator+(const TVec2& o) const { return {x + o.x, y + o.y}; }
  constexpr TVec2 operator-(const TVec2& o) const { return {x - o.x, y - o.y}; }
  constexpr TVec2 operator-() const { return {-x, -y}; }
  constexpr TVec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr TVec2 operator/(float s) const { return {x / s, y / s}; }
  TVec2& operator+=(const TVec2& o) { x += o.x; y += o.y; return *this; }
  TVec2& operator-=(const TVec2& o) { x -= o.x; y -= o.y; return *this; }
  TVec2& operator*=(float s) { x *= s; y *= s; return *this; }
  TVec2& operator/=(float s) { x /= s; y /= s; return *this; }
  // Componentwise float ==, so -0 equals +0 and a vector with a NaN component is unequal even to
  // itself.
  constexpr bool operator==(const TVec2& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const TVec2& o) const { return !(*this == o); }

  // Example: Dot((1, 2), (3, 4)) = 1*3 + 2*4 = 11.
  static constexpr float Dot(const TVec2& a, const TVec2& b) { return a.x * b.x + a.y * b.y; }
  constexpr float LengthSquared() const { return Dot(*this, *this); }
  // Not constexpr because std::sqrt is not; (3, 4) gives LengthSquared 25 and Length 5.
  float Length() const { return std::sqrt(LengthSquared()); }
  // Divides through operator/= by the one length, so (3, 4) becomes (0.6, 0.8).
  void Normalize() {
    const float len = Length();
    if (len != 0) *this /= len;
  }
};

// Same value rules as TVec2, with z added to every operation.
struct TVec3 {
  float x = 0, y = 0, z = 0;

  constexpr TVec3() = default;
  constexpr TVec3(float x, float y, float z) : x(x), y(y), z(z) {}
  // Extends a 2D vector with a third component: TVec3(TVec2(1, 2), 3) is (1, 2, 3).
  constexpr TVec3(const TVec2& v, float z) : x(v.x), y(v.y), z(z) {}

  constexpr TVec3 operator+(const TVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr TVec3 operator-(const TVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr TVec3 operator-() const { return {-x, -y, -z}; }
  constexpr TVec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr TVec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  TVec3& operator+=(const TVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  TVec3& operator-=(const TVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  TVec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  TVec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  constexpr bool operator==(const TVec3& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const TVec3& o) const { return !(*this == o); }

  static constexpr float Dot(const TVec3& a, const TVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
  }
  // Right-handed order: Cross((1, 0, 0), (0, 1, 0)) = (0*0 - 0*1, 0*0 - 1*0, 1*1 - 0*0) = (0, 0,
  // 1); swapping the arguments negates the result.
  static constexpr TVec3 Cross(const TVec3& a, const TVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  constexpr float LengthSquared() const { return Dot(*this, *this); }
  float Length() const { return std::sqrt(LengthSquared()); }
  void Normalize() {
    const float len = Length();
    if (len != 0) *this /= len;
  }
  // Exact test, like == TVec3(): a tiny nonzero component makes it false, while -0 counts as zero.
  constexpr bool IsZero() const { return x == 0 && y == 0 && z == 0; }
};

// w takes part in Dot, Length and Normalize like the other components, so (1, 1, 1, 1) has length
// 2 and normalizes to (0.5, 0.5, 0.5, 0.5).
struct TVec4 {
  float x = 0, y = 0, z = 0, w = 0;

  constexpr TVec4() = default;
  constexpr TVec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
  // Appends w to a 3D vector, e.g. TVec4(p, 1) for a point p.
  constexpr TVec4(const TVec3& v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}

  constexpr TVec4 operator+(const TVec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr TVec4 operator-(const TVec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr TVec4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr TVec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr TVec4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
  TVec4& operator+=(const TVec4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  TVec4& operator-=(const TVec4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
  TVec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  TVec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
  constexpr bool operator==(const TVec4& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }
  constexpr bool operator!=(const TVec4& o) const { return !(*this == o); }

  static constexpr float Dot(const TVec4& a, const TVec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  constexpr float LengthSquared() const { return Dot(*this, *this); }
  float Length() const { return std::sqrt(LengthSquared()); }
  void Normalize() {
    const float len = Length();
    if (len != 0) *this /= len;
  }
};

// Scalar on the left forwards to the member operator, so 2 * v equals v * 2 for every vector size.
constexpr TVec2 operator*(float s, const TVec2& v) { return v * s; }
constexpr TVec3 operator*(float s, const TVec3& v) { return v * s; }
constexpr TVec4 operator*(float s, const TVec4& v) { return v * s; }

}  // namespace VK50
