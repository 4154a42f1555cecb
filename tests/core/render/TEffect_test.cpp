/*
 * Checks TEffect and its 2d and 3d kinds: how the blend mode drives the alpha test, how the
 * changed flag is reported and cleared along a chain of nested effects, cloning and the defaults
 * of each kind. The EffectApplyTest and MaterialColourTest fixtures then draw through the renderer
 * with tracing on. They check which sampler, render and texture stage states an effect sends, in
 * what order, and the pixel colours that result.
 */
#include "core/render/TEffect.h"

#include <gtest/gtest.h>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"

namespace VK50 {
namespace {

TEST(Effect, OpaqueBlendTurnsTheAlphaTestOff) {
  std::shared_ptr<T2dEffect> e = T2dEffect::Create();
  EXPECT_FALSE(e->IsChanged());
  // Modes 5 and 1 turn the alpha test off and mode 0 turns it back on; CheckChanged reports the
  // change once and then reads false.
  e->SetBlendMode(5);
  EXPECT_FALSE(e->GetAlphaTest());
  EXPECT_TRUE(e->CheckChanged());
  EXPECT_FALSE(e->CheckChanged());
  e->SetBlendMode(0);
  EXPECT_TRUE(e->GetAlphaTest());
  e->SetBlendMode(1);
  EXPECT_FALSE(e->GetAlphaTest());
}

TEST(Effect, CheckChangedClearsTheFirstFlagAlongTheChain) {
  std::shared_ptr<TEffect> first = TEffect::Create(), second = TEffect::Create();
  // Nesting sets the first effect's flag; a change to the second also shows through the first, and
  // one CheckChanged call clears it.
  first->SetNestedEffect(second);
  EXPECT_TRUE(first->CheckChanged());  // SetNestedEffect flagged the first
  second->SetDepthTest(true);
  EXPECT_TRUE(first->CheckChanged());
  EXPECT_FALSE(first->CheckChanged());
}

TEST(Effect, CloneSharesTheNextEffect) {
  std::shared_ptr<T2dEffect> source = T2dEffect::Create();
  std::shared_ptr<TEffect> next = TEffect::Create();
  source->SetNestedEffect(next);
  // The clone is a T2dEffect pointing at the same next effect, so changes to that effect show
  // through both, while replacing the clone's nested effect leaves the source's in place.
  std::shared_ptr<TEffect> clone = source->Clone();
  EXPECT_STREQ(clone->GetTypeName(), "T2dEffect");
  EXPECT_TRUE(clone->IsA(TBasicEffect::TypeIdentity()));
  EXPECT_EQ(clone->GetNextEffect(), next);
  next->SetCullMode(2);
  EXPECT_EQ(clone->GetNextEffect()->GetCullMode(), 2);
  clone->SetNestedEffect(nullptr);
  EXPECT_EQ(source->GetNextEffect(), next);
}

TEST(Effect, DefaultsOfTheKinds) {
  // T3dEffect defaults: address U 1, cull 3, depth test and write on, shading 2; T2dEffect starts
  // with filter 1, cull 1 and depth test off.
  std::shared_ptr<T3dEffect> e3 = T3dEffect::Create();
  EXPECT_EQ(e3->GetAddressU(), 1);
  EXPECT_EQ(e3->GetCullMode(), 3);
  EXPECT_TRUE(e3->GetDepthTest());
  EXPECT_TRUE(e3->GetDepthWrite());
  EXPECT_EQ(e3->GetShading(), 2);
  EXPECT_FALSE(e3->IsA(T2dEffect::TypeIdentity()));
  std::shared_ptr<T2dEffect> e2 = T2dEffect::Create();
  EXPECT_EQ(e2->GetFilter(), 1);
  EXPECT_EQ(e2->GetCullMode(), 1);
  EXPECT_FALSE(e2->GetDepthTest());
  // SetDefaults moves the 2d effect's cull to 3 and address V to 1 without marking it changed.
  e2->SetDefaults();
  EXPECT_EQ(e2->GetAddressV(), 1);
  EXPECT_EQ(e2->GetCullMode(), 3);
  EXPECT_FALSE(e2->IsChanged());
}


// The sampler and render states a trace sets, by name, in order.
std::vector<std::string> StateNames(const std::vector<std::string>& trace) {
  // Keeps only SetRenderState and SetSamplerState lines; for "SetSamplerState(0,
  // D3DSAMP_MINFILTER, v)" the name starts after the parenthesis plus the skipped "0, " and ends
  // at the last comma, so a sampler index other than 0 would stay in the name.
  std::vector<std::string> names;
  for (const std::string& line : trace) {
    if (line.rfind("SetRenderState(", 0) != 0 && line.rfind("SetSamplerState(", 0) != 0) continue;
    // "SetRenderState(NAME, value)" or "SetSamplerState(0, NAME, value)".
    const std::size_t end = line.rfind(',');
    std::size_t start = line.find('(') + 1;
    if (line.compare(start, 3, "0, ") == 0) start += 3;
    names.push_back(line.substr(start, end - start));
  }
  return names;
}

class EffectApplyTest : public testing::RenderTest {
 protected:
  void DrawTriangle() {
    // Three identical vertices make a degenerate triangle; these tests look only at the states the
    // draw sends.
    std::vector<TVertex2d> tri(3, TVertex2d{0, 0, 0.5f, 0xffffffffu, 0, 0});
    mRenderer->DrawVertices(4, TVertexList(2, tri.data(), 3));
    mRenderer->Flush();
  }
};

TEST_F(EffectApplyTest, StatesReachTheDeviceInTheirOrder) {
  Start();
  // Every state differs from the device's, so each one is sent.
  std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
  effect->SetBlendModeValue(2);
  effect->SetColorWrite(false);
  mRenderer->SetEffect(effect);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin3d());
  Trace(true);
  DrawTriangle();
  // Sampler states come first, then the blend, colour write, alpha test, cull, depth and texture
  // factor states, in this order.
  EXPECT_EQ(StateNames(TakeTrace()),
            (std::vector<std::string>{"D3DSAMP_MINFILTER", "D3DSAMP_MAGFILTER", "D3DSAMP_ADDRESSU", "D3DSAMP_ADDRESSV",
                                      "D3DRS_SEPARATEALPHABLENDENABLE", "D3DRS_SRCBLEND", "D3DRS_DESTBLEND",
                                      "D3DRS_COLORWRITEENABLE", "D3DRS_ALPHATESTENABLE", "D3DRS_CULLMODE",
                                      "D3DRS_ZENABLE", "D3DRS_ZWRITEENABLE", "D3DRS_TEXTUREFACTOR"}));
  mRenderer->End3d();
  mRenderer->EndDraw();
}

TEST_F(EffectApplyTest, OpaqueBlendModeTurnsTheDeviceAlphaTestOff) {
  Start();
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  DrawTriangle();
  Trace(true);
  // The untraced first draw already put the other states on the device; now mode 5 sends the alpha
  // test off once, and mode 0 turns it on again.
  mRenderer->GetDefaultEffect()->SetBlendMode(5);
  DrawTriangle();
  EXPECT_EQ(Only(TakeTrace(), "SetRenderState(D3DRS_ALPHATESTENABLE"),
            std::vector<std::string>{"SetRenderState(D3DRS_ALPHATESTENABLE, 0)"});
  mRenderer->GetDefaultEffect()->SetBlendMode(0);
  DrawTriangle();
  EXPECT_EQ(Only(TakeTrace(), "SetRenderState(D3DRS_ALPHATESTENABLE"),
            std::vector<std::string>{"SetRenderState(D3DRS_ALPHATESTENABLE, 1)"});
  mRenderer->End2d();
  mRenderer->EndDraw();
}

// A 3D effect drawing quads in clip space (Begin3d's identity matrices),
// each spanning x0..x1 over the middle rows, in the vertex formats that carry
// no colour (0) and a colour (1).
class MaterialColourTest : public testing::RenderTest {
 protected:
  // Cull 1 and no depth test let quads draw whatever their winding and depth; the diffuse
  // (1,0.5,0,1) gives 0xffff7f00.
  static std::shared_ptr<T3dEffect> Effect(const std::shared_ptr<TTexture>& texture) {
    std::shared_ptr<T3dEffect> effect = T3dEffect::Create();
    effect->SetCullMode(1);
    effect->SetDepthTest(false);
    effect->GetMaterial().diffuse = TColor(1, 0.5f, 0, 1);  // 0.5 truncates to 0x7f
    effect->SetTexture(texture);
    return effect;
  }
  void LitQuad(float x0, float x1) {
    TVertex3d v[4] = {{x0, -0.5f, 0.5f, 0, 0, -1, 0, 0},
                      {x1, -0.5f, 0.5f, 0, 0, -1, 1, 0},
                      {x1, 0.5f, 0.5f, 0, 0, -1, 1, 1},
                      {x0, 0.5f, 0.5f, 0, 0, -1, 0, 1}};
    // Lit vertices in format 0 with normal 0,0,-1; indices 0,1,2 and 0,2,3 make two triangles.
    mRenderer->DrawIndexedVertices(4, TVertexList(0, v, 4), kIndices, 6);
  }
  void ColouredQuad(float x0, float x1, std::uint32_t argb) {
    TVertex2d v[4] = {{x0, -0.5f, 0.5f, argb, 0, 0},
                      {x1, -0.5f, 0.5f, argb, 1, 0},
                      {x1, 0.5f, 0.5f, argb, 1, 1},
                      {x0, 0.5f, 0.5f, argb, 0, 1}};
    mRenderer->DrawIndexedVertices(4, TVertexList(1, v, 4), kIndices, 6);
  }
  static constexpr std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
};

// An untextured lit mesh draws in its material's colour; a textured one
// shows its texture as before; vertex colours stay the vertices' own. The
// stage goes back to the diffuse colour for every other draw, the frame's
// background fill among them.
TEST_F(MaterialColourTest, UntexturedLitVerticesTakeTheMaterialColour) {
  Start();
  std::shared_ptr<TSurfaceTexture> green = TSurfaceTexture::CreateEmpty(1, 1, true, 0, false);
  const std::uint32_t texel = 0xff00ff00u;
  ASSERT_TRUE(green->GetData()->CopyRect(0, 0, 1, 1, &texel));
  const std::shared_ptr<T3dEffect> plain = Effect(nullptr), textured = Effect(green);
  // One frame: the textured quad in the middle, then, with the plain effect, a blue coloured quad
  // on the right and an untextured lit quad on the left.
  const auto draw = [&] {
    ASSERT_TRUE(mRenderer->Begin3d());
    mRenderer->SetEffect(textured);
    LitQuad(-0.2f, 0.2f);
    mRenderer->SetEffect(plain);
    ColouredQuad(0.4f, 0.8f, 0xff0000ffu);
    LitQuad(-0.8f, -0.4f);
    mRenderer->End3d();
  };
  // Exact: flat colours well inside the quads.
  for (int frame = 0; frame < 2; ++frame) {
    const d3d9test::Pixels pixels = DrawFrame(draw);
    // With a 1024-pixel-wide frame, clip x -0.8..-0.4 covers about pixels 102..307, -0.2..0.2
    // covers 410..614 and 0.4..0.8 covers 717..922, and row 384 lies mid-height; (4,4) is outside
    // every quad and keeps the black background.
    EXPECT_EQ(pixels.At(154, 384), 0xffff7f00u) << frame;
    EXPECT_EQ(pixels.At(512, 384), 0xff00ff00u) << frame;
    EXPECT_EQ(pixels.At(870, 384), 0xff0000ffu) << frame;
    EXPECT_EQ(pixels.At(4, 4), 0xff000000u) << frame;
  }
}

// The factor is sent when the material colour changes, and the stage's
// first arguments switch only when the kind of draw does.
TEST_F(MaterialColourTest, FactorAndArgumentsAreSentOnlyOnChange) {
  Start();
  const std::shared_ptr<T3dEffect> plain = Effect(nullptr);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin3d());
  mRenderer->SetEffect(plain);
  // A first coloured draw with the plain effect puts its states, texture factor included, on the
  // device before tracing starts.
  ColouredQuad(0, 1, 0xffffffffu);
  mRenderer->Flush();
  Trace(true);
  LitQuad(0, 1);
  LitQuad(0, 1);
  mRenderer->Flush();
  ColouredQuad(0, 1, 0xffffffffu);
  mRenderer->Flush();
  const std::vector<std::string> trace = TakeTrace();
  // The two lit quads switch the first arguments to 3, D3DTA_TFACTOR, once, and the coloured quad
  // switches them back to 0, D3DTA_DIFFUSE; the factor itself is unchanged and is not sent.
  EXPECT_EQ(Only(trace, "SetRenderState(D3DRS_TEXTUREFACTOR"), std::vector<std::string>{});
  EXPECT_EQ(Only(trace, "SetTextureStageState"),
            (std::vector<std::string>{"SetTextureStageState(0, D3DTSS_COLORARG1, 3)",
                                      "SetTextureStageState(0, D3DTSS_ALPHAARG1, 3)",
                                      "SetTextureStageState(0, D3DTSS_COLORARG1, 0)",
                                      "SetTextureStageState(0, D3DTSS_ALPHAARG1, 0)"}));
  // The blue diffuse is sent as ARGB 0xff0000ff, which prints as 4278190335.
  plain->GetMaterial().diffuse = TColor(0, 0, 1, 1);
  LitQuad(0, 1);
  EXPECT_EQ(Only(TakeTrace(), "SetRenderState(D3DRS_TEXTUREFACTOR"),
            std::vector<std::string>{"SetRenderState(D3DRS_TEXTUREFACTOR, 4278190335)"});
  mRenderer->End3d();
  mRenderer->EndDraw();
}

}  // namespace
}  // namespace VK50
