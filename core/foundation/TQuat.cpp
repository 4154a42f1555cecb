/*
 * Converts between quaternions and the rotation held in a 4x4 matrix, and blends two quaternions.
 * ToMatrix fills elements 0–2, 4–6 and 8–10 and leaves the rest as identity. FromMatrix reads
 * those same nine elements back.
 */
#include "core/foundation/TQuat.h"

#include <algorithm>
#include <cmath>

namespace VK50 {

TMat4 TQuat::ToMatrix() const {
  return TMat4(1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0,  //
               2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x, 0,  //
               2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y, 0,  //
               0, 0, 0, 1);
}

TQuat TQuat::FromMatrix(const TMat4& mat) {
  TVec3 r0(mat[0], mat[1], mat[2]), r1(mat[4], mat[5], mat[6]), r2(mat[8], mat[9], mat[10]);
  const float det = TVec3::Dot(r0, TVec3::Cross(r1, r2));
  // A determinant more than 0.01 from 1 (scaled or skewed rows) rebuilds an orthonormal basis from
  // rows 0 and 1 and discards row 2.
  if (std::fabs(det - 1) > 0.01f) {
    TVec3 xa = r0;
    xa.Normalize();
    TVec3 za = TVec3::Cross(xa, r1);
    za.Normalize();
    r0 = xa;
    r1 = TVec3::Cross(za, xa);
    r2 = za;
  }
  const float m0 = r0.x, m1 = r0.y, m2 = r0.z, m4 = r1.x, m5 = r1.y, m6 = r1.z, m8 = r2.x,
              m9 = r2.y, m10 = r2.z;
  const float trace = m0 + m5 + m10;
  TQuat q;
  // The branch keeps s built from the largest component, so it stays far from zero; e.g. a
  // half-turn about x has trace -1, takes the m0 branch, s = 4, x = 1.
  if (trace > 0) {
    const float s = 2 * std::sqrt(trace + 1);
    q.w = s / 4;
    q.x = (m6 - m9) / s;
    q.y = (m8 - m2) / s;
    q.z = (m1 - m4) / s;
  } else if (m0 >= m5 && m0 >= m10) {
    const float s = 2 * std::sqrt(1 + m0 - m5 - m10);
    q.x = s / 4;
    q.w = (m6 - m9) / s;
    q.y = (m1 + m4) / s;
    q.z = (m2 + m8) / s;
  } else if (m5 >= m10) {
    const float s = 2 * std::sqrt(1 + m5 - m0 - m10);
    q.y = s / 4;
    q.w = (m8 - m2) / s;
    q.x = (m1 + m4) / s;
    q.z = (m6 + m9) / s;
  } else {
    const float s = 2 * std::sqrt(1 + m10 - m0 - m5);
    q.z = s / 4;
    q.w = (m1 - m4) / s;
    q.x = (m2 + m8) / s;
    q.y = (m6 + m9) / s;
  }
  return q;
}

TQuat TQuat::Slerp(const TQuat& from, const TQuat& to, float t) {
  // Clamping keeps acos defined under rounding; a negative dot flips the target, taking the
  // shorter arc.
  float c = std::clamp(from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w, -1.0f, 1.0f);
  float sign = 1;
  if (c < 0) {
    c = -c;
    sign = -1;
  }
  float a, b;
  // Near-parallel inputs blend linearly because sin(theta) nears zero; the check at 320 then
  // renormalizes the shortened result.
  if (c < 0.99f) {
    const float theta = std::acos(c), st = std::sin(theta);
    a = std::sin((1 - t) * theta) / st;
    b = sign * std::sin(t * theta) / st;
  } else {
    a = 1 - t;
    b = sign * t;
  }
  TQuat r(from.x * a + to.x * b, from.y * a + to.y * b, from.z * a + to.z * b,
          from.w * a + to.w * b);
  if (c >= 0.99f) {
    const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (len != 0) r = TQuat(r.x / len, r.y / len, r.z / len, r.w / len);
  }
  return r;
}

}  // namespace VK50
