#include "core/render/TSurfaceTexture.h"

#include "tests/common/RenderTestSupport.h"
#include "core/render/TTextureData.h"

namespace VK50::testing {
namespace {

class SurfaceTextureTest : public RenderTest {
 protected:
  void SetUp() override { Start(); }
};

TEST_F(SurfaceTextureTest, BuildQuadCases) {
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(40, 20, true, 0, false);
  struct Case {
    const char* what;
    std::uint32_t flags;
    TRect source;
    float anchorX, anchorY;
    float corners[8];
    float uv[4];
  };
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
  TTexture::SetFlipInPlace(true);
  TDrawParams params;
  params.flags = TTexture::kMirrorX | TTexture::kUseAnchor;
  float corners[8];
  t->BuildQuad(params, corners, nullptr);
  EXPECT_FLOAT_EQ(corners[0], 40);
  TTexture::SetFlipInPlace(false);
}

TEST_F(SurfaceTextureTest, EmptyTexturesAndTheirAddressKey) {
  TString key;
  {
    std::shared_ptr<TTexture> t = TTexture::CreateTexture(8, 4, true, 1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(t->IsRenderTarget());
    EXPECT_TRUE(t->HasAlpha());
    EXPECT_STREQ(t->GetTypeName(), "TSurfaceTexture");
    EXPECT_TRUE(t->IsA(TAsset::TypeIdentity()));
    key = TSurfaceTexture::FromTexture(t)->MakeAddressKey();
    EXPECT_NE(key.Find(":tex:r"), -1);
    EXPECT_EQ(TTexture::FindTexture(key), t);
    EXPECT_EQ(key, TString::Printf("%llx:tex:r",
                                   static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(t.get()))));
  }
  EXPECT_FALSE(TTexture::FindTexture(key));
  EXPECT_FALSE(mAssets->FindAsset(key));
  // Unregistered, and a failed device texture gives nothing.
  d3d9test::FailNextCalls(d3d9test::FailingCall::CreateTexture, 1);
  EXPECT_FALSE(TSurfaceTexture::CreateEmpty(8, 8, false, 0, false));
}

TEST_F(SurfaceTextureTest, LockHoldsTheRendererLockUntilUnlock) {
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(t->Lock(pixels, pitch, 2));
  EXPECT_TRUE(t->IsLocked());
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 1);
  EXPECT_GE(pitch, 4);
  t->Unlock();
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
  // A texture destroyed while locked lets the lock go.
  ASSERT_TRUE(t->Lock(pixels, pitch, 1));
  t.reset();
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
}

TEST_F(SurfaceTextureTest, SlowTexturesNeverDraw) {
  std::shared_ptr<TSurfaceTexture> slow = TSurfaceTexture::CreateEmpty(4, 4, true, 3, false);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  Trace(true);
  slow->Draw(10, 10, 1, 1, 0, 0);
  mRenderer->Flush();
  EXPECT_TRUE(Only(TakeTrace(), "DrawPrimitiveUP").empty());
  mRenderer->End2d();
  mRenderer->EndDraw();
  // Outside Begin2d nothing draws either.
  std::shared_ptr<TSurfaceTexture> plain = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  plain->Draw(10, 10, 1, 1, 0, 0);
}

TEST_F(SurfaceTextureTest, DrawWithParamsBlendModeIsRestored) {
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  TDrawParams params;
  params.blendMode = 2;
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
  ASSERT_TRUE(t->GetData()->CopyRect(0, 0, 4, 2, red));
  struct Case {
    float angle;
    TRect covered;  // the 8x4 quad, or 4x8 when turned
  };
  for (const Case& c : {Case{0, TRect(96, 98, 104, 102)}, Case{1.5707964f, TRect(98, 96, 102, 104)}}) {
    SCOPED_TRACE(c.angle);
    ASSERT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
    ASSERT_TRUE(mRenderer->BeginDraw());
    ASSERT_TRUE(mRenderer->Begin2d());
    t->Draw(100, 100, 1, 2.0f, c.angle, 0);
    mRenderer->End2d();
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
    EXPECT_EQ(count, 32);
  }
}

// A long run of quads of one texture goes into the batch directly and to the
// device in several draws; the pixels are those of the quads drawn the way a
// blend mode given with each one draws them, as one batch.
TEST_F(SurfaceTextureTest, LongQuadRunsDrawTheSamePixelsInSeveralDraws) {
  // 6x6 inside a larger surface: the texture coordinates are mapped.
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(6, 6, true, 0, false);
  std::uint32_t texels[36];
  for (int i = 0; i < 36; ++i) texels[i] = 0x80000000u | static_cast<std::uint32_t>(i * 0x070503);
  ASSERT_TRUE(t->GetData()->CopyRect(0, 0, 6, 6, texels));
  // Enough quads for several chunks; every eighth a run of equal colour,
  // where a draw may not be cut.
  constexpr int kQuads = 3000;
  auto draw = [&](int blendMode) {
    ASSERT_TRUE(mRenderer->Begin2d());
    for (int i = 0; i < kQuads; ++i) {
      TDrawParams params;
      params.blendMode = blendMode;
      params.transform.Scale(1.0f + static_cast<float>(i % 3));
      params.transform[6] = static_cast<float>((i * 37) % 1000 + 10);
      params.transform[7] = static_cast<float>((i * 53) % 740 + 10);
      const float shade = (i / 8) % 2 ? 1.0f : static_cast<float>(i % 7) / 7.0f;
      params.color = TColor(shade, 1.0f - shade, 0.5f, 1);
      params.alpha = 0.75f;
      t->DrawWithParams(params);
    }
    mRenderer->End2d();
  };
  Trace(true);
  const d3d9test::Pixels direct = DrawFrame([&] { draw(-1); });
  const size_t directDraws = Only(TakeTrace(), "DrawPrimitiveUP").size();
  const d3d9test::Pixels batched = DrawFrame([&] { draw(0); });
  const size_t batchedDraws = Only(TakeTrace(), "DrawPrimitiveUP").size();
  Trace(false);
  ASSERT_EQ(direct.data.size(), batched.data.size());
  EXPECT_TRUE(direct.data == batched.data);
  EXPECT_GT(directDraws, batchedDraws + 2);
  EXPECT_LT(directDraws, batchedDraws + 40);
}

TEST_F(SurfaceTextureTest, SaveNeedsJpgOrPng) {
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  EXPECT_FALSE(t->Save("shot.bmp", 90));
}

}  // namespace
}  // namespace VK50::testing
