/*
 * Exercises TSurfaceTexture on the test render device that RenderTest brings up, checking results
 * through return values, traced device calls and back-buffer pixels. The first tests cover quad
 * geometry from draw flags, creation and the address key, locking against the renderer lock, and
 * when Draw and DrawWithParams emit or restore anything. The last two tests draw long runs of
 * quads twice in one frame each, once with DrawWithParams and once through DrawQuadTheGeneralWay.
 * The frames must match byte for byte, so the direct batching can be changed safely. RunQuad and
 * TexturedSquare give both passes identical inputs, so any difference comes from the draw path
 * alone.
 */
#include "core/render/TSurfaceTexture.h"

#include <vector>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TTextureData.h"

namespace VK50::testing {
namespace {

class SurfaceTextureTest : public RenderTest {
 protected:
  // Every test here relies on Start having run, since they create textures and use mRenderer
  // straight away.
  void SetUp() override { Start(); }
};

TEST_F(SurfaceTextureTest, BuildQuadCases) {
  // A 40x20 texture, so a centred quad spans half of each side: x from -20 to 20 and y from -10 to
  // 10.
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(40, 20, true, 0, false);
  struct Case {
    const char* what;
    std::uint32_t flags;
    TRect source;
    float anchorX, anchorY;
    // Expected corners as four x,y pairs, in the order BuildQuad writes them.
    float corners[8];
    float uv[4];
  };
  // Traced: the turned 30x10 source becomes a 10x30 quad, so x spans -5..5 and y -15..15, and its
  // uv reach 30/40 = 0.75 and 10/20 = 0.5. With kUseAnchor at anchor (0,0) the quad covers y 0..20
  // and mirrors to x -40..0. kMirrorInPlace keeps it over 0..40.
  const Case cases[] = {
      {"centred whole texture", 0, TRect(), 0, 0, {-20, -10, 20, -10, 20, 10, -20, 10}, {0, 0, 1, 1}},
      {"source turned", TTexture::kUseSource | TTexture::kSourceRotated, TRect(0, 0, 30, 10), 0, 0,
       {5, -15, 5, 15, -5, 15, -5, -15}, {0, 0, 0.75f, 0.5f}},
      {"mirrored about the centre", TTexture::kMirrorX, TRect(), 0, 0, {20, -10, -20, -10, -20, 10, 20, 10},
       {0, 0, 1, 1}},
      {"mirrored about the anchor", TTexture::kMirrorX | TTexture::kUseAnchor, TRect(), 0, 0,
       {0, 0, -40, 0, -40, 20, 0, 20}, {0, 0, 1, 1}},
      {"mirrored in place", TTexture::kMirrorX | TTexture::kUseAnchor | TTexture::kMirrorInPlace, TRect(), 0, 0,
       {40, 0, 0, 0, 0, 20, 40, 20}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDrawParams params;
    params.flags = c.flags;
    params.source = c.source;
    params.anchorX = c.anchorX;
    params.anchorY = c.anchorY;
    float corners[8], uv[4];
    t->BuildQuad(params, corners, uv);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(corners[i], c.corners[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(uv[i], c.uv[i]) << i;
  }
  // A class-wide switch: with it on, kMirrorX with kUseAnchor mirrors in place without
  // kMirrorInPlace, so corner 0 is 40 rather than 0. It is switched back off after the check so
  // later tests see the default.
  TTexture::SetFlipInPlace(true);
  TDrawParams params;
  params.flags = TTexture::kMirrorX | TTexture::kUseAnchor;
  float corners[8];
  // The uv output may be null when only the corners are wanted.
  t->BuildQuad(params, corners, nullptr);
  EXPECT_FLOAT_EQ(corners[0], 40);
  TTexture::SetFlipInPlace(false);
}

TEST_F(SurfaceTextureTest, EmptyTexturesAndTheirAddressKey) {
  TString key;
  {
    // A fourth argument of 1 gives a render target, as the IsRenderTarget check confirms.
    std::shared_ptr<TTexture> t = TTexture::CreateTexture(8, 4, true, 1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(t->IsRenderTarget());
    EXPECT_TRUE(t->HasAlpha());
    EXPECT_STREQ(t->GetTypeName(), "TSurfaceTexture");
    EXPECT_TRUE(t->IsA(TAsset::TypeIdentity()));
    // The key is the texture's address in hex followed by ":tex:r", and it resolves back to the
    // same texture while the texture lives.
    key = TSurfaceTexture::FromTexture(t)->MakeAddressKey();
    EXPECT_NE(key.Find(":tex:r"), -1);
    EXPECT_EQ(TTexture::FindTexture(key), t);
    EXPECT_EQ(key, TString::Printf("%llx:tex:r",
                                   static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(t.get()))));
  }
  // Once the last shared_ptr is dropped at the end of the block, the key resolves neither as a
  // texture nor in the asset registry.
  EXPECT_FALSE(TTexture::FindTexture(key));
  EXPECT_FALSE(mAssets->FindAsset(key));
  // Unregistered, and a failed device texture gives nothing.
  d3d9test::FailNextCalls(d3d9test::FailingCall::CreateTexture, 1);
  // CreateEmpty returns null when the single device CreateTexture call fails.
  EXPECT_FALSE(TSurfaceTexture::CreateEmpty(8, 8, false, 0, false));
}

TEST_F(SurfaceTextureTest, LockHoldsTheRendererLockUntilUnlock) {
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  // Locking takes the renderer lock and holds it until Unlock, so the lock count is 1 in between.
  ASSERT_TRUE(t->Lock(pixels, pitch, 2));
  EXPECT_TRUE(t->IsLocked());
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 1);
  EXPECT_GE(pitch, 4);
  t->Unlock();
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
  // A texture destroyed while locked lets the lock go.
  ASSERT_TRUE(t->Lock(pixels, pitch, 1));
  // Destroying the texture while it is locked must release the renderer lock, or the count would
  // stay at 1.
  t.reset();
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
}

TEST_F(SurfaceTextureTest, SlowTexturesNeverDraw) {
  std::shared_ptr<TSurfaceTexture> slow = TSurfaceTexture::CreateEmpty(4, 4, true, 3, false);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  Trace(true);
  // A fourth CreateEmpty argument of 3 makes the texture slow. Even after Flush the trace must
  // hold no DrawPrimitiveUP.
  slow->Draw(10, 10, 1, 1, 0, 0);
  mRenderer->Flush();
  EXPECT_TRUE(Only(TakeTrace(), "DrawPrimitiveUP").empty());
  mRenderer->End2d();
  mRenderer->EndDraw();
  // Outside Begin2d nothing draws either.
  std::shared_ptr<TSurfaceTexture> plain = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  // No trace is checked here; Draw only has to return quietly outside a 2D pass.
  plain->Draw(10, 10, 1, 1, 0, 0);
}

TEST_F(SurfaceTextureTest, DrawWithParamsBlendModeIsRestored) {
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  TDrawParams params;
  params.blendMode = 2;
  // A blend mode given in the params applies to this draw only. Afterwards the default effect is
  // back at mode 0 with alpha test still on.
  t->DrawWithParams(params);
  EXPECT_EQ(mRenderer->GetDefaultEffect()->GetBlendMode(), 0);
  EXPECT_TRUE(mRenderer->GetDefaultEffect()->GetAlphaTest());
  mRenderer->End2d();
  mRenderer->EndDraw();
}

TEST_F(SurfaceTextureTest, DrawScalesAndTurnsAboutItsPosition) {
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(4, 2, true, 0, false);
  const std::uint32_t red[8] = {0xffff0000u, 0xffff0000u, 0xffff0000u, 0xffff0000u,
                                0xffff0000u, 0xffff0000u, 0xffff0000u, 0xffff0000u};
  // Every texel is opaque red, so any back-buffer pixel with a red component was covered by the
  // quad.
  ASSERT_TRUE(t->GetData()->CopyRect(0, 0, 4, 2, red));
  struct Case {
    float angle;
    TRect covered;  // the 8x4 quad, or 4x8 when turned
  };
  // Scale 2 turns the 4x2 texture into an 8x4 quad centred on (100,100), covering x 96..104 and y
  // 98..102. Turned by a quarter turn it covers x 98..102 and y 96..104. Either way it is 32
  // pixels.
  for (const Case& c : {Case{0, TRect(96, 98, 104, 102)}, Case{1.5707964f, TRect(98, 96, 102, 104)}}) {
    SCOPED_TRACE(c.angle);
    // The device must be usable before each frame, because the pixels are read straight back from
    // it.
    ASSERT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
    ASSERT_TRUE(mRenderer->BeginDraw());
    ASSERT_TRUE(mRenderer->Begin2d());
    t->Draw(100, 100, 1, 2.0f, c.angle, 0);
    mRenderer->End2d();
    // Flush sends the batched quad to the device before the back buffer is read.
    mRenderer->Flush();
    const d3d9test::Pixels frame = BackBuffer();
    mRenderer->EndDraw();
    int count = 0;
    for (int y = 90; y < 110; ++y)
      for (int x = 90; x < 110; ++x)
        if ((frame.At(x, y) & 0xff0000u) != 0) {
          ++count;
          EXPECT_TRUE(c.covered.Contains(x, y)) << x << "," << y;
        }
    // Exactly 32 covered pixels, all inside the expected rectangle, checks both size and
    // placement.
    EXPECT_EQ(count, 32);
  }
}

// The quad DrawWithParams draws, drawn the general way: four vertices through
// DrawVertices with the default effect, appended to one batch.
void DrawQuadTheGeneralWay(TRenderer* renderer, const std::shared_ptr<TSurfaceTexture>& texture,
                           const TDrawParams& params) {
  float corners[8], uv[4];
  texture->BuildQuad(params, corners, uv);
  TVertex2d quad[4];
  TRenderer::BuildPlainQuadVertices(quad, corners, params.color, uv, params.alpha);
  // The texture is set on the default effect for every quad, so the renderer sees each texture
  // change itself.
  renderer->GetDefaultEffect()->SetTexture(texture);
  renderer->DrawVertices(6, TVertexList(2, quad, 4));
}

// The i-th quad of a long run: placed, scaled and coloured apart; every
// eighth run of eight of equal colour, where a draw may not be cut.
TDrawParams RunQuad(int i) {
  TDrawParams params;
  // Scale cycles 1, 2, 3. For i = 30 the scale is 1 and the position is (1110 % 1000 + 10, 1590 %
  // 740 + 10) = (120, 120).
  params.transform.Scale(1.0f + static_cast<float>(i % 3));
  params.transform[6] = static_cast<float>((i * 37) % 1000 + 10);
  params.transform[7] = static_cast<float>((i * 53) % 740 + 10);
  // Odd groups of eight (i / 8 odd) get shade 1. Other quads get (i % 7) / 7; for example i = 3
  // gives 3/7.
  const float shade = (i / 8) % 2 ? 1.0f : static_cast<float>(i % 7) / 7.0f;
  params.color = TColor(shade, 1.0f - shade, 0.5f, 1);
  params.alpha = 0.75f;
  return params;
}

// A square of distinct texels; `mapped`: its image fills only part of the
// surface, so its texture coordinates are mapped onto that part.
std::shared_ptr<TSurfaceTexture> TexturedSquare(int size, std::uint32_t seed, bool mapped) {
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(size, size, true, 0, false);
  std::vector<std::uint32_t> texels(static_cast<size_t>(size) * size);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0x80000000u | static_cast<std::uint32_t>(i * seed);
  t->GetData()->CopyRect(0, 0, size, size, texels.data());
  if (mapped) {
    // Marking the data a sub-surface with the coordinate transform below makes draws sample only
    // that part of the surface. This exercises the mapped path in both the direct and general
    // draws.
    t->GetData()->SetFlag(TTextureData::kSubSurface, true);
    t->GetData()->SetTexCoordTransform(0.125f, 0, 0.75f, 0.5f);
  }
  return t;
}

// A long run of quads of one texture goes into the batch directly and to the
// device in several draws; the pixels are those of the quads drawn the
// general way, as one batch.
TEST_F(SurfaceTextureTest, LongQuadRunsDrawTheSamePixelsInSeveralDraws) {
  std::shared_ptr<TSurfaceTexture> t = TexturedSquare(6, 0x070503, true);
  constexpr int kQuads = 3000;
  Trace(true);
  const d3d9test::Pixels direct = DrawFrame([&] {
    ASSERT_TRUE(mRenderer->Begin2d());
    // The same texture for all 3000 quads, so the direct path keeps one run going and can only
    // split it by batch size.
    for (int i = 0; i < kQuads; ++i) t->DrawWithParams(RunQuad(i));
    mRenderer->End2d();
  });
  const size_t directDraws = Only(TakeTrace(), "DrawPrimitiveUP").size();
  const d3d9test::Pixels general = DrawFrame([&] {
    ASSERT_TRUE(mRenderer->Begin2d());
    for (int i = 0; i < kQuads; ++i) DrawQuadTheGeneralWay(mRenderer, t, RunQuad(i));
    mRenderer->End2d();
  });
  const size_t generalDraws = Only(TakeTrace(), "DrawPrimitiveUP").size();
  Trace(false);
  ASSERT_EQ(direct.data.size(), general.data.size());
  EXPECT_TRUE(direct.data == general.data);
  // The direct path must split the run into more device draws than the general path, at least
  // three more but fewer than forty more.
  EXPECT_GT(directDraws, generalDraws + 2);
  EXPECT_LT(directDraws, generalDraws + 40);
}

// Quads that change texture every few start a new run at each change; the
// pixels are those of the general way, with textures whose coordinates are
// mapped and not, and a blend mode given with some quads.
TEST_F(SurfaceTextureTest, RunsStartedAtEveryTextureChangeDrawTheSamePixels) {
  const std::shared_ptr<TSurfaceTexture> textures[] = {
      TexturedSquare(6, 0x070503, true), TexturedSquare(8, 0x030907, false), TexturedSquare(5, 0x0b0205, true)};
  constexpr int kQuads = 600;
  // The texture index is (i/3 + i/7) % 3. Quads 0..2 use 0, quad 3 uses 1, quad 6 uses 2 and quad
  // 7 uses 0, so runs break every few quads.
  auto texture = [&](int i) { return textures[static_cast<size_t>((i / 3 + i / 7) % 3)]; };
  // The first five quads of every fifty carry blend mode 2; -1 means none is given.
  auto blendMode = [](int i) { return i % 50 < 5 ? 2 : -1; };
  const d3d9test::Pixels direct = DrawFrame([&] {
    ASSERT_TRUE(mRenderer->Begin2d());
    for (int i = 0; i < kQuads; ++i) {
      TDrawParams params = RunQuad(i);
      params.blendMode = blendMode(i);
      texture(i)->DrawWithParams(params);
    }
    mRenderer->End2d();
  });
  const d3d9test::Pixels general = DrawFrame([&] {
    ASSERT_TRUE(mRenderer->Begin2d());
    const std::shared_ptr<T2dEffect> effect = mRenderer->GetDefaultEffect();
    for (int i = 0; i < kQuads; ++i) {
      // The general pass sets the mode only around its own quad and then returns it to 0. This
      // matches the restore that DrawWithParams is expected to do.
      if (blendMode(i) != -1) effect->SetBlendMode(blendMode(i));
      DrawQuadTheGeneralWay(mRenderer, texture(i), RunQuad(i));
      if (blendMode(i) != -1) effect->SetBlendMode(0);
    }
    mRenderer->End2d();
  });
  ASSERT_EQ(direct.data.size(), general.data.size());
  EXPECT_TRUE(direct.data == general.data);
}

TEST_F(SurfaceTextureTest, SaveNeedsJpgOrPng) {
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  // A .bmp name is refused.
  EXPECT_FALSE(t->Save("shot.bmp", 90));
}

}  // namespace
}  // namespace VK50::testing
