#include "core/render/TSilhouette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace VK50 {
namespace {

// The camera sits at the origin (identity world and view) and the
// projection maps 0..100 onto a 100 x 100 viewport one to one, y down, so
// screen positions equal model positions.
TMat4 PixelProjection() {
  TMat4 m;
  m.SetOrtho(0, 100, 100, 0, 0, 1);
  return m;
}

// A vertex whose facing value is +1 (normal away from the camera at the
// origin) or -1.
TVertex3d Facing(float x, float y, float sign) {
  TVec3 n(x, y, 0.5f);
  n.Normalize();
  return TVertex3d{x, y, 0.5f, sign * n.x, sign * n.y, sign * n.z, 0, 0};
}

TSilhouette MakeSilhouette(float width = 3.0f) {
  return TSilhouette(TColor(1, 0, 0, 1), width, TMat4(), PixelProjection(), 100, 100);
}

TEST(Silhouette, ATriangleFacingOneWayAddsNothing) {
  for (float sign : {1.0f, -1.0f}) {
    const TVertex3d mesh[3] = {Facing(20, 40, sign), Facing(10, 60, sign), Facing(30, 60, sign)};
    EXPECT_EQ(MakeSilhouette().Build(mesh, nullptr, 3, 0), 0);
  }
  EXPECT_EQ(MakeSilhouette().Build(nullptr, nullptr, 0, 0), 0);
}

TEST(Silhouette, ASegmentJoinsTheMidpointsOfTheEdgesLeavingTheOddVertex) {
  const TVertex3d mesh[3] = {Facing(20, 40, 1), Facing(10, 60, -1), Facing(30, 60, -1)};
  ASSERT_EQ(MakeSilhouette().Build(mesh, nullptr, 3, 0), 6);
  const TVertex2d* v = TSilhouette::GetVertices();
  // p = (15, 50), q = (25, 50); the band reaches 1.5 either side.
  const float expected[6][2] = {{15, 48.5f}, {15, 51.5f}, {25, 51.5f}, {25, 51.5f}, {25, 48.5f}, {15, 48.5f}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(v[i].x, expected[i][0], 1e-4) << i;
    EXPECT_NEAR(v[i].y, expected[i][1], 1e-4) << i;
    EXPECT_NEAR(v[i].z, 0.5f, 1e-6) << i;
    EXPECT_EQ(v[i].color, 0xffff0000u) << i;
    EXPECT_EQ(v[i].u, 0.0f);
  }
}

TEST(Silhouette, TheBandIsTheOutlineWidthAcrossTheSegment) {
  struct Case {
    const char* what;
    TVertex3d mesh[3];
  };
  const Case cases[] = {
      {"horizontal", {Facing(20, 40, 1), Facing(10, 60, -1), Facing(30, 60, -1)}},
      {"diagonal", {Facing(10, 10, 1), Facing(50, 10, -1), Facing(10, 50, -1)}},
  };
  for (const Case& c : cases) {
    for (float width : {3.0f, 7.0f}) {
      ASSERT_EQ(MakeSilhouette(width).Build(c.mesh, nullptr, 3, 0), 6) << c.what;
      const TVertex2d* v = TSilhouette::GetVertices();
      const TVec2 across(v[1].x - v[0].x, v[1].y - v[0].y);
      const TVec2 along(v[2].x - v[1].x, v[2].y - v[1].y);
      EXPECT_NEAR(across.Length(), width, 1e-3) << c.what;
      EXPECT_NEAR(TVec2::Dot(across, along), 0.0f, 1e-3) << c.what;
    }
  }
}

TEST(Silhouette, IndexedMeshesSkipTrianglesPastTheVertices) {
  const TVertex3d mesh[3] = {Facing(20, 40, 1), Facing(10, 60, -1), Facing(30, 60, -1)};
  const std::uint16_t indices[] = {0, 1, 2, 0, 1, 3, 2, 1, 0, 0};
  // Triangles 0 1 2 and 2 1 0 count; 0 1 3 names a missing vertex; the
  // trailing single index is ignored.
  EXPECT_EQ(MakeSilhouette().Build(mesh, indices, 3, 10), 12);
}

TEST(Silhouette, GrowingTheScratchKeepsTheVerticesAlreadyBuilt) {
  TSilhouette::FreeScratch();
  std::vector<TVertex3d> mesh;
  for (int i = 0; i < 20; ++i) {
    const float dx = static_cast<float>(i);
    mesh.push_back(Facing(20 + dx, 40, 1));
    mesh.push_back(Facing(10 + dx, 60, -1));
    mesh.push_back(Facing(30 + dx, 60, -1));
  }
  ASSERT_EQ(MakeSilhouette().Build(mesh.data(), nullptr, 60, 0), 120);
  const TVertex2d* v = TSilhouette::GetVertices();
  for (int i = 0; i < 20; ++i) {
    EXPECT_NEAR(v[6 * i].x, 15.0f + static_cast<float>(i), 1e-3) << i;
    EXPECT_NEAR(v[6 * i + 2].x, 25.0f + static_cast<float>(i), 1e-3) << i;
  }
  TSilhouette::FreeScratch();
}

}  // namespace
}  // namespace VK50
