// Image windows: size from the image and scale, image-name options,
// autoscale, and what they draw (pixels read back).
#include "core/gui/TImage.h"

#include <limits>

#include "WidgetTestSupport.h"

namespace {

using namespace VK50;
using namespace widget_test;

class ImageTest : public WidgetTest {
 protected:
  TImage* Make(const std::string& description) {
    // The Bitmap window is cast to TImage, added to the screen and initialised from the
    // description's style table.
    auto* image = static_cast<TImage*>(Bitmap());
    mScreen->AddChild(image, false);
    image->Init(Style(description));
    return image;
  }
};

TEST_F(ImageTest, TheWindowTakesTheImageSizeAtItsScaleRoundedHalfUp) {
  Image("wide.png", 200, 100, kRed);
  Image("odd.png", 301, 101, kRed);
  Image("small.png", 512, 384, kRed);
  Image("long.png", 2048, 768, kRed);
  struct Case {
    const char* description;
    int width, height;
    float scale;
  };
  // Sizes round half up: 301 * 0.5 = 150.5 gives 151. Autoscale picks the smaller factor that fits
  // 1024x768: for 2048x768 that is min(0.5, 1) = 0.5. An explicit scale wins over autoscale. w and
  // h count only when no image is given.
  const Case cases[] = {
      {"{ image = 'wide.png', scale = 1.5 }", 300, 150, 1.5f},
      {"{ image = 'wide.png', scale = 1.5, rotate = true }", 150, 300, 1.5f},
      {"{ image = 'odd.png', scale = 0.5 }", 151, 51, 0.5f},
      {"{ image = 'small.png', autoscale = true }", 1024, 768, 2.0f},
      {"{ image = 'long.png', autoscale = true }", 1024, 384, 0.5f},
      {"{ image = 'small.png', autoscale = true, scale = 2 }", 1024, 768, 2.0f},
      {"{ image = 'wide.png', autoscale = true, scale = 1.5 }", 300, 150, 1.5f},
      {"{ image = 'wide.png', w = 40, h = 30 }", 200, 100, 1.0f},
      {"{ w = 40, h = 30 }", 40, 30, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    TImage* image = Make(c.description);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
    EXPECT_FLOAT_EQ(image->GetScale(), c.scale);
  }
  // Turning an image later exchanges the sides; turning it again is no change.
  TImage* image = Make("{ image = 'wide.png' }");
  // Turning swaps the sides once. Turning an already turned image changes nothing.
  image->SetRotated(true);
  EXPECT_EQ(image->GetRect(), TRect(0, 0, 100, 200));
  image->SetRotated(true);
  EXPECT_EQ(image->GetRect(), TRect(0, 0, 100, 200));
  image->SetRotated(false);
  EXPECT_EQ(image->GetRect(), TRect(0, 0, 200, 100));
}

TEST_F(ImageTest, AScaleWithoutAnIntegerSizeGivesTheNearestSize) {
  Image("wide.png", 200, 100, kRed);
  constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
  const struct {
    const char* description;
    std::int32_t width, height;
  } cases[] = {
      {"{ image = 'wide.png', scale = 1e30 }", kLargest, kLargest},
      {"{ image = 'wide.png', scale = 0/0 }", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    TImage* image = Make(c.description);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
  }
}

TEST_F(ImageTest, AlphaAndMipmapOptionsNameTheImageAndAlphaClearsTheCoverFlag) {
  struct Case {
    const char* description;
    const char* loaded;
    bool covers;
  };
  // alpha and mipmap are added to the loaded name as "?alpha," then "mipmap,". alpha clears
  // kWindowCovers, and so does an image that has its own alpha channel.
  const Case cases[] = {
      {"{ image = 'pic.png' }", "pic.png", true},
      {"{ image = 'pic.png', alpha = true }", "pic.png?alpha,", false},
      {"{ image = 'pic.png', alpha = true, mipmap = true }", "pic.png?alpha,mipmap,", false},
      {"{ image = 'pic.png', mipmap = true }", "pic.png?mipmap,", true},
      {"{ image = 'clear.png' }", "clear.png", false},  // the image has an alpha channel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    // A texture is registered under the exact name expected, so the pointer comparison shows which
    // name was loaded.
    std::shared_ptr<TSurfaceTexture> expected = Image(c.loaded, 8, 8, kRed, 0, -1, TString(c.loaded) == "clear.png");
    TImage* image = Make(c.description);
    EXPECT_EQ(image->GetTexture(), expected);
    EXPECT_EQ((image->GetFlags() & kWindowCovers) != 0, c.covers);
  }
  TImage* image = Make("{ }");
  EXPECT_EQ(image->GetTexture(), nullptr);
  EXPECT_NE(image->GetFlags() & kWindowCovers, 0u) << "opaque until an alpha image is loaded";
  // A TImage reports both the Bitmap and the Window type identities.
  EXPECT_TRUE(image->IsA(TypeIdentityOf(&Bitmap)));
  EXPECT_TRUE(image->IsA(TypeIdentityOf(&Window)));
  EXPECT_EQ(image->GetClassName(), TString("TImage"));
}

TEST_F(ImageTest, DrawsTheImageScaledFlippedOrTurnedAtItsPosition) {
  // 20x10: the left 5 columns red, the rest green.
  Image("half.png", 20, 10, kRed, kGreen, 5);
  struct Probe {
    int x, y;
    std::uint32_t color;
  };
  struct Case {
    const char* description;
    std::vector<Probe> probes;
  };
  // Window at (100, 100): the image at scale 2 covers 40x20 (20x40 turned).
  const Case cases[] = {
      {"{ image = 'half.png', x = 100, y = 100, scale = 2 }",
       {{102, 110, kRed}, {108, 110, kRed}, {112, 110, kGreen}, {138, 118, kGreen}, {141, 110, kBlack},
        {120, 121, kBlack}, {99, 110, kBlack}}},
      {"{ image = 'half.png', x = 100, y = 100, scale = 2, hflip = true }",
       {{102, 110, kGreen}, {128, 110, kGreen}, {132, 110, kRed}, {138, 110, kRed}, {141, 110, kBlack}}},
      {"{ image = 'half.png', x = 100, y = 100, scale = 2, rotate = true }",
       {{110, 102, kRed}, {110, 108, kRed}, {110, 112, kGreen}, {118, 138, kGreen}, {110, 141, kBlack},
        {121, 110, kBlack}}},
      {"{ x = 100, y = 100, w = 40, h = 20 }", {{110, 110, kBlack}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    TImage* image = Make(c.description);
    const d3d9test::Pixels pixels = Frame();
    for (const Probe& p : c.probes) EXPECT_EQ(pixels.At(p.x, p.y), p.color) << p.x << "," << p.y;
    // Each image is removed and destroyed before the next case, so every frame shows one image
    // only.
    mScreen->RemoveChild(image);
    mManager->SafeDestroyWindow(image);
    mManager->DestroyPendingWindows();
  }
}

TEST_F(ImageTest, FlipsMirrorAndTheQuarterTurnTurnsClockwise) {
  // 20x10 in four coloured quarters, at scale 2 from (100, 100): the probes
  // sit in the middle of each quarter of the drawn window.
  QuarterImage("quarters.png", 20, 10);
  struct Case {
    const char* description;
    std::uint32_t topLeft, topRight, bottomLeft, bottomRight;
  };
  const Case cases[] = {
      {"{ image = 'quarters.png', x = 100, y = 100, scale = 2 }", kRed, kGreen, kBlue, kYellow},
      {"{ image = 'quarters.png', x = 100, y = 100, scale = 2, hflip = true }", kGreen, kRed, kYellow, kBlue},
      {"{ image = 'quarters.png', x = 100, y = 100, scale = 2, vflip = true }", kBlue, kYellow, kRed, kGreen},
      {"{ image = 'quarters.png', x = 100, y = 100, scale = 2, hflip = true, vflip = true }", kYellow, kBlue, kGreen,
       kRed},
      // Turned, the window is 20x40: the image's top edge lies on the right.
      {"{ image = 'quarters.png', x = 100, y = 100, scale = 2, rotate = true }", kBlue, kRed, kYellow, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    TImage* image = Make(c.description);
    const TRect r = image->GetScreenRect();
    // Probes sit a quarter of the width or height in from each edge of the drawn window.
    const int left = r.left + (r.right - r.left) / 4, right = r.right - (r.right - r.left) / 4;
    const int top = r.top + (r.bottom - r.top) / 4, bottom = r.bottom - (r.bottom - r.top) / 4;
    const d3d9test::Pixels pixels = Frame();
    EXPECT_EQ(pixels.At(left, top), c.topLeft);
    EXPECT_EQ(pixels.At(right, top), c.topRight);
    EXPECT_EQ(pixels.At(left, bottom), c.bottomLeft);
    EXPECT_EQ(pixels.At(right, bottom), c.bottomRight);
    mScreen->RemoveChild(image);
    mManager->SafeDestroyWindow(image);
    mManager->DestroyPendingWindows();
  }
}

}  // namespace
