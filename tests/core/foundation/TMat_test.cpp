/*
 * Tests the TMath types in the row-vector convention. A point is a row multiplied on the matrix's
 * left, so translation sits in the last row: elements 6 and 7 of TMat3, 12 to 14 of TMat4.
 * Multiply(a, b) applies a first, and Rotate and Scale act after what the matrix already holds.
 * Further tests cover quaternion round trips and slerp, TRect's edge rules, color and scalar
 * helpers, and how TDrawTransform combines with a parent. The helpers compare element by element
 * with a tolerance, since turns by kPi/2 leave rounding residue.
 */
#include "core/foundation/TMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VK50;

namespace {

// Float tolerance for results that go through sin and cos.
constexpr float kTol = 1e-5f;

void ExpectMat(const TMat4& actual, const float (&expected)[16], float tol = kTol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], expected[i], tol) << "element " << i;
}

void ExpectVec(const TVec3& actual, const TVec3& expected, float tol = kTol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

void ExpectQuat(const TQuat& a, const TQuat& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
  EXPECT_NEAR(a.w, b.w, tol);
}

// Adding a TVec3 adds to the translation row, so from the default matrix this gives a pure
// translation.
TMat4 Translation(float x, float y, float z) {
  TMat4 m;
  m += TVec3(x, y, z);
  return m;
}

}  // namespace

TEST(TVec, NormalizeCrossAndExactComparison) {
  TVec3 zero;
  // A zero vector stays zero instead of becoming NaN.
  zero.Normalize();
  EXPECT_TRUE(zero.IsZero());
  TVec2 v2(3, 4);
  v2.Normalize();
  EXPECT_FLOAT_EQ(v2.x, 0.6f);
  EXPECT_FLOAT_EQ(v2.y, 0.8f);
  TVec4 v4(0, 0, 0, 0);
  v4.Normalize();
  EXPECT_EQ(v4, TVec4());
  EXPECT_EQ(TVec3::Cross(TVec3(1, 0, 0), TVec3(0, 1, 0)), TVec3(0, 0, 1));
  EXPECT_EQ(TVec3::Cross(TVec3(1, 2, 3), TVec3(4, 5, 6)), TVec3(-3, 6, -3));
  // Vector equality is exact, with no tolerance.
  EXPECT_NE(TVec3(1, 2, 3), TVec3(1, 2, 3.0001f));
  EXPECT_FLOAT_EQ(TVec3(2, 3, 6).Length(), 7);
}

TEST(TMat3, RowVectorsWithTranslationInLastRow) {
  TMat3 t;
  t[6] = 5;
  // A quarter turn stores rows (cos, sin) and (-sin, cos), so r[1] is 1 and r[3] is -1.
  const TMat3 r = TMat3::MakeRotation(kPi / 2);
  // Translate first, then rotate: (1, 0) -> (6, 0) -> (0, 6).
  const TVec2 p = TMat3::Multiply(t, r).Transform(TVec2(1, 0));
  EXPECT_NEAR(p.x, 0, kTol);
  EXPECT_NEAR(p.y, 6, kTol);
  EXPECT_NEAR(r[1], 1, kTol);
  EXPECT_NEAR(r[3], -1, kTol);
  EXPECT_EQ(r[8], 1);
}

TEST(TMat3, ScaleAndRotateKeepThePosition) {
  TMat3 m;
  m[6] = 10;
  m[7] = 20;
  // Rotate and Scale change only the 2×2 part, leaving the position row untouched.
  m.Rotate(kPi / 2);
  m.Scale(2, 3);
  EXPECT_EQ(m[6], 10);
  EXPECT_EQ(m[7], 20);
  // Local (1, 0): turned to (0, 1), scaled to (0, 3), placed at (10, 23).
  const TVec2 p = m.Transform(TVec2(1, 0));
  EXPECT_NEAR(p.x, 10, kTol);
  EXPECT_NEAR(p.y, 23, kTol);
}

TEST(TMat4, MultiplyAppliesTheLeftMatrixFirst) {
  TMat4 rot;
  rot.RotateZ(kPi / 2);
  // (1, 0, 0) is translated to (2, 0, 0), then turned about z to (0, 2, 0).
  const TMat4 m = TMat4::Multiply(Translation(1, 0, 0), rot);
  ExpectVec(m.TransformPoint(TVec3(1, 0, 0)), TVec3(0, 2, 0));
  TMat4 a = Translation(1, 0, 0);
  // *= multiplies on the right, matching Multiply(a, rot).
  a *= rot;
  EXPECT_EQ(a, m);
}

TEST(TMat4, RotateAndScaleActAfterTheTranslation) {
  TMat4 m = Translation(10, 0, 0);
  // The turn applies after the translation, so the translation itself turns: (10, 0, 0) becomes
  // (0, 10, 0).
  m.Rotate(TVec3(0, 0, 1), kPi / 2);
  EXPECT_NEAR(m[12], 0, kTol);
  EXPECT_NEAR(m[13], 10, kTol);
  TMat4 s = Translation(1, 2, 3);
  s.Scale(2, 3, 4);
  // The origin is moved to (1, 2, 3), then scaled to (2, 6, 12).
  ExpectVec(s.TransformPoint(TVec3()), TVec3(2, 6, 12));
  // RotateX turns +y toward +z (row-vector convention).
  TMat4 x;
  x.RotateX(kPi / 2);
  ExpectVec(x.TransformPoint(TVec3(0, 1, 0)), TVec3(0, 0, 1));
}

TEST(TMat4, TransformReadings) {
  // The sixteen arguments fill the elements in storage order, row by row.
  const TMat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // Row 0 plus the translation row gives (1, 2, 3) + (13, 14, 15). The w of 20 is dropped, not
  // divided by.
  ExpectVec(m.TransformPoint(TVec3(1, 0, 0)), TVec3(14, 16, 18));
  const TVec4 v = m.Transform(TVec4(1, 0, 0, 1));
  EXPECT_EQ(v, TVec4(14, 16, 18, 20));
  // TransformAffine reads rows as in the column convention: each result is the row's first element
  // plus its fourth, giving 1 + 4, 5 + 8 and 9 + 12.
  ExpectVec(m.TransformAffine(TVec3(1, 0, 0)), TVec3(5, 13, 21));
  const TMat4 t = TMat4::Transpose(m);
  EXPECT_EQ(t[1], 5);
  EXPECT_EQ(t[12], 4);
  EXPECT_EQ(TMat4::Transpose(t), m);
  // Scalar division is element by element: 16 / 2 = 8.
  const TMat4 half = m / 2;
  EXPECT_EQ(half[15], 8);
}

TEST(TMat4, InvertGivesTheInverseAndIdentityWhenSingular) {
  const TMat4 m(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1);
  // The diagonal is inverted, and the translation becomes -(1/2, 2/4, 3/8).
  ExpectMat(TMat4::Invert(m), {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1});

  TMat4 general(3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3);
  const TMat4 product = TMat4::Multiply(general, TMat4::Invert(general));
  // The looser 1e-4 allows for error building up in a general inverse.
  ExpectMat(product, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-4f);

  const TMat4 singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5);
  // Row 1 is twice row 0, and a singular matrix yields the default matrix, not infinities.
  EXPECT_EQ(TMat4::Invert(singular), TMat4());
  EXPECT_EQ(TMat4::Invert(TMat4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)), TMat4());
}

TEST(TMat4, OrthoMapsTheScreenToClipSpace) {
  TMat4 m;
  m.SetOrtho(0, 1024, 768, 0, 0, 1);
  // x from 0 to 1024 maps to -1..1, y from 0 to 768 maps to 1..-1 (flipped), and z is unchanged.
  ExpectMat(m, {2.0f / 1024, 0, 0, 0, 0, -2.0f / 768, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1});
  ExpectVec(m.TransformPoint(TVec3(1024, 768, 1)), TVec3(1, -1, 1));
}

TEST(TMat4, PerspectiveIsLeftHanded) {
  TMat4 m;
  m.SetPerspective(1, 101, kPi / 2, 2);
  // With near 1, far 101, a 90° view and aspect 2, the y scale is 1/tan(45°) = 1 and the x scale
  // is 1/2. The z scale is 101/100 and the offset is -1×101/100. m[11] = 1 copies view z into w.
  ExpectMat(m, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0});
  // Depth 0 at the near plane and 1 at the far plane, both in front (+z).
  const TVec4 nearPoint = m.Transform(TVec4(0, 0, 1, 1));
  const TVec4 farPoint = m.Transform(TVec4(0, 0, 101, 1));
  EXPECT_NEAR(nearPoint.z / nearPoint.w, 0, kTol);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1, kTol);
}

TEST(TMat4, PerspectiveShiftedMovesTheLens) {
  TMat4 m;
  // The x scale 0.5 becomes 0.5/(1-0.5) = 1 and the y scale becomes 1/(1-0.25). m[8] and m[9]
  // carry the lens offset.
  m.SetPerspectiveShifted(TVec2(0.5f, 0.25f), 1, 101, kPi / 2, 2);
  EXPECT_NEAR(m[0], 1, kTol);
  EXPECT_NEAR(m[5], 1 / 0.75f, kTol);
  EXPECT_NEAR(m[8], 1, kTol);
  EXPECT_NEAR(m[9], -1.0f / 3, kTol);
  EXPECT_NEAR(m[10], 1.01f, kTol);

  // A shift of a full 1 would divide by zero. The test expects the fixed value -10000 there, with
  // the scales kept finite.
  m.SetPerspectiveShifted(TVec2(1, 0), 1, 101, kPi / 2, 2);
  EXPECT_EQ(m[8], -10000);
  EXPECT_TRUE(std::isfinite(m[0]));
  EXPECT_EQ(m[9], 0);
  m.SetPerspectiveShifted(TVec2(0, -1), 1, 101, kPi / 2, 2);
  EXPECT_EQ(m[9], -10000);
  EXPECT_TRUE(std::isfinite(m[5]));
}

TEST(TMat4, LookAtPutsTheEyeAtTheOriginLookingDownPlusZ) {
  TMat4 m;
  // With the eye at z = -5 looking at the origin, the eye maps to the origin and the origin to 5
  // in front.
  m.SetLookAt(TVec3(0, 0, -5), TVec3(), TVec3(0, 1, 0));
  ExpectVec(m.TransformPoint(TVec3(0, 0, -5)), TVec3());
  ExpectVec(m.TransformPoint(TVec3()), TVec3(0, 0, 5));
  m.SetLookAt(TVec3(5, 0, 0), TVec3(), TVec3(0, 1, 0));
  // With the eye on +x looking toward the origin, view +z is world -x and world z becomes view x.
  ExpectMat(m, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1});
  ExpectVec(m.TransformPoint(TVec3(0, 0, 1)), TVec3(1, 0, 5));
}

TEST(TQuat, MatrixRoundTrips) {
  const float h = std::sqrt(0.5f);
  // Identity, a quarter turn about z and half turns (trace <= 0: every branch).
  const TQuat cases[] = {{0, 0, 0, 1}, {0, 0, h, h}, {1, 0, 0, 0}, {0, 1, 0, 0},
                         {0, 0, 1, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f}};
  for (const TQuat& q : cases) ExpectQuat(TQuat::FromMatrix(q.ToMatrix()), q);

  TMat4 rz;
  rz.RotateZ(kPi / 2);
  // ToMatrix fills the 3×3 rotation and leaves the translation zero, with 1 at the corner.
  EXPECT_EQ(TQuat(0, 0, h, h).ToMatrix()[15], 1);
  ExpectMat(TQuat(0, 0, h, h).ToMatrix(), {rz[0], rz[1], rz[2], rz[3], rz[4], rz[5], rz[6], rz[7],
                                           rz[8], rz[9], rz[10], rz[11], 0, 0, 0, 1});
  // A scaled matrix is made orthonormal first.
  TMat4 scaled = TQuat(0, 0, h, h).ToMatrix();
  scaled.Scale(2, 2, 2);
  ExpectQuat(TQuat::FromMatrix(scaled), TQuat(0, 0, h, h));
}

TEST(TQuat, SlerpTakesTheShorterArc) {
  const TQuat from(0, 0, 0, 1);
  const float h = std::sqrt(0.5f);
  const TQuat quarter(0, 0, h, h);
  ExpectQuat(TQuat::Slerp(from, quarter, 0), from);
  ExpectQuat(TQuat::Slerp(from, quarter, 1), quarter);
  // Halfway through a 90° turn is 45°, whose quaternion uses the half angle kPi/8.
  ExpectQuat(TQuat::Slerp(from, quarter, 0.5f), TQuat(0, 0, std::sin(kPi / 8), std::cos(kPi / 8)));

  // Dot -0.5: interpolates toward the negated target.
  const TQuat far(0, 0, 0.8660254f, -0.5f);
  // The negated target stands for the same rotation, so slerp ends on it.
  ExpectQuat(TQuat::Slerp(from, far, 1), TQuat(0, 0, -0.8660254f, 0.5f));
  ExpectQuat(TQuat::Slerp(from, far, 0.5f), TQuat(0, 0, -0.5f, 0.8660254f));

  // Near-parallel: linear blend, normalised.
  const TQuat close(0, 0, 0.0998334f, 0.9950042f);
  // close is a 0.2 rad turn (half angle 0.1), so halfway has half angle 0.05.
  const TQuat mid = TQuat::Slerp(from, close, 0.5f);
  EXPECT_NEAR(mid.x * mid.x + mid.y * mid.y + mid.z * mid.z + mid.w * mid.w, 1, 1e-5f);
  EXPECT_NEAR(mid.z, std::sin(0.05f), 1e-4f);
}

TEST(TRect, InclusivityRules) {
  const TRect r(0, 0, 10, 10);
  struct Case { int x, y; bool inside; };
  // Left and top are inclusive, right and bottom exclusive, as in left, top, right, bottom
  // rectangles.
  for (const Case& c : {Case{0, 0, true}, Case{9, 9, true}, Case{10, 0, false}, Case{0, 10, false},
                        Case{-1, 5, false}, Case{10, 10, false}})
    EXPECT_EQ(r.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
  EXPECT_FALSE(r.Contains(TVec2(10, 0)));
  EXPECT_TRUE(r.Contains(TVec2(9.5f, 0)));

  // Intersects counts shared edges and corners, unlike Contains.
  EXPECT_TRUE(TRect::Intersects(r, TRect(10, 10, 20, 20)));  // touching corners
  EXPECT_FALSE(TRect::Intersects(r, TRect(11, 0, 20, 10)));
  EXPECT_FALSE(TRect::Intersects(TRect(11, 0, 20, 10), r));
  EXPECT_EQ(TRect::Intersect(r, TRect(5, -5, 20, 5)), TRect(5, 0, 10, 5));
  EXPECT_EQ(TRect::Intersect(r, TRect(20, 20, 30, 30)), TRect(20, 20, 10, 10));  // inverted, unchecked
  EXPECT_EQ(TRect::Union(r, TRect(5, -5, 20, 5)), TRect(0, -5, 20, 10));
}

TEST(TColor, SetBytesAndScalarHelpers) {
  TColor c;
  c.SetBytes(255, 128, 0, 255);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_NEAR(c.g, 0.50196f, 1e-5f);
  EXPECT_EQ(c.b, 0.0f);
  EXPECT_EQ(c, TColor(1, 128 / 255.0f, 0, 1));
  EXPECT_NE(c, TColor(1, 0.5f, 0, 1));

  // Zero counts as positive.
  EXPECT_EQ(Sign(0), 1);
  EXPECT_EQ(Sign(-0.5f), -1);
  EXPECT_EQ(Clamp01(1.5f), 1);
  EXPECT_EQ(Clamp01(-2), 0);
  EXPECT_EQ(Clamp01(0.25f), 0.25f);
}

TEST(TDrawTransform, ConstructionAndCombination) {
  TDrawTransform parent(TVec2(10, 20), 0.5f, 2, 3);
  // A scale of 2 fills the diagonal, and the position (10, 20) fills the translation row.
  EXPECT_EQ(parent.transform, TMat3(2, 0, 0, 0, 2, 0, 10, 20, 1));
  EXPECT_EQ(parent.color, TColor(1, 1, 1, 1));
  EXPECT_EQ(parent.mode, -1);
  parent.mode = 4;

  TDrawTransform child(TVec2(1, 0), 0.5f, 1, 1 | 8);
  child.CombineWithParent(parent);
  const TVec2 p = child.transform.Transform(TVec2());
  // The child's (1, 0) is scaled by 2 and moved by (10, 20), giving (12, 20). The factors
  // multiply: 0.5 × 0.5.
  EXPECT_EQ(p, TVec2(12, 20));
  EXPECT_EQ(child.factor, 0.25f);
  // Flags combine by exclusive or: 3 ^ 9 = 10 = 2|8, so flag 1, set on both, is cleared.
  EXPECT_EQ(child.flags, 2 | 8);
  // A mode of -1 takes the parent's mode, while an explicit mode such as 2 is kept.
  EXPECT_EQ(child.mode, 4);

  TDrawTransform own(TVec2(), 1, 1, 0);
  own.mode = 2;
  own.CombineWithParent(parent);
  EXPECT_EQ(own.mode, 2);
}
