// Meshes in read-back pixels: a 3D effect's material colour on meshes read
// from P3D messages, and meshes larger than the renderer's batch buffer.
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "core/model3d/TMesh.h"
#include "core/model3d/TModel.h"
#include "core/render/TEffect.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/schema/effect.pb.h"
#include "core/schema/model.pb.h"

namespace VK50 {
namespace {

class MeshDrawingTest : public testing::RenderTest {
 protected:
  void SetUp() override { Start(); }

  // Draws in clip space (Begin3d's identity matrices).
  d3d9test::Pixels Draw(const std::function<void()>& draw) {
    return DrawFrame([&] {
      ASSERT_TRUE(mRenderer->Begin3d());
      draw();
      mRenderer->End3d();
    });
  }
};

// Lit meshes of a P3D model with a colour-only material draw in that colour;
// a texture set on one of them shows as before, and a mesh of coloured
// vertices under the same material keeps its own colours.
TEST_F(MeshDrawingTest, AMaterialColoursLitMeshesAndLeavesTexturesAndVertexColours) {
  auto square = [](const std::string& name, float x0, float x1) {
    return model_test::LitMesh(name, {{x0, -0.2f, 0.5f}, {x1, -0.2f, 0.5f}, {x1, 0.2f, 0.5f}, {x0, 0.2f, 0.5f}},
                               {0, 1, 2, 0, 2, 3});
  };
  // The registry holds meshes weakly: the file's reader would keep them.
  const std::shared_ptr<TMeshImpl> meshes[] = {
      TMeshImpl::CreateFromProto("models/paint", square("plain", -0.8f, -0.4f)),
      TMeshImpl::CreateFromProto("models/paint", square("textured", -0.2f, 0.2f)),
      TMeshImpl::CreateFromProto("models/paint",
                                 model_test::ColouredQuad("coloured", 0.4f, -0.2f, 0.8f, 0.2f, 0xff0000ffu))};
  for (const auto& mesh : meshes) ASSERT_TRUE(mesh);
  VkProtoBuf::Model message = model_test::Model("paint", {"plain", "textured", "coloured"});
  std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
  effect->SetCullMode(1);
  effect->SetDepthTest(false);
  effect->GetMaterial().diffuse = TColor(1, 0, 1, 1);
  for (int i = 0; i < 3; ++i) effect->Serialize(message.mutable_mesh_data(i)->mutable_effect());
  std::shared_ptr<TModelInstance> instance = CreateModelInstance(TSkinnedModel::CreateFromProto("models/paint", message));
  ASSERT_EQ(instance->GetMeshData().GetCount(), 3u);

  std::shared_ptr<TSurfaceTexture> green = TSurfaceTexture::CreateEmpty(1, 1, true, 0, false);
  const std::uint32_t texel = 0xff00ff00u;
  ASSERT_TRUE(green->GetData()->CopyRect(0, 0, 1, 1, &texel));
  auto* texturedEffect = dynamic_cast<T3dEffect*>(instance->FindMeshData("textured")->effect.get());
  ASSERT_TRUE(texturedEffect);
  texturedEffect->SetTexture(green);
  // The squares' texture coordinates are all 0: a texel corner, where
  // linear filtering would mix in the surface's padding.
  texturedEffect->SetFilter(0);

  // Exact: flat colours well inside the squares.
  const d3d9test::Pixels pixels = Draw([&] { instance->Draw(); });
  EXPECT_EQ(pixels.At(154, 384), 0xffff00ffu);
  EXPECT_EQ(pixels.At(512, 384), 0xff00ff00u);
  EXPECT_EQ(pixels.At(870, 384), 0xff0000ffu);
  EXPECT_EQ(pixels.At(4, 4), 0xff000000u);
}

// A grid of 100 x 50 separate quads: 20,000 vertices, more than the batch
// buffer holds in either layout (14,336 lit, 19,114 coloured), drawn whole.
TEST_F(MeshDrawingTest, AMeshOfTwentyThousandVerticesDrawsWhole) {
  constexpr int kColumns = 100, kRows = 50;
  // Shared edges use the very same coordinates, so the quads tile exactly.
  auto x = [](int i) { return -0.5f + static_cast<float>(i) / kColumns; };
  auto y = [](int j) { return -0.5f + static_cast<float>(j) / kRows; };
  std::vector<TVertex3d> lit;
  std::vector<TVertex2d> coloured;
  std::vector<std::uint16_t> indices;
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kColumns; ++i) {
      const auto first = static_cast<std::uint16_t>(lit.size());
      for (const auto& [cx, cy] : {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
        lit.push_back({x(cx), y(cy), 0.5f, 0, 0, -1, 0, 0});
        coloured.push_back({x(cx), y(cy), 0.5f, 0xff00ffffu, 0, 0});
      }
      for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(first + k));
    }
  ASSERT_EQ(lit.size(), 20000u);
  struct Case {
    const char* name;
    std::shared_ptr<TMesh> mesh;
    std::uint32_t expected;
  } cases[] = {
      {"lit", std::make_shared<TMeshImpl>("lit", 4, lit, indices), 0xffff7f00u},
      {"coloured", std::make_shared<TMeshImpl>("coloured", 4, coloured, indices), 0xff00ffffu},
  };
  std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
  effect->SetCullMode(1);
  effect->SetDepthTest(false);
  effect->GetMaterial().diffuse = TColor(1, 0.5f, 0, 1);  // 0.5 truncates to 0x7f
  for (const Case& c : cases) {
    const d3d9test::Pixels pixels = Draw([&] {
      mRenderer->SetEffect(effect);
      c.mesh->Draw();
    });
    // The grid covers pixels 256..767 x 192..575; exact, flat colour.
    int wrong = 0;
    for (int py = 192; py < 576; ++py)
      for (int px = 256; px < 768; ++px) wrong += pixels.At(px, py) != c.expected;
    EXPECT_EQ(wrong, 0) << c.name;
    EXPECT_EQ(pixels.At(255, 384), 0xff000000u) << c.name;
    EXPECT_EQ(pixels.At(768, 575), 0xff000000u) << c.name;
  }
}

}  // namespace
}  // namespace VK50
