// The demo's cube as its 3D scene shows it (perspective, turned towards the
// viewer), with a texture of four coloured quarters on every face: each face
// that turns towards the viewer shows its own quarters where they project,
// so no face behind it is drawn over it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Scene3DFixture.h"
#include "game/scene3d/generator/DemoScene3D.h"

using VK50::TMat4;
using VK50::TVec3;
using VK50::TVec4;

namespace {

class CubeFacesTest : public Scene3DTest {};

struct TScreenPoint {
  double x, y;
};

TScreenPoint OnScreen(const TMat4& m, const TVec3& p) {
  const TVec4 clip = m.Transform(TVec4(p.x, p.y, p.z, 1));
  return {(clip.x / clip.w + 1) * 512, (1 - clip.y / clip.w) * 384};
}

TEST_F(CubeFacesTest, TheFacesTurnedToTheViewerShowTheirOwnQuarters) {
  constexpr int kSize = demo_scene3d::kCubeTextureSize;
  std::vector<std::uint32_t> quarters(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      quarters[y * kSize + x] = demo_scene3d::kCubeQuarters[(y < kSize / 2 ? 0 : 2) + (x < kSize / 2 ? 0 : 1)];
  mFolder.Write("assets/models/cube.png", EncodeBgraPng(quarters, kSize, kSize));
  // The demo's own description of its cube.
  auto* cube = TGameItem3D::Cast(MakeDialog(
      "GameItem3D { name = 'cube', x = 0, y = 0, w = 1024, h = 768, model = 'models/cube.p3d<cube>',"
      " projection = { nearPlane = 1, farPlane = 20 }, perspective = true,"
      " camera = { pos = { z = -6 }, at = {}, up = { y = 1 } }, modelPos = { x = -2.5 },"
      " rotation = { { y = 1, angle = 25 }, { x = 1, angle = -20 } } }",
      "cube"));
  ASSERT_NE(cube, nullptr);
  const d3d9test::Pixels pixels = DrawFrame([&] { cube->Draw(); });
  const TMat4 m =
      TMat4::Multiply(TMat4::Multiply(cube->GetWorldTransform(), cube->GetViewMatrix()), cube->GetProjectionMatrix());

  // Each face: its normal and the directions its texture's u and v run in.
  struct TFace {
    const char* name;
    TVec3 normal, u, v;
  };
  const TFace faces[] = {
      {"-z", {0, 0, -1}, {1, 0, 0}, {0, -1, 0}}, {"+z", {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
      {"-x", {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {"+x", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {"+y", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {"-y", {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  int shown = 0;
  for (const TFace& face : faces) {
    auto at = [&](float s, float t) { return OnScreen(m, face.normal + face.u * (2 * s - 1) + face.v * (2 * t - 1)); };
    // Turned to the viewer: its corners run clockwise on the screen.
    const TScreenPoint a = at(0, 0), b = at(1, 0), c = at(1, 1);
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) <= 0) continue;
    ++shown;
    for (int q = 0; q < 4; ++q) {
      const TScreenPoint p = at(q % 2 == 0 ? 0.25f : 0.75f, q < 2 ? 0.25f : 0.75f);
      EXPECT_EQ(pixels.At(static_cast<int>(p.x), static_cast<int>(p.y)), demo_scene3d::kCubeQuarters[q])
          << "face " << face.name << ", quarter " << q << " at " << p.x << "," << p.y;
    }
  }
  EXPECT_EQ(shown, 3);
}

}  // namespace
