/*
 * Tests the renderer's frame protocol: BeginDraw and EndDraw around Begin2d and Begin3d blocks,
 * the lines logged on misuse, and the lock held for a frame. It also covers how effects and nested
 * passes reach the device, and the pixels that fills, textures and clears produce. Drawing tests
 * open a frame, draw inside a 2d or 3d block, then Flush so batched vertices reach the device
 * before the back buffer is read, and call EndDraw last. Device calls are counted through the
 * trace, and log lines through the fixture's capture helpers.
 */
#include "core/render/TRenderer.h"

#include <algorithm>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "platform/posix/test_api.h"
#include "platform/posix/test_clock.h"

namespace VK50::testing {
namespace {

class RendererTest : public RenderTest {
 protected:
  void BeginCapture() { BeginLogCapture(); }
  std::vector<std::string> EndCapture() { return EndLogCapture(); }
};

TEST_F(RendererTest, ProtocolMisuseIsLogged) {
  Start();
  std::vector<TVertex2d> tri(3, TVertex2d{0, 0, 0.5f, 0xffffffffu, 0, 0});
  BeginCapture();
  // Outside a frame, each call below is refused or ignored and logs one line, in call order,
  // matching the list checked at the end.
  EXPECT_FALSE(mRenderer->Begin2d());
  EXPECT_FALSE(mRenderer->Begin3d());
  mRenderer->DrawVertices(4, TVertexList(2, tri.data(), 3));
  mRenderer->DrawIndexedVertices(4, TVertexList(2, tri.data(), 3), nullptr, 0);
  mRenderer->End2d();
  mRenderer->End3d();
  // Inside a frame, beginning either block while one is open is refused and logged, and the open
  // block stays as it was.
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  EXPECT_FALSE(mRenderer->Begin2d());
  EXPECT_TRUE(mRenderer->IsIn2d());
  EXPECT_FALSE(mRenderer->Begin3d());
  mRenderer->End2d();
  ASSERT_TRUE(mRenderer->Begin3d());
  EXPECT_FALSE(mRenderer->Begin2d());
  EXPECT_FALSE(mRenderer->Begin3d());
  // EndDraw runs while the 3d block is still open. The End3d after it is logged as coming after
  // EndDraw, and the block still closes.
  mRenderer->EndDraw();
  mRenderer->End3d();
  EXPECT_FALSE(mRenderer->IsIn3d());
  EXPECT_EQ(EndCapture(), (std::vector<std::string>{
                              "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!",
                              "ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!",
                              "DrawVertices called when not in Begin2d or Begin3d state",
                              "DrawIndexedVertices called when not in Begin2d or Begin3d state",
                              "End2d called when not in Begin2d state",
                              "End3d called when not in Begin3d state",
                              "Begin2d called when already in Begin2d state",
                              "Begin3d called when already in Begin2d state",
                              "Begin2d called when already in Begin3d state",
                              "Begin3d called when already in Begin3d state",
                              "Calling End3d after EndDraw or EndRenderTarget!",
                          }));
  // None of the refused calls leaves the renderer lock held.
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
}

TEST_F(RendererTest, DrawScopeEndsOnlyWhatItBegan) {
  Start();
  ASSERT_TRUE(mRenderer->BeginDraw());
  {
    // The outer scope begins the 2d block. The inner one finds it already begun, logs once, and on
    // destruction leaves the block open because it did not begin it.
    T2dDrawScope outer;
    EXPECT_TRUE(outer.IsBegun());
    BeginCapture();
    {
      T2dDrawScope inner;
      EXPECT_FALSE(inner.IsBegun());
    }
    EXPECT_EQ(EndCapture(), std::vector<std::string>{"Begin2d called when already in Begin2d state"});
    EXPECT_TRUE(mRenderer->IsIn2d());
  }
  EXPECT_FALSE(mRenderer->IsIn2d());
  mRenderer->EndDraw();
}

TEST_F(RendererTest, LockIsHeldForTheFrameAndAFailedBeginSceneReleasesIt) {
  Start();
  ASSERT_TRUE(mRenderer->BeginDraw());
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 1);
  mRenderer->EndDraw();
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
  // One completed frame gives exactly one Present.
  EXPECT_EQ(d3d9test::GetPresentCount(Device()), 1);
  // Makes the device's next BeginScene fail. BeginDraw then returns false, does not enter drawing,
  // and gives the lock back.
  d3d9test::FailNextCalls(d3d9test::FailingCall::BeginScene, 1);
  EXPECT_FALSE(mRenderer->BeginDraw());
  EXPECT_FALSE(mRenderer->IsDrawing());
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
}

TEST_F(RendererTest, EffectStaysDefaultInside2dAndConsecutiveBlocksSetMatricesOnce) {
  Start();
  ASSERT_TRUE(mRenderer->BeginDraw());
  Trace(true);
  ASSERT_TRUE(mRenderer->Begin2d());
  // Setting an effect inside a 2d block does not replace the default effect.
  mRenderer->SetEffect(T2dEffect::Create());
  EXPECT_EQ(mRenderer->GetEffect(), mRenderer->GetDefaultEffect());
  mRenderer->End2d();
  // The first 2d block of the frame sends three transforms. The next block, with nothing changed,
  // sends none.
  const size_t first = Only(TakeTrace(), "SetTransform").size();
  EXPECT_EQ(first, 3u);
  ASSERT_TRUE(mRenderer->Begin2d());
  mRenderer->End2d();
  EXPECT_TRUE(Only(TakeTrace(), "SetTransform").empty());
  mRenderer->EndDraw();
}

TEST_F(RendererTest, EverySecondPassIsDrawnOnItsOwn) {
  Start();
  std::shared_ptr<T2dEffect> first = T2dEffect::Create(), second = T2dEffect::Create();
  second->SetBlendMode(2);
  // The second effect has its own blend mode and runs as the first effect's nested pass, giving
  // two passes per draw.
  first->SetNestedEffect(second);
  mRenderer->SetEffect(first);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin3d());
  std::vector<TVertex2d> tri(3, TVertex2d{0, 0, 0.5f, 0xffffffffu, 0, 0});
  Trace(true);
  mRenderer->DrawVertices(4, TVertexList(2, tri.data(), 3));
  mRenderer->DrawVertices(4, TVertexList(2, tri.data(), 3));
  mRenderer->Flush();
  // Pass 1 of the first draw, pass 2 of the first draw, pass 1 of the
  // second draw; pass 2 of the second draw was the flush.
  EXPECT_EQ(Only(TakeTrace(), "DrawPrimitiveUP").size(), 4u);
  mRenderer->End3d();
  mRenderer->EndDraw();
}

TEST_F(RendererTest, SlowTextureDrawsUntextured) {
  Start();
  std::shared_ptr<TSurfaceTexture> slow = TSurfaceTexture::CreateEmpty(4, 4, true, 3, false);
  ASSERT_TRUE(slow->IsSlow());
  // BindTexture returns null for a slow texture, so draws with it go untextured. A plain texture
  // is returned unchanged.
  EXPECT_EQ(mRenderer->BindTexture(slow), nullptr);
  std::shared_ptr<TSurfaceTexture> plain = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  EXPECT_EQ(mRenderer->BindTexture(plain), plain);
}

TEST_F(RendererTest, FilledRectangleLandsAtItsLetterboxedPosition) {
  // A 1280x768 view: the 1024x768 device sits 128 logical pixels in.
  mPlatform.mViewWidth = 1280;
  mPlatform.mOffsetX = 128;
  Start(1280, 768);
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  ASSERT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
  ASSERT_TRUE(mRenderer->BeginDraw());
  // Logical rect (10, 20)-(30, 25), shifted by the 128-pixel letterbox, covers x 138..157 and y
  // 20..24. That is exactly 20 * 5 red pixels and none elsewhere.
  mRenderer->FillRect(TRect(10, 20, 30, 25), TColor(1, 0, 0, 1), nullptr);
  const d3d9test::Pixels pixels = BackBuffer();
  mRenderer->EndDraw();
  int count = 0;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      if (pixels.At(x, y) == 0xffff0000u) {
        ++count;
        EXPECT_TRUE(x >= 138 && x < 158 && y >= 20 && y < 25) << x << "," << y;
      }
  EXPECT_EQ(count, 20 * 5);
}

TEST_F(RendererTest, TextureMadeInMemoryDrawsOneToOne) {
  Start();
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  std::shared_ptr<TTexture> texture = TTexture::CreateTexture(3, 2, true, 0);
  ASSERT_TRUE(texture);
  const std::uint32_t texels[6] = {0xff102030u, 0xff405060u, 0xff708090u,
                                   0xffa0b0c0u, 0xffd0e0f0u, 0xff010203u};
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(texture->Lock(pixels, pitch, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) pixels[y * pitch + x] = texels[y * 3 + x];
  texture->Unlock();
  ASSERT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  TDrawParams params;
  // kUseAnchor with transform[6] and [7] puts the texture's top-left texel at pixel (100, 50), as
  // the checks below expect.
  params.flags = TTexture::kUseAnchor;
  params.transform[6] = 100;
  params.transform[7] = 50;
  texture->DrawWithParams(params);
  mRenderer->End2d();
  mRenderer->Flush();
  const d3d9test::Pixels frame = BackBuffer();
  mRenderer->EndDraw();
  // Linear filtering at texel centres gives the texels exactly.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(frame.At(100 + x, 50 + y), texels[y * 3 + x]) << x << "," << y;
  // The pixel just past each edge stays the cleared black.
  EXPECT_EQ(frame.At(99, 50), 0xff000000u);
  EXPECT_EQ(frame.At(103, 50), 0xff000000u);
  EXPECT_EQ(frame.At(100, 52), 0xff000000u);
}

TEST_F(RendererTest, OptionsAndStatistics) {
  Start(1024, 768, false);
  TRenderer* renderer = TRenderer::GetInstance();
  // Until "initcache" the cache drops every draw.
  EXPECT_EQ(renderer->GetDrawCache()->GetCapacity(), 0);
  renderer->SetOption("initcache", "0");
  renderer->GetDrawCache()->SetVertexFormat(2);
  // Once initcache has run and a vertex format is set, the cache has a non-zero capacity for that
  // format.
  EXPECT_EQ(renderer->GetDrawCache()->GetCapacity(), 19114);
  EXPECT_EQ(renderer->GetOption("16bitmode"), TString(""));
  // 20 ms per frame: the rate is known at the 60th frame and only then.
  platform_test::SetFakeClock(100000);
  for (int i = 0; i < 60; ++i) {
    platform_test::AdvanceFakeClock(20);
    // Read before each frame, the rate stays 0 through all 60 iterations, because it only appears
    // after the 60th frame ends.
    EXPECT_EQ(renderer->GetFramesPerSecond(), 0.0f);
    ASSERT_TRUE(renderer->BeginDraw());
    renderer->EndDraw();
  }
  platform_test::UseRealClock();
  EXPECT_EQ(renderer->GetLastFrameMs(), 20u);
  // 60 frames after the first one's time stamp: 59 intervals of 20 ms.
  EXPECT_FLOAT_EQ(renderer->GetFramesPerSecond(), 60000.0f / (59 * 20));
  // 60000 / 1180 = 50.847..., shown with two decimals as 50.85. The thrash figures in this run are
  // zero.
  EXPECT_NE(renderer->GetStatisticsLine().Find("fps: 50.85 | avg thrash:       0.0kB  max thrash: 0kB"), -1)
      << renderer->GetStatisticsLine().Data();
}

TEST_F(RendererTest, ClearColorReplacesTheTargetsViewportWithoutBlending) {
  Start();
  // A render target: an opaque picture replaced by half-transparent blue,
  // alpha kept as given (0.5 -> 127), not blended over the white.
  std::shared_ptr<TTexture> target = TTexture::CreateTexture(4, 4, true, 1);
  ASSERT_TRUE(target && target->IsRenderTarget());
  mRenderer->FillRect(TRect(0, 0, 4, 4), TColor(1, 1, 1, 1), target);
  ASSERT_TRUE(mRenderer->BeginRenderTarget(target));
  // Every pixel becomes 0x7f0000ff: blue in the low byte and 0.5 alpha stored as 0x7f, with the
  // earlier white fill gone.
  mRenderer->ClearColor(TColor(0, 0, 1, 0.5f));
  mRenderer->EndRenderTarget();
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(target->Lock(pixels, pitch, 1));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pixels[y * pitch + x], 0x7f0000ffu) << x << "," << y;
  target->Unlock();

  // The back buffer: only the viewport.
  mRenderer->SetViewport(TRect(10, 10, 20, 20));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  ASSERT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
  ASSERT_TRUE(mRenderer->BeginDraw());
  // On the back buffer, ClearColor touches only the 10 x 10 viewport: (10, 10) to (19, 19) turn
  // red, and the pixels just outside do not.
  mRenderer->ClearColor(TColor(1, 0, 0, 1));
  const d3d9test::Pixels frame = BackBuffer();
  mRenderer->EndDraw();
  EXPECT_EQ(frame.At(10, 10), 0xffff0000u);
  EXPECT_EQ(frame.At(19, 19), 0xffff0000u);
  EXPECT_NE(frame.At(9, 15), 0xffff0000u);
  EXPECT_NE(frame.At(20, 15), 0xffff0000u);
  EXPECT_NE(frame.At(15, 20), 0xffff0000u);
}

}  // namespace
}  // namespace VK50::testing
