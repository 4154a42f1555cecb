// The item's picture in read-back pixels: the red placeholder, the swap
// cross-fade and the HUD blend at half time, clipping of a plain and of a
// rotated item; the frame weights of a morphing item, the count text and
// its outline markup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "GameWindowFixture.h"
#include "RenderTestSupport.h"
#include "SolidTexture.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "game/items/ItemSeams.h"
#include "game/items/TFontStyle.h"
#include "game/items/TGameItem.h"

using namespace VK50;

namespace {

class ItemDrawTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    mWindows->script->RegisterWindowType("GameItem", &GameItem);
    ResetItemSeams();
    Register("images/common/red.png", 4, 4, 0xffff0000u);
    Register("img/white", 20, 20, 0xffffffffu);
    Register("img/blue", 20, 20, 0xff0000ffu);
    Register("img/green", 10, 10, 0xff00ff00u);
  }
  void TearDown() override {
    ResetItemSeams();
    mWindows.reset();
    mImages.clear();
    RenderTest::TearDown();
  }
  void Register(const char* name, int w, int h, std::uint32_t argb) {
    mImages.push_back(RegisterSolidTexture(*mAssets, name, w, h, argb));
  }
  TGameItem* Make(const std::string& keys) {
    const std::string name = "item" + std::to_string(++mCount);
    lua_State* state = mWindows->script->GetState();
    const std::string text = "MakeDialog { GameItem { name = '" + name + "', morphPhase = 0, " + keys + " } }";
    EXPECT_EQ(luaL_dostring(state, text.c_str()), 0) << lua_tostring(state, -1);
    return TGameItem::Cast(TWindow::FindChild(mWindows->screen, name.c_str(), -1));
  }
  // An item sized by its image gets its size in its first draw, after the
  // frame took its clip: the tests draw from the second frame on.
  d3d9test::Pixels Draw(TGameItem* item) {
    item->LoadImage();
    return DrawFrame([&] { item->DrawTree(); });
  }
  static bool Near(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>((actual >> shift) & 0xff);
      const int e = static_cast<int>((expected >> shift) & 0xff);
      if (std::abs(a - e) > tolerance) return false;
    }
    return true;
  }

  std::unique_ptr<TestWindows> mWindows;
  std::vector<std::shared_ptr<TTexture>> mImages;
  int mCount = 0;
};

TEST_F(ItemDrawTest, AMissingImageShowsTheRedPlaceholderAtItsSizeTimesScale) {
  TGameItem* item = Make("x = 100, y = 100, scale = 2, image = 'img/none'");
  ASSERT_NE(item, nullptr);
  const auto pixels = Draw(item);
  EXPECT_EQ(item->GetWidth(), 8);
  EXPECT_TRUE(item->HasState(itNoPixelMap));
  EXPECT_EQ(pixels.At(100, 100), 0xffff0000u);
  EXPECT_EQ(pixels.At(107, 107), 0xffff0000u);
  EXPECT_EQ(pixels.At(108, 104), 0xff000000u);
}

TEST_F(ItemDrawTest, TheSwapCrossFadeAtHalfTime) {
  TGameItem* item = Make("x = 100, y = 100, image = 'img/white', swapimage = 'img/blue'");
  item->LoadImage();
  item->StartSwapBack(1.0f);
  item->UpdateAnimations(0.5f);
  EXPECT_FLOAT_EQ(item->GetSwapFactor(), 0.5f);
  // White at half alpha over black, then blue at half alpha over that;
  // 2 steps of rounding in the blend.
  EXPECT_TRUE(Near(Draw(item).At(110, 110), 0xff4040bfu, 2)) << std::hex << Draw(item).At(110, 110);
}

TEST_F(ItemDrawTest, TheHudImageBlendsInCentred) {
  TGameItem* item = Make("x = 100, y = 100, image = 'img/white', hudimage = 'img/green', HudImageFactor = 0.5");
  const auto pixels = Draw(item);
  // The 10x10 HUD image sits in the middle of the 20x20 item.
  // Grey from the white image at half alpha, then green at half alpha.
  EXPECT_TRUE(Near(pixels.At(110, 110), 0xff40bf40u, 2)) << std::hex << pixels.At(110, 110);
  EXPECT_TRUE(Near(pixels.At(102, 102), 0xff808080u, 2)) << std::hex << pixels.At(102, 102);
}

TEST_F(ItemDrawTest, ClippingOfAPlainAndOfARotatedItem) {
  // Zoomed with clipping on: nothing outside the rectangle.
  TGameItem* clipped = Make("x = 100, y = 100, image = 'img/white', clip = true");
  clipped->SetZoom(2);
  auto pixels = Draw(clipped);
  EXPECT_EQ(pixels.At(110, 110), 0xffffffffu);
  EXPECT_EQ(pixels.At(95, 110), 0xff000000u);
  // Clipping off: the zoomed picture reaches out.
  TGameItem* open = Make("x = 100, y = 100, image = 'img/white', clip = false");
  open->SetZoom(2);
  pixels = Draw(open);
  EXPECT_EQ(pixels.At(95, 110), 0xffffffffu);
  // Turned, clip unset: the corners reach past the rectangle's sides.
  TGameItem* turned = Make("x = 100, y = 100, image = 'img/white', angle = 45");
  EXPECT_TRUE(turned->NoClip());
  pixels = Draw(turned);
  EXPECT_EQ(pixels.At(97, 110), 0xffffffffu);
  EXPECT_EQ(pixels.At(101, 101), 0xff000000u);
}

TEST_F(ItemDrawTest, PixelHitTestOnATurnedItem) {
  // Left half clear, right half opaque.
  std::shared_ptr<TTexture> half = TTexture::CreateTexture(20, 20, true, 0);
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(half->Lock(pixels, pitch, 2));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) pixels[y * pitch + x] = x < 10 ? 0x00000000u : 0xffffffffu;
  half->Unlock();
  mImages.push_back(half);
  mAssets->RegisterAsset("img/half", false, half);
  TGameItem* item = Make("x = 100, y = 100, image = 'img/half', state = 0x800000 + 1");
  item->LoadImage();
  ASSERT_EQ(item->GetWidth(), 20);
  EXPECT_FALSE(item->HitTest(TPoint{3, 10}));
  EXPECT_TRUE(item->HitTest(TPoint{16, 10}));
  // A press on the clear half is not taken: it goes on to the window below.
  EXPECT_FALSE(item->OnMouseDown(TPoint{3, 10}));
  // Half a turn about the centre swaps the halves.
  item->SetAngle(3.1415927f);
  EXPECT_TRUE(item->HitTest(TPoint{3, 10}));
  EXPECT_FALSE(item->HitTest(TPoint{16, 10}));
  // Without itPixelMap the whole rectangle counts.
  item->SetState(itAvailable);
  EXPECT_TRUE(item->HitTest(TPoint{16, 10}));
}

TEST_F(ItemDrawTest, ARequestedSparkleIsPlacedUnlessSparklesAreOff) {
  TGameItem* item = Make("x = 100, y = 100, w = 20, h = 20, image = 'img/white', sparkle_x = 3, sparkle_y = -2");
  auto fx = CreateItemFxSprite("fx/sparkle.lua");
  ItemSeams().sparkleFx = fx;
  lua_State* state = mWindows->script->GetState();
  luaL_dostring(state, "areSparklesNeeded = 0");
  item->SetSparkleRequested(true);
  Draw(item);
  EXPECT_FALSE(item->IsSparkleRequested());
  EXPECT_FALSE(fx->active);
  EXPECT_EQ(fx->position.x, 0.0f);
  EXPECT_EQ(item->GetLastSparkleTime(), 0u);

  luaL_dostring(state, "areSparklesNeeded = 1");
  item->SetSparkleRequested(true);
  Draw(item);
  EXPECT_TRUE(fx->active);
  EXPECT_EQ(fx->position.x, 113.0f);
  EXPECT_EQ(fx->position.y, 108.0f);
  EXPECT_NE(item->GetLastSparkleTime(), 0u);

  // The item's own sparkle follows itAvailable on an itIspyEffect item.
  item->SetState(itIspyEffect | itTrigger);
  item->ApplyState(itAvailable, 1);
  ASSERT_NE(item->GetSparkleFx(), nullptr);
  EXPECT_STREQ(item->GetSparkleFx()->script.Data(), "fx/sparkling.lua");
  EXPECT_TRUE(item->GetSparkleFx()->active);
  item->ApplyState(itAvailable, 0);
  EXPECT_FALSE(item->GetSparkleFx()->active);
}

TEST_F(ItemDrawTest, MorphFrameWeights) {
  struct Case {
    float age;
    bool looped;
    int a, b;
    float f;
  } cases[] = {
      {0.75f, true, 1, 2, 0.5f},    {0.0f, true, 0, 1, 0.0f},    {2.25f, true, 0, 1, 0.5f},
      {1.75f, true, 3, 0, 0.5f},    {0.999f, false, 1, 2, 0.998f}, {5.0f, false, 2, 3, 0.998f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    const TGameItem::TMorphFrames frames = TGameItem::MorphFrames(c.age, 500, 0, 4, c.looped);
    EXPECT_EQ(frames.a, c.a);
    EXPECT_EQ(frames.b, c.b);
    EXPECT_NEAR(frames.f, c.f, 1e-3);
  }
}

TEST_F(ItemDrawTest, TheCountTextOnlyInTheInventoryAndItsOutline) {
  TGameItem* coin = Make("x = 10, y = 10, image = 'img/white', maxcount = 5, count = 3");
  EXPECT_STREQ(coin->GetCountText().Data(), "");
  coin->SetState(itUsable);
  EXPECT_STREQ(coin->GetCountText().Data(), "3/5");
  coin->SetState(itUsable | itAvailable);
  EXPECT_STREQ(coin->GetCountText().Data(), "");
  coin->SetState(itUsable | itJoinStack);
  EXPECT_STREQ(coin->GetCountText().Data(), "");

  TFontStyle style;
  EXPECT_STREQ(style.WrapWithOutline("3/5").Data(), "3/5");
  style.outlineSize = 2;
  style.outlineColor = TColor(1, 0.5f, 0, 1);
  EXPECT_STREQ(style.WrapWithOutline("3/5").Data(), "<outline color=\"ff7f00ff\" size='2'>3/5");
  // Drawn in the inventory: the frame still shows the picture beneath.
  coin->SetState(itUsable);
  EXPECT_EQ(Draw(coin).At(12, 12), 0xffffffffu);
}

}  // namespace
