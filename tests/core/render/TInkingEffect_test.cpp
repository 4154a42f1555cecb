#include "core/render/TInkingEffect.h"

#include <cmath>
#include <vector>

#include "tests/common/RenderTestSupport.h"
#include "core/foundation/TScalar.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/render/TToonShadingEffect.h"

namespace VK50::testing {
namespace {

// A unit sphere at the origin as an indexed triangle list of format-0
// vertices (normals pointing out).
struct TSphere {
  std::vector<TVertex3d> vertices;
  std::vector<std::uint16_t> indices;

  TSphere(int rings, int segments) {
    for (int r = 0; r <= rings; ++r) {
      const float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
      for (int s = 0; s <= segments; ++s) {
        const float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        const float x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
        vertices.push_back(TVertex3d{x, y, z, x, y, z, 0, 0});
      }
    }
    for (int r = 0; r < rings; ++r) {
      for (int s = 0; s < segments; ++s) {
        const auto a = static_cast<std::uint16_t>(r * (segments + 1) + s);
        const auto b = static_cast<std::uint16_t>(a + segments + 1);
        for (std::uint16_t i : {a, b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1), b,
                                static_cast<std::uint16_t>(b + 1)})
          indices.push_back(i);
      }
    }
  }

  void Draw(TRenderer* renderer) {
    renderer->DrawIndexedVertices(4, TVertexList(0, vertices.data(), static_cast<int>(vertices.size())),
                                  indices.data(), static_cast<int>(indices.size()));
  }
};

class InkingTest : public RenderTest {
 protected:
  static TMat4 Translation(float x, float y, float z) {
    TMat4 m;
    m += TVec3(x, y, z);
    return m;
  }
};

TEST_F(InkingTest, ApplyDrawsInTheOutlineColourWithoutCulling) {
  Start();
  std::shared_ptr<TInkingEffect> ink = TInkingEffect::Create();
  EXPECT_EQ(ink->GetOutlineWidth(), 3.0f);
  EXPECT_EQ(ink->GetOutlineColor(), TColor(0, 0, 0, 1));
  ink->SetOutlineColor(TColor(1, 0, 0, 1));
  ASSERT_FALSE(ink->IsChanged());
  Trace(true);
  EXPECT_FALSE(ink->Apply(mRenderer->GetImpl(), mRenderer->GetState()));
  EXPECT_TRUE(ink->IsChanged());
  EXPECT_TRUE(ink->IsLightingOff());
  EXPECT_EQ(ink->GetColor(), TColor(1, 0, 0, 1));
  EXPECT_EQ(ink->GetMaterial().diffuse, TColor(1, 0, 0, 1));
  EXPECT_EQ(ink->GetMaterial().emissive, TColor(1, 0, 0, 1));
  EXPECT_EQ(ink->GetMaterial().power, 0.0f);
  // The effect's own cull mode 3 goes first, then culling off.
  EXPECT_EQ(Only(TakeTrace(), "SetRenderState(D3DRS_CULLMODE"),
            (std::vector<std::string>{"SetRenderState(D3DRS_CULLMODE, 3)", "SetRenderState(D3DRS_CULLMODE, 1)"}));
  EXPECT_EQ(ink->GetCullMode(), 3);
  EXPECT_TRUE(ink->CheckChanged());
  ink->Apply(mRenderer->GetImpl(), mRenderer->GetState());
  EXPECT_FALSE(ink->IsChanged());
}

TEST_F(InkingTest, APassLeavesWorldViewAndProjectionAsTheyWere) {
  Start(128, 128);
  TSphere sphere(8, 16);
  std::shared_ptr<TInkingEffect> ink = TInkingEffect::Create();
  mRenderer->SetEffect(ink);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin3d());
  const TMat4 world = Translation(0.25f, 0, 0);
  mRenderer->SetWorldMatrix(world);
  mRenderer->SetViewLookAt(TVec3(0, 0, -4), TVec3(0, 0, 0), TVec3(0, 1, 0));
  mRenderer->SetPerspective(0.1f, 100, kPi / 4, 1);
  const TMat4 view = mRenderer->GetViewMatrix();
  const TMat4 projection = mRenderer->GetProjectionMatrix();
  const TMat4 device = mRenderer->GetDisplayHandler()->GetProjectionMatrix();
  Trace(true);
  sphere.Draw(mRenderer);
  const std::vector<std::string> trace = TakeTrace();
  EXPECT_EQ(Only(trace, "DrawPrimitiveUP").size(), 1u);
  EXPECT_EQ(mRenderer->GetWorldMatrix(), world);
  EXPECT_EQ(mRenderer->GetViewMatrix(), view);
  EXPECT_EQ(mRenderer->GetProjectionMatrix(), projection);
  EXPECT_EQ(mRenderer->GetDisplayHandler()->GetProjectionMatrix(), device);
  mRenderer->End3d();
  mRenderer->EndDraw();
}

// Two toon-shaded spheres, each with an ink outline of its own colour, drawn
// into a render target: white discs ringed by their outline colours.
TEST_F(InkingTest, ToonShadedMeshesDrawWithTheirOutlinesIntoARenderTarget) {
  Start();
  constexpr int kSize = 128;
  std::shared_ptr<TTexture> target = TTexture::CreateTexture(kSize, kSize, true, 1);
  ASSERT_TRUE(target);
  TSphere sphere(16, 32);
  const TColor colors[2] = {TColor(1, 0, 0, 1), TColor(0, 0, 1, 1)};
  std::shared_ptr<TEffect> chains[2];
  for (int i = 0; i < 2; ++i) {
    std::shared_ptr<TToonShadingEffect> toon = TToonShadingEffect::Create();
    toon->SetCullMode(1);
    std::shared_ptr<TInkingEffect> ink = TInkingEffect::Create();
    ink->SetOutlineColor(colors[i]);
    toon->SetNestedEffect(ink);
    chains[i] = toon;
  }
  ASSERT_TRUE(mRenderer->BeginRenderTarget(target));
  ASSERT_TRUE(mRenderer->Begin3d());
  mRenderer->SetViewLookAt(TVec3(0, 0, -6), TVec3(0, 0, 0), TVec3(0, 1, 0));
  mRenderer->SetPerspective(0.1f, 100, kPi / 4, 1);
  for (int i = 0; i < 2; ++i) {
    mRenderer->SetEffect(chains[i]);
    mRenderer->SetWorldMatrix(Translation(i == 0 ? 1.2f : -1.2f, 0, 0));
    sphere.Draw(mRenderer);
  }
  mRenderer->End3d();
  mRenderer->EndRenderTarget();

  auto* data = static_cast<TDx9TextureData*>(TSurfaceTexture::FromTexture(target)->GetData());
  const d3d9test::Pixels pixels = d3d9test::ReadTexture(data->GetDeviceTexture());
  // Looking along +z, x runs to the right: sphere 0 (x = +1.2) is centred
  // about 31 pixels right of the middle, sphere 1 as far left. Walk rows
  // outwards from each sphere's centre: white, then the outline colour (the
  // half of the band outside the mesh), then nothing. The bands of two
  // segments leave a crack where they meet at an angle, as at the equator
  // row, so the rows are a few pixels off it.
  const int centres[2] = {kSize / 2 + 31, kSize / 2 - 31};
  const int steps[2] = {1, -1};
  for (int i = 0; i < 2; ++i) {
    const std::uint32_t ink = ColorToPacked(colors[i]);
    for (int y : {kSize / 2 - 8, kSize / 2 + 8}) {
      int x = centres[i];
      EXPECT_EQ(pixels.At(x, y), 0xffffffffu) << i;
      while (x >= 0 && x < kSize && pixels.At(x, y) == 0xffffffffu) x += steps[i];
      int band = 0;
      while (x >= 0 && x < kSize && pixels.At(x, y) == ink) {
        ++band;
        x += steps[i];
      }
      EXPECT_GE(band, 1) << i << " row " << y << " at " << x;
      EXPECT_LE(band, 3) << i << " row " << y;
      ASSERT_TRUE(x >= 0 && x < kSize) << i;
      EXPECT_EQ(pixels.At(x, y), 0u) << i << " row " << y << " at " << x;
    }
  }
}

}  // namespace
}  // namespace VK50::testing
