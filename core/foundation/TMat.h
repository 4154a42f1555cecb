// 3x3 and 4x4 float matrices in the Direct3D layout: row-major storage, row
// vectors (a point is multiplied on the left), translation in the last row,
// left-handed projections. Multiply(a, b) = a·b, so transforming by a·b
// transforms by a first and then by b. Plain values; no heap.
#pragma once

#include "core/foundation/TVec.h"

namespace VK50 {

// 2D transform: (x, y) maps to (x·m0 + y·m3 + m6, x·m1 + y·m4 + m7).
struct TMat3 {
  float m[9];

  TMat3() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}
  TMat3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
      : m{m0, m1, m2, m3, m4, m5, m6, m7, m8} {}

  float& operator[](int i) { return m[i]; }
  float operator[](int i) const { return m[i]; }
  bool operator==(const TMat3& o) const;

  // The point with translation.
  TVec2 Transform(const TVec2& p) const {
    return {p.x * m[0] + p.y * m[3] + m[6], p.x * m[1] + p.y * m[4] + m[7]};
  }
  // The full row-vector product.
  TVec3 Transform(const TVec3& v) const {
    return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
            v.x * m[2] + v.y * m[5] + v.z * m[8]};
  }

  static TMat3 Multiply(const TMat3& a, const TMat3& b);
  TMat3& operator*=(const TMat3& b) { return *this = Multiply(*this, b); }

  // Rotation by angle radians (counter-clockwise with y up).
  static TMat3 MakeRotation(float angle);

  // These change only the upper-left 2x2 part L into L·O (O the scale or the
  // rotation): the transform scales and turns about its own position, which
  // stays where it is.
  void Scale(float s) { Scale(s, s); }
  void Scale(float sx, float sy);
  void Rotate(float angle);
};

// 3D transform: (x, y, z) maps to (x·m0 + y·m4 + z·m8 + m12, ...).
struct TMat4 {
  float m[16];

  TMat4() { SetIdentity(); }
  explicit TMat4(const float (&v)[16]);
  TMat4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8,
        float m9, float m10, float m11, float m12, float m13, float m14, float m15)
      : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

  float& operator[](int i) { return m[i]; }
  float operator[](int i) const { return m[i]; }
  bool operator==(const TMat4& o) const;

  void SetIdentity();

  // The point with translation, without the division by w.
  TVec3 TransformPoint(const TVec3& p) const;
  // The full row-vector product.
  TVec4 Transform(const TVec4& v) const;
  // The transposed reading: component i = m[4i]·x + m[4i+1]·y + m[4i+2]·z + m[4i+3].
  TVec3 TransformAffine(const TVec3& p) const;

  static TMat4 Multiply(const TMat4& a, const TMat4& b);
  TMat4& operator*=(const TMat4& b) { return *this = Multiply(*this, b); }
  static TMat4 Transpose(const TMat4& a);
  // The inverse (adjugate over determinant); the identity when the
  // determinant is exactly 0.
  static TMat4 Invert(const TMat4& a);
  TMat4& operator/=(float s);
  TMat4 operator/(float s) const { TMat4 r = *this; return r /= s; }
  // Adds to the translation (elements 12 to 14).
  TMat4& operator+=(const TVec3& t);

  // this := this·S and this := this·R: they act after everything the matrix
  // already does, translation included. The axis is used as given (not
  // normalised).
  TMat4& Scale(float x, float y, float z);
  TMat4& Rotate(const TVec3& axis, float angle);
  TMat4& RotateX(float angle) { return Rotate(TVec3(1, 0, 0), angle); }
  TMat4& RotateY(float angle) { return Rotate(TVec3(0, 1, 0), angle); }
  TMat4& RotateZ(float angle) { return Rotate(TVec3(0, 0, 1), angle); }

  // Left-handed off-centre orthographic projection.
  void SetOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
  // Left-handed projection from a vertical field of view in radians.
  void SetPerspective(float nearZ, float farZ, float fov, float aspect);
  // SetPerspective with a lens shift; shifts belong in (-1, 1). A component of
  // magnitude exactly 1 puts -10000 in m8 (or m9) and leaves its diagonal
  // term unshifted so the matrix stays finite.
  void SetPerspectiveShifted(const TVec2& shift, float nearZ, float farZ, float fov, float aspect);
  // Left-handed view matrix looking from eye at target.
  void SetLookAt(const TVec3& eye, const TVec3& target, const TVec3& up);
};

}  // namespace VK50
