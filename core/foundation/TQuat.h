// Rotation quaternions (w is the scalar part) and their conversions to and
// from the rotation part of a TMat4 (Direct3D layout, row vectors).
#pragma once

#include "core/foundation/TMat.h"

namespace VK50 {

struct TQuat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr TQuat() = default;
  constexpr TQuat(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

  TQuat& operator+=(const TQuat& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  constexpr bool operator==(const TQuat& o) const {
    return x == o.x && y == o.y && z == o.z && w == o.w;
  }

  TMat4 ToMatrix() const;
  // The quaternion of the upper 3x3 part; a part whose determinant is not
  // within 0.01 of 1 is made orthonormal first.
  static TQuat FromMatrix(const TMat4& m);
  // From `from` at t = 0 to `to` at t = 1 along the shorter arc (so t = 1 may
  // give -to). Not normalised, except in the near-parallel case (cosine 0.99
  // or more), which blends linearly and normalises.
  static TQuat Slerp(const TQuat& from, const TQuat& to, float t);
};

}  // namespace VK50
