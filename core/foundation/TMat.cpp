/*
 * Implements the matrix operations on row-major arrays, where element i*3+j or i*4+j is row i,
 * column j. The in-place edits (Scale, Rotate, operator*=) multiply on the right, so they act
 * after what the matrix already does. Invert builds cofactors from a 4D cross product and divides
 * them by the determinant. The Set functions overwrite the whole matrix.
 */
#include "core/foundation/TMat.h"

#include <cmath>
#include <cstring>

namespace VK50 {

bool TMat3::operator==(const TMat3& o) const {
  for (int i = 0; i < 9; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}

TMat3 TMat3::Multiply(const TMat3& a, const TMat3& b) {
  TMat3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i * 3 + j] = a.m[i * 3] * b.m[j] + a.m[i * 3 + 1] * b.m[3 + j] + a.m[i * 3 + 2] * b.m[6 + j];
  return r;
}

TMat3 TMat3::MakeRotation(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return TMat3(c, s, 0, -s, c, 0, 0, 0, 1);
}

void TMat3::Scale(float sx, float sy) {
  m[0] *= sx;
  m[3] *= sx;
  m[1] *= sy;
  m[4] *= sy;
}

void TMat3::Rotate(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float a0 = m[0], a1 = m[1], a3 = m[3], a4 = m[4];
  m[0] = a0 * c - a1 * s;
  // The rows (a0, a1) and (a3, a4) are each multiplied by the block MakeRotation builds, giving
  // L·R; m6 and m7, the translation, are untouched.
  m[1] = a0 * s + a1 * c;
  m[3] = a3 * c - a4 * s;
  m[4] = a3 * s + a4 * c;
}

TMat4::TMat4(const float (&v)[16]) { std::memcpy(m, v, sizeof m); }

bool TMat4::operator==(const TMat4& o) const {
  for (int i = 0; i < 16; ++i)
    if (m[i] != o.m[i]) return false;
  return true;
}

void TMat4::SetIdentity() {
  // Indices 0, 5, 10 and 15, the diagonal, are the multiples of 5 below 16.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

TVec3 TMat4::TransformPoint(const TVec3& p) const {
  return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
          p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

TVec4 TMat4::Transform(const TVec4& v) const {
  return {v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12],
          v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
          v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14],
          v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]};
}

TVec3 TMat4::TransformAffine(const TVec3& p) const {
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
          m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

TMat4 TMat4::Multiply(const TMat4& a, const TMat4& b) {
  TMat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i * 4 + j] = a.m[i * 4] * b.m[j] + a.m[i * 4 + 1] * b.m[4 + j] +
                       a.m[i * 4 + 2] * b.m[8 + j] + a.m[i * 4 + 3] * b.m[12 + j];
  return r;
}

TMat4 TMat4::Transpose(const TMat4& a) {
  TMat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i * 4 + j] = a.m[j * 4 + i];
  return r;
}

namespace {

// The 4D cross product of three rows: the vector r with r·x = det(x, a, b, c)
// for every x (the determinant expanded along its first row).
TVec4 Cross4(const TVec4& a, const TVec4& b, const TVec4& c) {
  const float zw = b.z * c.w - b.w * c.z, yw = b.y * c.w - b.w * c.y, yz = b.y * c.z - b.z * c.y;
  const float xw = b.x * c.w - b.w * c.x, xz = b.x * c.z - b.z * c.x, xy = b.x * c.y - b.y * c.x;
  return {a.y * zw - a.z * yw + a.w * yz, -(a.x * zw - a.z * xw + a.w * xz),
          a.x * yw - a.y * xw + a.w * xy, -(a.x * yz - a.y * xz + a.z * xy)};
}

}  // namespace

TMat4 TMat4::Invert(const TMat4& a) {
  TVec4 rows[4];
  for (int i = 0; i < 4; ++i) rows[i] = {a.m[i * 4], a.m[i * 4 + 1], a.m[i * 4 + 2], a.m[i * 4 + 3]};
  // Cofactor row i: the cross product of the other rows in order, negated for
  // odd i (moving row i to the top takes i row swaps).
  TVec4 cof[4];
  for (int i = 0; i < 4; ++i) {
    TVec4 other[3];
    for (int j = 0, k = 0; j < 4; ++j)
      if (j != i) other[k++] = rows[j];
    cof[i] = Cross4(other[0], other[1], other[2]);
    if (i & 1) cof[i] = -cof[i];
  }
  // Expanding along row 0 gives the determinant as row 0 dotted with its own cofactors.
  const float det = TVec4::Dot(rows[0], cof[0]);
  if (det == 0) return TMat4();
  TMat4 r;
  for (int i = 0; i < 4; ++i) {
    const float c[4] = {cof[i].x, cof[i].y, cof[i].z, cof[i].w};
    // Writing cofactor row i into column i transposes the cofactors, which gives the adjugate.
    for (int j = 0; j < 4; ++j) r.m[j * 4 + i] = c[j] / det;
  }
  return r;
}

TMat4& TMat4::operator/=(float s) {
  for (float& v : m) v /= s;
  return *this;
}

TMat4& TMat4::operator+=(const TVec3& t) {
  m[12] += t.x;
  m[13] += t.y;
  m[14] += t.z;
  return *this;
}

TMat4& TMat4::Scale(float x, float y, float z) {
  for (int r = 0; r < 4; ++r) {
    m[r * 4] *= x;
    m[r * 4 + 1] *= y;
    // Scaling columns 0, 1 and 2 of every row, translation row included, is this·S with S
    // diagonal.
    m[r * 4 + 2] *= z;
  }
  return *this;
}

TMat4& TMat4::Rotate(const TVec3& axis, float angle) {
  const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  const TMat4 rot(c + t * x * x, t * x * y + s * z, t * x * z - s * y, 0,  //
                  t * x * y - s * z, c + t * y * y, t * y * z + s * x, 0,  //
                  t * x * z + s * y, t * y * z - s * x, c + t * z * z, 0,  //
                  0, 0, 0, 1);
  return *this *= rot;
}

void TMat4::SetOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) {
  for (float& v : m) v = 0;
  m[0] = 2 / (right - left);
  m[5] = 2 / (top - bottom);
  // Together with m14, z maps to (z − nearZ)/(farZ − nearZ): nearZ to 0 and farZ to 1. Likewise x
  // = left gives (2·left − left − right)/(right − left) = −1, and x = right gives 1.
  m[10] = 1 / (farZ - nearZ);
  m[12] = (left + right) / (left - right);
  m[13] = (top + bottom) / (bottom - top);
  m[14] = nearZ / (nearZ - farZ);
  m[15] = 1;
}

void TMat4::SetPerspective(float nearZ, float farZ, float fov, float aspect) {
  // y is the cotangent of half the field of view; a field of π/2 gives 1.
  const float y = std::cos(fov / 2) / std::sin(fov / 2);
  for (float& v : m) v = 0;
  m[0] = y / aspect;
  m[5] = y;
  m[10] = farZ / (farZ - nearZ);
  // m11 = 1 copies z into w. z' = (z·farZ − nearZ·farZ)/(farZ − nearZ) is 0 at nearZ and farZ at
  // farZ, so after the divide depth runs from 0 to 1.
  m[11] = 1;
  m[14] = -nearZ * farZ / (farZ - nearZ);
}

void TMat4::SetPerspectiveShifted(const TVec2& shift, float nearZ, float farZ, float fov,
                                  float aspect) {
  SetPerspective(nearZ, farZ, fov, aspect);
  const float ax = std::fabs(shift.x), ay = std::fabs(shift.y);
  if (ax == 1) {
    m[8] = -10000;
  } else {
    m[0] /= 1 - ax;
    // A shift.x of 0.5 doubles m0 and sets m8 to 1, so after the divide by z every point moves by
    // 1 in x. The y shift enters with the opposite sign.
    m[8] = shift.x / (1 - ax);
  }
  if (ay == 1) {
    m[9] = -10000;
  } else {
    m[5] /= 1 - ay;
    m[9] = -shift.y / (1 - ay);
  }
}

void TMat4::SetLookAt(const TVec3& eye, const TVec3& target, const TVec3& up) {
  TVec3 zaxis = target - eye;
  zaxis.Normalize();
  TVec3 xaxis = TVec3::Cross(up, zaxis);
  xaxis.Normalize();
  const TVec3 yaxis = TVec3::Cross(zaxis, xaxis);
  *this = TMat4(xaxis.x, yaxis.x, zaxis.x, 0,  //
                xaxis.y, yaxis.y, zaxis.y, 0,  //
                xaxis.z, yaxis.z, zaxis.z, 0,  //
                -TVec3::Dot(xaxis, eye), -TVec3::Dot(yaxis, eye), -TVec3::Dot(zaxis, eye), 1);
}

}  // namespace VK50
