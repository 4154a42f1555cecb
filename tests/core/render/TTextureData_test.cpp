/*
 * Tests TTextureData on the test render device: lock modes on a render target, bounds checks in
 * CopyRect and CopyTo, clipping in the texture-level CopyTo, Clear with padded rows, what survives
 * a device reset, and the refusal of PVR loads. Results are read straight from the device texture,
 * reached through the TDx9TextureData cast in Data. Each lock is paired with Unlock before the
 * next check. Tests use the nonzero Pattern so that copied pixels are told apart from cleared or
 * untouched ones.
 */
#include "core/render/TTextureData.h"

#include <vector>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TSurfaceTexture.h"

namespace VK50::testing {
namespace {

class TextureDataTest : public RenderTest {
 protected:
  void SetUp() override { Start(); }
  static std::vector<std::uint32_t> Pattern(int w, int h) {
    std::vector<std::uint32_t> p(static_cast<size_t>(w) * h);
    // Pixel i is opaque with low bits i + 1, so none is zero. pattern[k] belongs at (k % w, k /
    // w).
    for (int i = 0; i < w * h; ++i) p[static_cast<size_t>(i)] = 0xff000000u | static_cast<std::uint32_t>(i + 1);
    return p;
  }
  // The tests reach the device texture through this cast to TDx9TextureData.
  static TDx9TextureData* Data(const std::shared_ptr<TSurfaceTexture>& t) {
    return static_cast<TDx9TextureData*>(t->GetData());
  }
};

TEST_F(TextureDataTest, RenderTargetLocksReadBackAndWriteOnlyWhenAsked) {
  std::shared_ptr<TSurfaceTexture> target = TSurfaceTexture::CreateEmpty(4, 4, true, 1, false);
  ASSERT_TRUE(target);
  // The renderer lock is held from here to the end of the test, around FillRect and the direct
  // data locks.
  TMutexLock lock(mRenderer->GetLock());
  mRenderer->FillRect(TRect(0, 0, 4, 4), TColor(1, 0, 0, 1), target);
  TTextureData* data = target->GetData();
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  // Read: the target's contents come back; changes are not written back.
  ASSERT_TRUE(data->Lock(pixels, pitch, 1));
  EXPECT_EQ(pixels[0], 0xffff0000u);
  data->Unlock();
  // Mode 3 reads the contents and also writes them back: the change shows on the device after
  // Unlock.
  ASSERT_TRUE(data->Lock(pixels, pitch, 3));
  pixels[0] = 0xff00ff00u;
  data->Unlock();
  EXPECT_EQ(d3d9test::ReadTexture(Data(target)->GetDeviceTexture()).At(0, 0), 0xff00ff00u);
  // Write: nothing is read first, and the block is written back.
  ASSERT_TRUE(data->Lock(pixels, pitch, 2));
  pixels[1] = 0xff0000ffu;
  data->Unlock();
  EXPECT_EQ(d3d9test::ReadTexture(Data(target)->GetDeviceTexture()).At(1, 0), 0xff0000ffu);
  // Through the texture, a render target locks for reading only.
  EXPECT_FALSE(target->Lock(pixels, pitch, 2));
  EXPECT_TRUE(target->Lock(pixels, pitch, 1));
  EXPECT_FALSE(target->Lock(pixels, pitch, 1));
  target->Unlock();
  // A failed offscreen surface leaves nothing locked.
  d3d9test::FailNextCalls(d3d9test::FailingCall::CreateOffscreenPlainSurface, 1);
  EXPECT_FALSE(data->Lock(pixels, pitch, 1));
  // The lock after the failure succeeds, so the failed attempt left nothing locked.
  EXPECT_TRUE(data->Lock(pixels, pitch, 1));
  data->Unlock();
}

TEST_F(TextureDataTest, CopyRectAndCopyToCheckTheirBounds) {
  std::shared_ptr<TSurfaceTexture> a = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  std::shared_ptr<TSurfaceTexture> b = TSurfaceTexture::CreateEmpty(3, 3, true, 0, false);
  const std::vector<std::uint32_t> pattern = Pattern(4, 4);
  TTextureData* data = a->GetData();
  // Rejected: x 1 with width 4 passes the 4-wide edge, x is negative, and the width is zero. The
  // device pixel then stays 0.
  EXPECT_FALSE(data->CopyRect(1, 0, 4, 1, pattern.data()));
  EXPECT_FALSE(data->CopyRect(-1, 0, 2, 1, pattern.data()));
  EXPECT_FALSE(data->CopyRect(0, 0, 0, 1, pattern.data()));
  EXPECT_EQ(d3d9test::ReadTexture(Data(a)->GetDeviceTexture()).At(1, 0), 0u);
  ASSERT_TRUE(data->CopyRect(0, 0, 4, 4, pattern.data()));

  struct Case {
    const char* what;
    int x, y;
    TRect rect;
    bool copied;
  };
  // "fits" copies source (0,0)..(2,2) to (1,1), so pattern[0] lands at (1,1) and pattern[5],
  // source (1,1), at (2,2). The others fail because 2 + 2 > 3, 5 > 4, x < 0 or the width is zero.
  const Case cases[] = {
      {"fits", 1, 1, TRect(0, 0, 2, 2), true},
      {"past the destination", 2, 2, TRect(0, 0, 2, 2), false},
      {"past the source", 0, 0, TRect(3, 3, 5, 5), false},
      {"negative position", -1, 0, TRect(0, 0, 1, 1), false},
      {"empty", 0, 0, TRect(1, 1, 1, 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b->GetData()->Clear();
    data->CopyTo(c.x, c.y, &c.rect, b->GetData());
    const d3d9test::Pixels got = d3d9test::ReadTexture(Data(b)->GetDeviceTexture());
    // Two pixels inside the fitting case's target are enough to see whether anything was copied.
    const bool any = got.At(1, 1) != 0 || got.At(2, 2) != 0;
    EXPECT_EQ(any, c.copied);
    if (c.copied) {
      EXPECT_EQ(got.At(1, 1), pattern[0]);
      EXPECT_EQ(got.At(2, 2), pattern[5]);
    }
  }
}

TEST_F(TextureDataTest, TextureCopyToCutsTheRectangleToFit) {
  std::shared_ptr<TSurfaceTexture> a = TSurfaceTexture::CreateEmpty(4, 4, true, 0, false);
  std::shared_ptr<TSurfaceTexture> b = TSurfaceTexture::CreateEmpty(3, 3, true, 0, false);
  const std::vector<std::uint32_t> pattern = Pattern(4, 4);
  ASSERT_TRUE(a->GetData()->CopyRect(0, 0, 4, 4, pattern.data()));
  // Negative x moves the source's left instead; the rest is cut to fit.
  a->CopyTo(-1, 1, nullptr, b);
  const d3d9test::Pixels got = d3d9test::ReadTexture(Data(b)->GetDeviceTexture());
  EXPECT_EQ(got.At(0, 1), pattern[1]);
  EXPECT_EQ(got.At(2, 2), pattern[7]);
  EXPECT_EQ(got.At(0, 0), 0u);
  // Not during a frame on the main thread.
  b->GetData()->Clear();
  ASSERT_TRUE(mRenderer->BeginDraw());
  // During a frame begun on the main thread the copy does nothing, so the cleared target stays 0.
  a->CopyTo(0, 0, nullptr, b);
  mRenderer->EndDraw();
  EXPECT_EQ(d3d9test::ReadTexture(Data(b)->GetDeviceTexture()).At(0, 0), 0u);
}

TEST_F(TextureDataTest, ClearZeroesEveryByte) {
  std::shared_ptr<TSurfaceTexture> a = TSurfaceTexture::CreateEmpty(5, 3, true, 2, false);
  // Padded rows make the pitch wider than 5 pixels, so Clear must honour the pitch rather than
  // assume packed rows.
  d3d9test::SetTexturePitchPadding(3);
  const std::vector<std::uint32_t> pattern = Pattern(5, 3);
  ASSERT_TRUE(a->GetData()->Upload(5, 3, pattern.data()));
  EXPECT_EQ(d3d9test::ReadTexture(Data(a)->GetDeviceTexture()).At(4, 2), pattern[14]);
  a->Clear();
  const d3d9test::Pixels got = d3d9test::ReadTexture(Data(a)->GetDeviceTexture());
  for (std::uint32_t p : got.data) EXPECT_EQ(p, 0u);
}

TEST_F(TextureDataTest, DeviceResetKeepsWhatThePartPromises) {
  // A render target comes back at its size with undefined contents; a
  // kept-pixel texture with its pixels; a scaled kept-pixel texture at its
  // pixel size with its logical size and coordinate scale.
  std::shared_ptr<TSurfaceTexture> target = TSurfaceTexture::CreateEmpty(16, 8, true, 1, true);
  // Kinds 1, 5 and 4 with the last argument true give the render target, the kept-pixel texture
  // and the scaled kept-pixel texture that the comment above describes.
  std::shared_ptr<TSurfaceTexture> kept = TSurfaceTexture::CreateEmpty(4, 2, true, 5, true);
  std::shared_ptr<TSurfaceTexture> scaled = TSurfaceTexture::CreateEmpty(4, 2, true, 4, true);
  const std::vector<std::uint32_t> pattern = Pattern(4, 2);
  for (const auto& t : {kept, scaled}) {
    ASSERT_TRUE(t->GetData()->Upload(4, 2, pattern.data()));
    t->GetData()->SetKeptPixels(new std::uint32_t[8]);
    std::copy(pattern.begin(), pattern.end(), t->GetData()->GetKeptPixels());
  }
  // As a "~x05" image: 4x2 pixels, logical 8x4.
  scaled->GetData()->SetScale(0.5f);
  scaled->GetData()->SetSize(8, 4);
  // Recomputes the coordinate transform from the new scale and size before the reset.
  scaled->UpdateTexCoordTransform();

  // Resizing the view here is the reset the following checks are made across.
  TDx9View::GetInstance()->SetSize(800, 600);

  ASSERT_NE(Data(target)->GetDeviceTexture(), nullptr);
  EXPECT_EQ(d3d9test::ReadTexture(Data(target)->GetDeviceTexture()).width, 16);
  EXPECT_EQ(target->GetWidth(), 16);
  ASSERT_NE(Data(kept)->GetDeviceTexture(), nullptr);
  EXPECT_EQ(d3d9test::ReadTexture(Data(kept)->GetDeviceTexture()).data, pattern);
  const d3d9test::Pixels scaledPixels = d3d9test::ReadTexture(Data(scaled)->GetDeviceTexture());
  EXPECT_EQ(scaledPixels.width, 4);
  EXPECT_EQ(scaledPixels.data, pattern);
  EXPECT_EQ(scaled->GetWidth(), 8);
  EXPECT_EQ(scaled->GetHeight(), 4);
  float ou, ov, su, sv;
  bool rotated;
  // A scale variant covers its whole surface: drawn whole, not a sub-surface.
  EXPECT_FALSE(scaled->GetTexCoordTransform(ou, ov, su, sv, rotated));
}

TEST_F(TextureDataTest, PvrIsRefused) {
  std::shared_ptr<TSurfaceTexture> a = TSurfaceTexture::CreateEmpty(2, 2, true, 0, false);
  // LoadPvr returns false for any names given.
  EXPECT_FALSE(a->GetData()->LoadPvr("a.pvr", "b.pvr"));
}

}  // namespace
}  // namespace VK50::testing
