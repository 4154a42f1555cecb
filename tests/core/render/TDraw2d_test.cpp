/*
 * Tests the 2D drawing singleton against the Direct3D 9 test device. It checks the primitive type
 * and count each shape sends, and the pixels that circles, rectangles and images light on a 1024
 * by 768 back buffer. It also checks that text is laid out again only when its text or size
 * changes. The fixture sets a full-screen viewport and clip before each test, and TearDown returns
 * the singleton's relative, rotation and scale settings to their defaults, since the singleton
 * outlives each test.
 */
#include "core/render/TDraw2d.h"

#include <cmath>
#include <functional>
#include <vector>

#include "tests/common/RenderTestSupport.h"
#include "core/foundation/TScalar.h"
#include "core/render/TDx9DisplayHandler.h"
#include "core/render/TEffect.h"
#include "core/render/TTextGraphic.h"
#include "core/render/TTexture.h"

namespace VK50::testing {
namespace {

const TRect kFullScreen(0, 0, 1024, 768);

// Inclusive bounds of the pixels that are not black.
struct TBounds {
  // Starting values that any lit pixel replaces; a blank image keeps them, so an empty TBounds
  // means nothing was drawn.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool operator==(const TBounds& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

std::ostream& operator<<(std::ostream& out, const TBounds& b) {
  return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

class Draw2dTest : public RenderTest {
 protected:
  void SetUp() override {
    Start();
    mRenderer->SetViewport(kFullScreen);
    mRenderer->SetClipRect(kFullScreen);
    ASSERT_EQ(TDx9View::GetInstance()->CheckDevice(), D3D_OK);
  }
  void TearDown() override {
    TDraw2d& draw = TDraw2d::GetInstance();
    // The singleton keeps these settings between tests; restoring them stops one test's rotation
    // or scale leaking into the next.
    draw.SetRelative(true);
    draw.SetRotation(0);
    draw.SetScale(1);
    RenderTest::TearDown();
  }

  // Opaque black, so LitBounds counts only what is drawn afterwards.
  void ClearToBlack() { mRenderer->FillRect(kFullScreen, TColor(0, 0, 0, 1), nullptr); }

  TBounds LitBounds() {
    // Queued draws are sent first, or they would be missing from the back buffer.
    mRenderer->Flush();
    const d3d9test::Pixels pixels = BackBuffer();
    TBounds b;
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x)
        if ((pixels.At(x, y) & 0xffffffu) != 0) {
          b.left = std::min(b.left, x);
          b.top = std::min(b.top, y);
          b.right = std::max(b.right, x);
          b.bottom = std::max(b.bottom, y);
        }
    return b;
  }

  std::shared_ptr<TTexture> WhiteTexture() {
    std::shared_ptr<TTexture> texture = TTexture::CreateTexture(4, 4, true, 0);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    // pitch is used in 32-bit texels, as the indexing below shows.
    EXPECT_TRUE(texture->Lock(pixels, pitch, 2));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) pixels[y * pitch + x] = 0xffffffffu;
    texture->Unlock();
    return texture;
  }
};

TEST_F(Draw2dTest, PrimitivesDrawTheirVertexCounts) {
  TDraw2d& draw = TDraw2d::GetInstance();
  std::vector<TVec2> points(1000);
  // Points on a circle of radius 50 around (100, 100), enough for the 999 and 1000 point cases.
  for (int i = 0; i < 1000; ++i) points[i] = TVec2(100 + std::cos(i * 0.01f) * 50, 100 + std::sin(i * 0.01f) * 50);
  struct Case {
    const char* what;
    std::function<void()> run;
    std::vector<std::string> draws;
  };
  // Each case gives the DrawPrimitiveUP calls expected after a flush. A closed 3-point outline
  // draws 3 segments and a 999-point polygon fans into 997 triangles. A circle gives a 14-triangle
  // fan or 16 segments, and 1000 points draw nothing at all.
  const std::vector<Case> cases = {
      {"line", [&] { draw.DrawLine(0xffffffffu, 0, 0, 10, 10); }, {"DrawPrimitiveUP(D3DPT_LINELIST, 1, 24)"}},
      {"closed triangle outline", [&] { draw.DrawPolyline(0xffffffffu, points.data(), 3); },
       {"DrawPrimitiveUP(D3DPT_LINESTRIP, 3, 24)"}},
      {"outline of no points", [&] { draw.DrawPolyline(0xffffffffu, points.data(), 0); }, {}},
      {"outline of 999 points", [&] { draw.DrawPolyline(0xffffffffu, points.data(), 999); },
       {"DrawPrimitiveUP(D3DPT_LINESTRIP, 999, 24)"}},
      {"outline of 1000 points", [&] { draw.DrawPolyline(0xffffffffu, points.data(), 1000); }, {}},
      {"polygon of 999 points", [&] { draw.FillPolygon(0xffffffffu, points.data(), 999); },
       {"DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 997, 24)"}},
      {"polygon of 1000 points", [&] { draw.FillPolygon(0xffffffffu, points.data(), 1000); }, {}},
      {"filled circle", [&] { draw.FillCircle(0xffffffffu, 50, 50, 10); },
       {"DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 14, 24)"}},
      {"circle", [&] { draw.DrawCircle(0xffffffffu, 50, 50, 10); }, {"DrawPrimitiveUP(D3DPT_LINESTRIP, 16, 24)"}},
      // A four-point fan is a quad: the cache batches it as two triangles.
      {"quad", [&] { draw.DrawQuad(0xff0000ffu, 0xffffffffu, points.data()); },
       {"DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, 24)", "DrawPrimitiveUP(D3DPT_LINESTRIP, 4, 24)"}},
      {"disc", [&] { draw.DrawDisc(0xff0000ffu, 0xffffffffu, 50, 50, 10); },
       {"DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 14, 24)", "DrawPrimitiveUP(D3DPT_LINESTRIP, 16, 24)"}},
  };
  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  // Tracing starts after Begin2d so only each case's own calls are recorded.
  Trace(true);
  for (const Case& c : cases) {
    c.run();
    // Flushing per case keeps batched triangles from one case from merging with the next.
    mRenderer->Flush();
    EXPECT_EQ(Only(TakeTrace(), "DrawPrimitiveUP"), c.draws) << c.what;
  }
  mRenderer->End2d();
  // A 3D line list goes through the effect it is given, as format 1.
  ASSERT_TRUE(mRenderer->Begin3d());
  // Drawn inside Begin3d with the singleton's own effect, which becomes the renderer's current
  // effect.
  draw.DrawLineList(TVec3(0, 0, 0), TVec3(1, 1, 1), 0xffffffffu, draw.GetEffect());
  EXPECT_EQ(mRenderer->GetEffect(), draw.GetEffect());
  const std::vector<std::string> trace = TakeTrace();
  EXPECT_EQ(Only(trace, "DrawPrimitiveUP"), std::vector<std::string>{"DrawPrimitiveUP(D3DPT_LINELIST, 1, 24)"});
  EXPECT_EQ(Only(trace, "SetFVF"), std::vector<std::string>{"SetFVF(0x00000142)"});
  mRenderer->End3d();
  mRenderer->EndDraw();
}

TEST_F(Draw2dTest, CirclesAreSixteenGons) {
  TDraw2d& draw = TDraw2d::GetInstance();
  ASSERT_TRUE(mRenderer->BeginDraw());
  ClearToBlack();
  ASSERT_TRUE(mRenderer->Begin2d());
  draw.DrawCircle(0xffffffffu, 200, 200, 40);
  // The outline runs through (200 +- 40, 200) and (200, 200 +- 40); a line's
  // last pixel may be left out.
  const TBounds outline = LitBounds();
  EXPECT_NEAR(outline.left, 160, 1);
  EXPECT_NEAR(outline.top, 160, 1);
  EXPECT_NEAR(outline.right, 240, 1);
  EXPECT_NEAR(outline.bottom, 240, 1);
  d3d9test::Pixels pixels = BackBuffer();
  // The outline leaves the centre black.
  EXPECT_EQ(pixels.At(200, 200), 0xff000000u);
  ClearToBlack();
  draw.FillCircle(0xffffffffu, 200, 200, 40);
  mRenderer->Flush();
  pixels = BackBuffer();
  // Pixel (x, y) is centred on (x + 0.5, y + 0.5): (227, 227) lies 38.9 from
  // the centre, by the corner at 45 degrees; (229, 229) 41.7, outside.
  EXPECT_EQ(pixels.At(200, 200), 0xffffffffu);
  EXPECT_EQ(pixels.At(227, 227), 0xffffffffu);
  EXPECT_EQ(pixels.At(229, 229), 0xff000000u);
  mRenderer->End2d();
  mRenderer->EndDraw();
}

TEST_F(Draw2dTest, RectanglesSetTheFullScreenAndOpenTheirOwnBlock) {
  TDraw2d& draw = TDraw2d::GetInstance();
  ASSERT_TRUE(mRenderer->BeginDraw());
  ClearToBlack();
  mRenderer->SetViewport(TRect(10, 10, 100, 100));
  mRenderer->SetClipRect(TRect(20, 20, 50, 50));
  // The viewport and clip just set are replaced: FillRect draws in its own 2D block over the full
  // screen and leaves 2D mode when done.
  draw.FillRect(TColor(1, 0, 0, 1), TRect(300, 200, 340, 220));
  EXPECT_FALSE(mRenderer->IsIn2d());
  EXPECT_EQ(mRenderer->GetClipRect(), kFullScreen);
  EXPECT_EQ(mRenderer->GetDisplayHandler()->GetViewport(), kFullScreen);
  // The right and bottom edges at 340 and 220 are exclusive, so the last lit pixels are 339 and
  // 219.
  EXPECT_EQ(LitBounds(), (TBounds{300, 200, 339, 219}));
  EXPECT_EQ(BackBuffer().At(320, 210), 0xffff0000u);
  ClearToBlack();
  draw.DrawRect(TColor(0, 1, 0, 1), TRect(300, 200, 340, 220));
  const TBounds outline = LitBounds();
  EXPECT_NEAR(outline.left, 300, 1);
  EXPECT_NEAR(outline.top, 200, 1);
  EXPECT_NEAR(outline.right, 340, 1);
  EXPECT_NEAR(outline.bottom, 220, 1);
  // An outline leaves the inside black.
  EXPECT_EQ(BackBuffer().At(320, 210), 0xff000000u);
  mRenderer->EndDraw();
}

TEST_F(Draw2dTest, ImagesLandWhereTheSettingsPutThem) {
  TDraw2d& draw = TDraw2d::GetInstance();
  std::shared_ptr<TTexture> white = WhiteTexture();
  // A 64 by 32 rectangle centred on (132, 116).
  const TRect d(100, 100, 164, 132);
  const TColor opaque(1, 1, 1, 1);
  // A 32 x 16 grid of two triangles in the destination's own coordinates.
  const TVertex2d mesh[4] = {{0, 0, 0.5f, 0xffffffffu, 0, 0},
                             {32, 0, 0.5f, 0xffffffffu, 1, 0},
                             {32, 16, 0.5f, 0xffffffffu, 1, 1},
                             {0, 16, 0.5f, 0xffffffffu, 0, 1}};
  const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  struct Case {
    const char* what;
    std::function<void()> run;
    TBounds bounds;
  };
  // Cases run in order and settings carry over: relative mode stays off after the absolute case,
  // while rotation and scale apply to one draw only. A quarter turn about the centre gives 32 by
  // 64, so x runs 116 to 147 and y 84 to 147. Half scale gives 32 by 16, at x 116 to 147 and y 108
  // to 123. A horizontal factor of 2 gives 128 wide, at x 68 to 195.
  const std::vector<Case> cases = {
      {"relative: moved to the origin", [&] { draw.DrawImage(d, white, opaque); }, {0, 0, 63, 31}},
      {"absolute", [&] {
         draw.SetRelative(false);
         draw.DrawImage(d, white, opaque);
       }, {100, 100, 163, 131}},
      {"quarter turn about the centre", [&] {
         draw.SetRotation(kPi / 2);
         draw.DrawImage(d, white, opaque);
       }, {116, 84, 147, 147}},
      {"the turn was used once", [&] { draw.DrawImage(d, white, opaque); }, {100, 100, 163, 131}},
      {"half scale", [&] {
         draw.SetScale(0.5f);
         draw.DrawImage(d, white, opaque);
       }, {116, 108, 147, 123}},
      {"twice as wide", [&] { draw.DrawTexturedQuad(d, white, opaque, 2, 1, 0, 0); }, {68, 100, 195, 131}},
      {"transparent", [&] { draw.DrawImage(d, white, TColor(1, 1, 1, 0)); }, {}},
      {"no texture", [&] { draw.DrawImage(d, nullptr, opaque); }, {}},
      {"mesh", [&] { draw.DrawTexturedMesh(white, TRect(200, 300, 232, 316), mesh, 4, indices, 6); },
       {200, 300, 231, 315}},
  };
  ASSERT_TRUE(mRenderer->BeginDraw());
  for (const Case& c : cases) {
    ClearToBlack();
    c.run();
    EXPECT_EQ(LitBounds(), c.bounds) << c.what;
    // Each draw resets rotation and scale and leaves 2D mode, whatever the case set.
    EXPECT_EQ(draw.GetRotation(), 0.0f) << c.what;
    EXPECT_EQ(draw.GetScale(), 1.0f) << c.what;
    EXPECT_FALSE(mRenderer->IsIn2d()) << c.what;
  }
  mRenderer->EndDraw();
}

TEST(Draw2dText, TheTextIsLaidOutOnlyWhenSomethingChanges) {
  // Text graphics made from here on are recording ones; the factory is removed once the graphic is
  // fetched, so nothing made later is recording.
  TRecordingText::Install();
  TDraw2d& draw = TDraw2d::GetInstance();
  draw.DrawText(10, 20, "hello", 12, 0x80112233u);
  auto* text = dynamic_cast<TRecordingText*>(draw.GetTextGraphic());
  TTextGraphic::SetFactory(nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), TString("hello"));
  EXPECT_EQ(text->GetWrapWidth(), 800);
  // For size 12 the box height is 17; size 14 below gives 19.
  EXPECT_EQ(text->GetBoxHeight(), 17);
  EXPECT_EQ(text->GetFlags(), TTextGraphic::kNoWrap);
  EXPECT_EQ(text->GetSize(), 12);
  EXPECT_EQ(text->GetFontName(), TString("__DEFAULT"));
  TColor expected;
  // The packed colour's top byte is alpha and goes last to SetBytes, after red, green and blue.
  expected.SetBytes(0x11, 0x22, 0x33, 0x80);
  EXPECT_EQ(text->GetColor(), expected);
  EXPECT_EQ(text->mDraws, 1);
  EXPECT_EQ(text->mLastX, 10.0f);
  EXPECT_EQ(text->mLastY, 20.0f);
  EXPECT_EQ(text->mLastScale, 1.0f);
  EXPECT_FALSE(text->mLastAbsolute);
  // Later checks count layouts relative to this, whatever the first draw caused.
  const int layouts = text->mLayouts;
  draw.DrawText(30, 40, "hello", 12, 0x80112233u);
  // Only the position changed, so the layout is reused while the draw still happens.
  EXPECT_EQ(text->mLayouts, layouts);
  EXPECT_EQ(text->mDraws, 2);
  draw.DrawText(30, 40, "world", 12, 0x80112233u);
  EXPECT_EQ(text->mLayouts, layouts + 1);
  // A new size changes the box height and the size: two layouts.
  draw.DrawText(30, 40, "world", 14, 0x80112233u);
  EXPECT_EQ(text->GetBoxHeight(), 19);
  EXPECT_EQ(text->mLayouts, layouts + 3);
}

}  // namespace
}  // namespace VK50::testing
