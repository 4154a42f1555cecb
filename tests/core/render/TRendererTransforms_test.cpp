/*
 * Checks how the renderer's viewport and clip-rect stacks, projection offset, custom projection
 * matrix and render targets reach the Direct3D 9 device. Every test starts from a renderer whose
 * viewport and clip rect both cover a 1024 x 768 back buffer. Results are checked through the
 * renderer's getters, through traced device calls, through back-buffer or texture pixels, or by
 * reading the device projection and viewport back and projecting points by hand. The Project
 * helper does that last job, so tests compare pixel positions rather than matrix entries.
 */
#include <cmath>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TSurfaceTexture.h"

namespace VK50::testing {
namespace {

class TransformsTest : public RenderTest {
 protected:
  // Both rectangles cover the whole back buffer, so later tests can compare against TRect(0, 0,
  // 1024, 768) after pops and resets.
  void SetUp() override {
    Start();
    mRenderer->SetViewport(TRect(0, 0, 1024, 768));
    mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  }
  // Where the device projection puts a point, in back-buffer pixels.
  TVec2 Project(float x, float y) {
    D3DMATRIX p{};
    Device()->GetTransform(D3DTS_PROJECTION, &p);
    D3DVIEWPORT9 vp{};
    Device()->GetViewport(&vp);
    // Treats the point as the row vector (x, y, 0, 1) times the matrix and reads columns 1, 2 and
    // 4. With z at 0 the third row drops out.
    const float cx = x * p._11 + y * p._21 + p._41, cy = x * p._12 + y * p._22 + p._42;
    const float w = x * p._14 + y * p._24 + p._44;
    // Clip space to pixels: x in -1..1 maps onto vp.X..vp.X + Width. Y is flipped because
    // clip-space y grows upward while pixel rows grow downward. For example, cx / w = 0 lands at
    // vp.X + Width / 2.
    return TVec2(vp.X + (cx / w + 1) * 0.5f * vp.Width, vp.Y + (1 - cy / w) * 0.5f * vp.Height);
  }
};

// Popping the only entry leaves it in place, and a push followed by a pop returns to it.
TEST_F(TransformsTest, StacksKeepTheirLastEntry) {
  EXPECT_EQ(mRenderer->GetClipRect(), TRect(0, 0, 1024, 768));
  mRenderer->PopViewport();
  mRenderer->PopClipRect();
  EXPECT_EQ(mRenderer->GetDisplayHandler()->GetViewport(), TRect(0, 0, 1024, 768));
  EXPECT_EQ(mRenderer->GetClipRect(), TRect(0, 0, 1024, 768));
  mRenderer->PushViewport(TRect(10, 10, 110, 60));
  mRenderer->PushClipRect(TRect(20, 20, 30, 30));
  EXPECT_EQ(mRenderer->GetDisplayHandler()->GetViewport(), TRect(10, 10, 110, 60));
  mRenderer->PopViewport();
  mRenderer->PopClipRect();
  EXPECT_EQ(mRenderer->GetDisplayHandler()->GetViewport(), TRect(0, 0, 1024, 768));
  EXPECT_EQ(mRenderer->GetClipRect(), TRect(0, 0, 1024, 768));
}

// After a push, ResetClipStack leaves the full-buffer rect both in the renderer and on the device,
// and a pop afterwards still leaves it.
TEST_F(TransformsTest, ResetClipStackDropsOneAndPushesTheDevice) {
  mRenderer->PushClipRect(TRect(1, 2, 3, 4));
  mRenderer->ResetClipStack();
  EXPECT_EQ(mRenderer->GetClipRect(), TRect(0, 0, 1024, 768));
  EXPECT_EQ(mRenderer->GetDisplayHandler()->GetClipRect(), TRect(0, 0, 1024, 768));
  mRenderer->PopClipRect();
  EXPECT_EQ(mRenderer->GetClipRect(), TRect(0, 0, 1024, 768));
}

TEST_F(TransformsTest, ClipRectOfAnEmptyStackIsEmpty) {
  // Restarting without the SetUp calls leaves the clip stack empty, and GetClipRect then returns a
  // default TRect.
  TearDown();
  Start();
  EXPECT_EQ(mRenderer->GetClipRect(), TRect());
}

TEST_F(TransformsTest, ProjectionOffsetMovesTheDrawingAndTheNextViewportResetsIt) {
  mRenderer->SetOrthoProjection(0, 1);
  // The ortho projection is the baseline, and the point (100, 100) is projected before and after
  // the offset.
  const TVec2 before = Project(100, 100);
  mRenderer->SetProjectionOffset(TVec3(10, 0, 0));
  const TVec2 after = Project(100, 100);
  // A 10-unit x offset moves the projected point exactly 10 pixels right and leaves y alone, so
  // offset units map one to one to pixels here.
  EXPECT_NEAR(after.x - before.x, 10.0f, 1e-3f);
  EXPECT_NEAR(after.y, before.y, 1e-3f);
  Trace(true);
  // Setting the same viewport again sends no SetViewport to the device, yet it still clears the
  // offset, as the next check shows.
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  // Same viewport: no device viewport call, but the offset is gone.
  EXPECT_TRUE(Only(TakeTrace(), "SetViewport").empty());
  EXPECT_NEAR(Project(100, 100).x, before.x, 1e-3f);
}

TEST_F(TransformsTest, CustomProjectionMagnifiesAroundTheTopLeft) {
  mRenderer->SetOrthoProjection(0, 1);
  TMat4 camera;
  // Only the x and y scale entries are set to 2. The expected pixels fit a half-pixel shift taken
  // before the scale: (0.5 - 0.5) * 2 = 0 and (100.5 - 0.5) * 2 = 200.
  camera.m[0] = camera.m[5] = 2;
  mRenderer->SetProjectionMatrix(camera);
  const TVec2 a = Project(0.5f, 0.5f), b = Project(100.5f, 50.5f);
  EXPECT_NEAR(a.x, 0, 1e-3f);
  EXPECT_NEAR(a.y, 0, 1e-3f);
  EXPECT_NEAR(b.x, 200, 1e-2f);
  EXPECT_NEAR(b.y, 100, 1e-2f);
  // Once the matrix is reset, the unscaled projection returns and 100.5 lands at 100.
  mRenderer->ResetProjectionMatrix();
  EXPECT_FALSE(mRenderer->HasProjectionMatrix());
  EXPECT_NEAR(Project(100.5f, 50.5f).x, 100, 1e-2f);
}

TEST_F(TransformsTest, FillRectOutsideTheViewportDrawsNothing) {
  ASSERT_TRUE(mRenderer->BeginDraw());
  Trace(true);
  // The rectangle lies wholly left of x = 0, so no DrawPrimitiveUP reaches the device for it.
  mRenderer->FillRect(TRect(-50, 10, -10, 20), TColor(1, 1, 1, 1), nullptr);
  EXPECT_TRUE(Only(TakeTrace(), "DrawPrimitiveUP").empty());
  mRenderer->EndDraw();
}

TEST_F(TransformsTest, RenderTargetsNestIntoTheStacksAndFillRectFillsThem) {
  std::shared_ptr<TSurfaceTexture> target = TSurfaceTexture::CreateEmpty(64, 32, true, 1, false);
  ASSERT_TRUE(target);
  // BeginRenderTarget sets the viewport and clip rect to the target's 64 x 32 and opens drawing. A
  // second begin while one is open is refused. EndRenderTarget restores the 1024 x 768 entries and
  // releases the renderer lock.
  ASSERT_TRUE(mRenderer->BeginRenderTarget(target));
  EXPECT_EQ(mRenderer->GetDisplayHandler()->GetViewport(), TRect(0, 0, 64, 32));
  EXPECT_EQ(mRenderer->GetClipRect(), TRect(0, 0, 64, 32));
  EXPECT_TRUE(mRenderer->IsDrawing());
  EXPECT_FALSE(mRenderer->BeginRenderTarget(target));
  mRenderer->EndRenderTarget();
  EXPECT_EQ(mRenderer->GetDisplayHandler()->GetViewport(), TRect(0, 0, 1024, 768));
  EXPECT_EQ(mRenderer->GetClipRect(), TRect(0, 0, 1024, 768));
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);

  // Given a target, FillRect draws into it and leaves the back buffer's viewport and clip rect as
  // they were.
  mRenderer->FillRect(TRect(4, 2, 8, 6), TColor(0, 1, 0, 1), target);
  EXPECT_EQ(mRenderer->GetDisplayHandler()->GetViewport(), TRect(0, 0, 1024, 768));
  EXPECT_EQ(mRenderer->GetClipRect(), TRect(0, 0, 1024, 768));
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(target->Lock(pixels, pitch, 1));
  // The rect (4, 2)-(8, 6) is half-open: (4, 2) and (7, 5) are filled, while column 8 and row 1
  // keep the target's zero content.
  EXPECT_EQ(pixels[2 * pitch + 4], 0xff00ff00u);
  EXPECT_EQ(pixels[5 * pitch + 7], 0xff00ff00u);
  EXPECT_EQ(pixels[5 * pitch + 8], 0u);
  EXPECT_EQ(pixels[1 * pitch + 4], 0u);
  target->Unlock();
}

TEST_F(TransformsTest, ViewportOutsideTheTargetIsClippedWithTheSamePicture) {
  // A viewport hanging 100 pixels off the left edge: the device gets the
  // visible part, and points keep the place the whole viewport gives them.
  mRenderer->SetViewport(TRect(-100, 0, 412, 384));
  // The device viewport cannot start at -100, so it is clipped to X = 0 with width 412 (512 -
  // 100). The projection is shifted so that x = 150.5 still lands at pixel 50, which is 150 pixels
  // into a viewport starting at -100.
  mRenderer->SetOrthoProjection(0, 1);
  D3DVIEWPORT9 vp{};
  Device()->GetViewport(&vp);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Width, 412u);
  EXPECT_EQ(vp.Height, 384u);
  const TVec2 p = Project(150.5f, 20.5f);
  EXPECT_NEAR(p.x, 50, 1e-2f);
  EXPECT_NEAR(p.y, 20, 1e-2f);
  // Back inside: the adjustment goes.
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  mRenderer->SetOrthoProjection(0, 1);
  // With the viewport back inside the target, the same point lands at 150.
  EXPECT_NEAR(Project(150.5f, 20.5f).x, 150, 1e-2f);
}

TEST_F(TransformsTest, ViewportOffTheRightDrawsItsVisiblePart) {
  // Only 24 x 68 pixels of this 100 x 100 viewport, from (1000, 700) to (1024, 768), lie on the
  // back buffer.
  mRenderer->SetViewport(TRect(1000, 700, 1100, 800));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  ASSERT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  // A quad reaching past the right and bottom edges of the target.
  std::vector<TVertex2d> quad = {{10, 10, 0.5f, 0xffff0000u, 0, 0},
                                 {60, 10, 0.5f, 0xffff0000u, 0, 0},
                                 {60, 90, 0.5f, 0xffff0000u, 0, 0},
                                 {10, 90, 0.5f, 0xffff0000u, 0, 0}};
  // Vertices are viewport-relative, so (10, 10) starts the quad at pixel (1010, 710). The last
  // on-screen pixel (1023, 767) is still drawn, and pixels at 1009 or 709 stay black.
  mRenderer->DrawVertices(6, TVertexList(2, quad.data(), 4));
  mRenderer->End2d();
  mRenderer->Flush();
  const d3d9test::Pixels frame = BackBuffer();
  mRenderer->EndDraw();
  EXPECT_EQ(frame.At(1010, 710), 0xffff0000u);
  EXPECT_EQ(frame.At(1023, 767), 0xffff0000u);
  EXPECT_EQ(frame.At(1009, 710), 0xff000000u);
  EXPECT_EQ(frame.At(1010, 709), 0xff000000u);
}

// The window tree sets each window's viewport and offset again around every
// child. Settings that leave the projection as it is (here windows at the
// origin) keep the batch whole and send nothing; a real move still flushes
// first and lands where it should.
TEST_F(TransformsTest, UnchangedViewportsAndOffsetsKeepOneBatch) {
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  auto quad = [&](float x, std::uint32_t color) {
    std::vector<TVertex2d> v = {{x, 10, 0.5f, color, 0, 0},
                                {x + 10, 10, 0.5f, color, 0, 0},
                                {x + 10, 20, 0.5f, color, 0, 0},
                                {x, 20, 0.5f, color, 0, 0}};
    mRenderer->DrawVertices(6, TVertexList(2, v.data(), 4));
  };
  const TRect whole(0, 0, 1024, 768);
  // Flushing after a zero offset empties the batch before tracing starts, and TakeTrace discards
  // whatever the trace already held.
  mRenderer->SetProjectionOffset(TVec3());
  mRenderer->Flush();
  Trace(true);
  TakeTrace();
  quad(0, 0xffff0000u);
  // Each pass repeats one window-tree visit: push a whole-buffer viewport, zero offset, draw, pop,
  // zero offset. None of these changes the projection.
  for (int child = 0; child < 3; ++child) {
    mRenderer->PushViewport(whole);
    mRenderer->SetProjectionOffset(TVec3());
    quad(20.0f + 20.0f * static_cast<float>(child), 0xffff0000u);
    mRenderer->PopViewport();
    mRenderer->SetProjectionOffset(TVec3());
  }
  const std::vector<std::string> still = TakeTrace();
  // Nothing has reached the device yet: the four quads are still one batch, and no transform has
  // been sent.
  EXPECT_TRUE(Only(still, "DrawPrimitiveUP").empty()) << ::testing::PrintToString(still);
  EXPECT_TRUE(Only(still, "SetTransform").empty()) << ::testing::PrintToString(still);
  // A moved offset: the four quads go first, in one draw.
  mRenderer->SetProjectionOffset(TVec3(200, 0, 0));
  EXPECT_EQ(Only(TakeTrace(), "DrawPrimitiveUP").size(), 1u);
  // Drawn at x = 0 under the 200 offset, the green quad lands from pixel 200 on. The red quads
  // stay at 0..10 and 20..70, so the third child's quad covers 63.
  quad(0, 0xff00ff00u);
  mRenderer->End2d();
  mRenderer->Flush();
  const d3d9test::Pixels frame = BackBuffer();
  mRenderer->EndDraw();
  EXPECT_EQ(frame.At(3, 15), 0xffff0000u);
  EXPECT_EQ(frame.At(63, 15), 0xffff0000u);
  EXPECT_EQ(frame.At(203, 15), 0xff00ff00u);
}

TEST_F(TransformsTest, SnapToDevicePixel) {
  // With the default platform, 2.5 stays 2.5. The overridden device type moves values onto device
  // pixels: 2.5 and 3.2 become 4, -3.2 becomes -4, and 6.1 becomes 6.
  EXPECT_EQ(SnapToDevicePixel(2.5f), 2.5f);
  struct : TTestPlatform {
    int GetDeviceType() const override { return 3; }
  } tablet;
  SetRenderPlatform(&tablet);
  EXPECT_EQ(SnapToDevicePixel(2.5f), 4.0f);
  EXPECT_EQ(SnapToDevicePixel(3.2f), 4.0f);
  EXPECT_EQ(SnapToDevicePixel(-3.2f), -4.0f);
  EXPECT_EQ(SnapToDevicePixel(6.1f), 6.0f);
  // Restores the fixture's platform, so the local one is not left installed after it goes out of
  // scope.
  SetRenderPlatform(&mPlatform);
}

}  // namespace
}  // namespace VK50::testing
