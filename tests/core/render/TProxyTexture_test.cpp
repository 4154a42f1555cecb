/*
 * Checks proxy textures, which stand for a rectangle of a shared page texture instead of holding
 * pixels of their own. Each test fills a page with a pattern in which every pixel differs, builds
 * a proxy over part of the page, draws the proxy through the renderer and compares the read-back
 * frame with the pattern, pixel by pixel. The fixture starts the renderer and opens the viewport
 * and clip rect over the whole 1024 x 768 frame, so every draw position used here lands inside it.
 * Name lookup, rotation, texture-coordinate reporting and the pixel operations a proxy refuses are
 * covered too.
 */
#include "core/render/TProxyTexture.h"

#include <vector>

#include "tests/common/RenderTestSupport.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TTextureData.h"

namespace VK50::testing {
namespace {

// A distinct opaque colour for every pixel of a small image.
std::uint32_t PatternPixel(int x, int y) {
  // Shifts bind tighter than the ORs. For example, pixel (2, 3) gives 0xff000000 | 10 << 16 | 27
  // << 8 | 0x40 = 0xff0a1b40. For images up to 40 x 20, x * 5 and y * 9 stay below 256, so no
  // channel spills into the next and each pixel value is distinct.
  return 0xff000000u | static_cast<std::uint32_t>(x * 5) << 16 | static_cast<std::uint32_t>(y * 9) << 8 | 0x40u;
}

class ProxyTextureTest : public RenderTest {
 protected:
  void SetUp() override {
    Start();
    mRenderer->SetViewport(TRect(0, 0, 1024, 768));
    mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  }

  static std::shared_ptr<TSurfaceTexture> PatternTexture(int w, int h) {
    std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(w, h, true, 0, false);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back(PatternPixel(x, y));
    // The pixels vector holds exactly w values per row with no padding, laid out in the same row
    // order that CopyRect writes.
    EXPECT_TRUE(t->GetData()->CopyRect(0, 0, w, h, pixels.data()));
    return t;
  }

  // Draws with the top-left corner at (x, y) and reads the frame back.
  d3d9test::Pixels DrawAt(TTexture& texture, float x, float y, const TDrawParams* given = nullptr) {
    EXPECT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
    EXPECT_TRUE(mRenderer->BeginDraw());
    EXPECT_TRUE(mRenderer->Begin2d());
    if (given) {
      // The caller's params are copied, so the same part can be drawn at several places. Elements
      // 6 and 7 of transform carry the draw position, and kUseAnchor is added to whatever flags
      // were given.
      TDrawParams params = *given;
      params.transform[6] = x;
      params.transform[7] = y;
      params.flags |= TTexture::kUseAnchor;
      texture.DrawWithParams(params);
    } else {
      texture.Draw(x, y, 1, 1, 0, TTexture::kUseAnchor);
    }
    mRenderer->End2d();
    // Flush sends the queued 2D draw to the device before the back buffer is read, and the frame
    // is read before EndDraw.
    mRenderer->Flush();
    d3d9test::Pixels frame = BackBuffer();
    mRenderer->EndDraw();
    return frame;
  }

  // Every pixel of the w x h block at (x, y) equals the pattern at
  // (x0 + i, y0 + j); sampling is exact at pixel centres, so no tolerance.
  static void ExpectPattern(const d3d9test::Pixels& frame, int x, int y, int w, int h, int x0, int y0) {
    int wrong = 0;
    // Only the first four mismatches are reported, so a wholly wrong draw does not flood the log;
    // wrong still counts every mismatch.
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        if (frame.At(x + i, y + j) != PatternPixel(x0 + i, y0 + j) && ++wrong < 5)
          ADD_FAILURE() << "pixel " << i << "," << j << " is " << std::hex << frame.At(x + i, y + j);
    EXPECT_EQ(wrong, 0);
    // The masks drop alpha. The pixel just right of the last column and the one just below the
    // last row must have no colour, which catches a draw that is one pixel too wide or too tall.
    EXPECT_EQ(frame.At(x + w, y + h - 1) & 0xffffffu, 0u) << "nothing right of the image";
    EXPECT_EQ(frame.At(x + w - 1, y + h) & 0xffffffu, 0u) << "nothing below the image";
  }
};

TEST_F(ProxyTextureTest, UprightProxyDrawsItsRectangleOfThePage) {
  std::shared_ptr<TSurfaceTexture> page = TSurfaceTexture::CreateEmpty(64, 64, true, 0, false);
  std::shared_ptr<TSurfaceTexture> image = PatternTexture(30, 20);
  // The image goes onto the page at (5, 7), matching the proxy rect (5, 7)-(35, 27), so the proxy
  // measures 30 x 20.
  image->CopyTo(5, 7, nullptr, page);
  std::shared_ptr<TProxyTexture> proxy = TProxyTexture::Create("art/a.png?slow", TRect(5, 7, 35, 27), false, page);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->GetWidth(), 30);
  EXPECT_EQ(proxy->GetHeight(), 20);
  ExpectPattern(DrawAt(*proxy, 100, 100), 100, 100, 30, 20, 0, 0);

  // A part of the image: the corner (0, 0)-(10, 10), taken at the proxy's
  // offset on the page.
  TDrawParams part;
  part.flags = TTexture::kUseSource;
  // The source rect is given in image coordinates, not page coordinates; the proxy adds its own
  // offset on the page.
  part.source = TRect(0, 0, 10, 10);
  ExpectPattern(DrawAt(*proxy, 200, 100, &part), 200, 100, 10, 10, 0, 0);

  float u, v, su, sv;
  // rotated starts out true, so the check below shows that the call sets it to false for an
  // upright proxy.
  bool rotated = true;
  EXPECT_TRUE(proxy->GetTexCoordTransform(u, v, su, sv, rotated));
  // Each value is the rect divided by the 64-pixel page: 5 / 64 and 7 / 64 for the offset, 30 / 64
  // and 20 / 64 for the extent.
  EXPECT_FLOAT_EQ(u, 5.0f / 64);
  EXPECT_FLOAT_EQ(v, 7.0f / 64);
  EXPECT_FLOAT_EQ(su, 30.0f / 64);
  EXPECT_FLOAT_EQ(sv, 20.0f / 64);
  EXPECT_FALSE(rotated);
}

TEST_F(ProxyTextureTest, TurnedProxyReportsAndDrawsTheImageUpright) {
  std::shared_ptr<TSurfaceTexture> page = TSurfaceTexture::CreateEmpty(64, 64, true, 0, false);
  std::shared_ptr<TSurfaceTexture> image = PatternTexture(40, 20);
  // The 40 x 20 image is written turned into the page at (3, 2), so it covers 20 x 40 page pixels.
  // That is exactly the proxy rect (3, 2)-(23, 42), yet the proxy reports width 40 and height 20.
  TTextureAtlasData::CopyPixelsRotated(page, 3, 2, TRect(0, 0, 40, 20), image);
  std::shared_ptr<TProxyTexture> proxy = TProxyTexture::Create("b.png", TRect(3, 2, 23, 42), true, page);
  ASSERT_TRUE(proxy);
  EXPECT_TRUE(proxy->IsRotated());
  EXPECT_EQ(proxy->GetWidth(), 40);
  EXPECT_EQ(proxy->GetHeight(), 20);
  ExpectPattern(DrawAt(*proxy, 100, 100), 100, 100, 40, 20, 0, 0);

  // Parts are asked for upright; each comes out as that part of the image.
  const TRect parts[] = {TRect(0, 0, 10, 10), TRect(25, 4, 40, 12), TRect(3, 10, 9, 20)};
  for (const TRect& r : parts) {
    SCOPED_TRACE(::testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
    TDrawParams part;
    part.flags = TTexture::kUseSource;
    part.source = r;
    // Each part's expected origin is its own top-left corner in the image. For example, (25,
    // 4)-(40, 12) must show pattern pixels x 25..39 and y 4..11 at (200, 100).
    ExpectPattern(DrawAt(*proxy, 200, 100, &part), 200, 100, r.right - r.left, r.bottom - r.top, r.left, r.top);
  }
}

TEST_F(ProxyTextureTest, HoldsNoPixelsAndIsFoundByItsNames) {
  std::shared_ptr<TSurfaceTexture> page = TSurfaceTexture::CreateEmpty(16, 16, true, 0, false);
  // Without a page, Create returns nothing.
  EXPECT_FALSE(TProxyTexture::Create("x.png", TRect(0, 0, 4, 4), false, nullptr));
  std::shared_ptr<TProxyTexture> proxy =
      TProxyTexture::Create("Art/C.png?norotate,slow", TRect(0, 0, 4, 4), false, page);
  ASSERT_TRUE(proxy);
  EXPECT_STREQ(proxy->GetTypeName(), "TProxyTexture");
  EXPECT_EQ(proxy->GetLoadState(), TAsset::kLoaded);
  EXPECT_TRUE(proxy->IsNoRotate());
  EXPECT_EQ(proxy->GetFileName(), TString("Art/C.png?norotate,slow"));
  // Lookup ignores case and the text after '?', so both spellings reach the proxy created as
  // "Art/C.png?norotate,slow".
  EXPECT_EQ(TTexture::GetTexture("art/c.png"), proxy);
  EXPECT_EQ(TTexture::GetTexture("art/c.png?norotate,slow"), proxy);
  EXPECT_EQ(TProxyTexture::Resolve("art/c.png"), proxy);
  EXPECT_EQ(TSurfaceTexture::FromTexture(proxy), page);
  EXPECT_EQ(TProxyTexture::SourceOf(proxy), page);
  EXPECT_FALSE(TProxyTexture::SourceOf(page));
  // IsSlow is false even though the name carries "slow".
  EXPECT_FALSE(proxy->IsSlow());
  EXPECT_TRUE(proxy->HasAlpha());

  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  // The proxy refuses Lock and Save, and after Clear it reports a 0 x 0 surface.
  EXPECT_FALSE(proxy->Lock(pixels, pitch, 1));
  EXPECT_FALSE(proxy->IsLocked());
  EXPECT_FALSE(proxy->Save("shot.png", 90));
  proxy->Clear();
  int w = -1, h = -1;
  proxy->GetSurfaceSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

}  // namespace
}  // namespace VK50::testing
