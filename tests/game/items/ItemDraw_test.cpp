// The item's picture in read-back pixels: the red placeholder (and a missing
// image looked up once), the swap
// cross-fade and the HUD blend at half time, clipping of a plain and of a
// rotated item; the frame weights of a morphing item (and its frames blended
// into its own target in morph mode 2), the count text and its outline
// markup, and a count text the inventory's offset sets below the picture.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <list>
#include <memory>

#include "GameWindowFixture.h"
#include "tests/common/LogCapture.h"
#include "tests/common/RenderTestSupport.h"
#include "SolidTexture.h"
#include "tests/common/SpriteTestSupport.h"
#include "tests/common/TextTestSupport.h"
#include "core/foundation/TBuffer.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "game/session/TGame.h"
#include "game/items/TFontStyle.h"
#include "game/items/TGameInventory.h"
#include "game/items/TGameItem.h"

using namespace VK50;

namespace {

class ItemDrawTest : public VK50::testing::RenderTest {
 protected:
  void SetUp() override {
    Start();
    mWindows = std::make_unique<TestWindows>();
    mWindows->script->RegisterWindowType("GameItem", &GameItem);
    Register("images/common/red.png", 4, 4, 0xffff0000u);
    Register("img/white", 20, 20, 0xffffffffu);
    Register("img/blue", 20, 20, 0xff0000ffu);
    Register("img/green", 10, 10, 0xff00ff00u);
  }
  void TearDown() override {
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

// An image that does not resolve is looked up and logged once, not at every
// frame's load, until an image is set again.
TEST_F(ItemDrawTest, AMissingImageIsLookedUpAndLoggedOnceUntilAnImageIsSetAgain) {
  TGameItem* item = Make("x = 10, y = 10, image = 'img/white'");
  ASSERT_NE(item, nullptr);
  Draw(item);
  LogCapture log;
  const auto misses = [&] {
    int count = 0;
    for (const std::string& line : log.Take()) count += line.find("img/none") != std::string::npos ? 1 : 0;
    return count;
  };
  const int before = item->GetImageLookupCount();
  item->SetImagePath("img/none");
  for (int frame = 0; frame < 5; ++frame) Draw(item);
  EXPECT_EQ(item->GetImageLookupCount(), before + 1);
  EXPECT_EQ(item->GetTexture(), nullptr);
  EXPECT_EQ(misses(), 1);

  // Set again, the same name is looked up (and logged) once more.
  item->SetImagePath("img/none");
  for (int frame = 0; frame < 5; ++frame) Draw(item);
  EXPECT_EQ(item->GetImageLookupCount(), before + 2);
  EXPECT_EQ(misses(), 1);

  item->SetImagePath("img/blue");
  EXPECT_NE(item->GetTexture(), nullptr);
  EXPECT_EQ(Draw(item).At(15, 15), 0xff0000ffu);
  EXPECT_EQ(misses(), 0);
}

TEST_F(ItemDrawTest, TheImageScreenshotShowsTheScreenGrabAndRecordsItsOwner) {
  std::shared_ptr<TTexture> grab = TTexture::CreateTexture(12, 6, true, 0);
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(grab->Lock(pixels, pitch, 2));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) pixels[y * pitch + x] = 0xff00ff00u;
  grab->Unlock();
  TGameItem::SetScreenGrab(grab);
  TGameItem* item = Make("x = 100, y = 100, image = 'screenshot'");
  ASSERT_NE(item, nullptr);
  const auto frame = Draw(item);
  EXPECT_EQ(item->GetTexture(), grab);
  EXPECT_EQ(item->GetWidth(), 12);
  EXPECT_FALSE(item->HasState(itNoPixelMap));
  EXPECT_EQ(frame.At(111, 105), 0xff00ff00u);
  EXPECT_EQ(TGameItem::GetScreenGrabOwner(), item->GetName());
  TGameItem::SetScreenGrab(nullptr);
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
  // Clipping off but by the parent: the zoomed picture stops at the
  // parent's sides (100..115 across).
  lua_State* state = mWindows->script->GetState();
  ASSERT_EQ(luaL_dostring(state, "MakeDialog { Window { name = 'frame', x = 100, y = 100, w = 15, h = 40, "
                                 "GameItem { name = 'inner', image = 'img/white', clip = false, "
                                 "clipByParent = true, morphPhase = 0 } } }"),
            0);
  TGameItem* inner = TGameItem::Cast(TWindow::FindChild(mWindows->screen, "inner", -1));
  ASSERT_NE(inner, nullptr);
  inner->SetZoom(2);
  pixels = Draw(inner);
  EXPECT_EQ(pixels.At(112, 110), 0xffffffffu);
  EXPECT_EQ(pixels.At(97, 110), 0xff000000u);
  EXPECT_EQ(pixels.At(118, 110), 0xff000000u);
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
  // The game's shared sparkle is the one placed.
  TGame game;
  SetScreenInputLocked(false);
  const std::shared_ptr<TFxSprite> fx = game.GetSparkleFx();
  ASSERT_NE(fx, nullptr);
  lua_State* state = mWindows->script->GetState();
  luaL_dostring(state, "areSparklesNeeded = 0");
  item->SetSparkleRequested(true);
  Draw(item);
  EXPECT_FALSE(item->IsSparkleRequested());
  EXPECT_FALSE(fx->IsActive());
  EXPECT_EQ(fx->GetTransform().transform[6], 0.0f);
  EXPECT_EQ(item->GetLastSparkleTime(), 0u);

  luaL_dostring(state, "areSparklesNeeded = 1");
  item->SetSparkleRequested(true);
  Draw(item);
  EXPECT_TRUE(fx->IsActive());
  EXPECT_EQ(fx->GetTransform().transform[6], 113.0f);
  EXPECT_EQ(fx->GetTransform().transform[7], 108.0f);
  EXPECT_NE(item->GetLastSparkleTime(), 0u);

  // The item's own sparkle follows itAvailable on an itIspyEffect item.
  item->SetState(itIspyEffect | itTrigger);
  item->ApplyState(itAvailable, 1);
  ASSERT_NE(item->GetSparkleFx(), nullptr);
  EXPECT_STREQ(item->GetSparkleFx()->GetFolder().Data(), "fx") << "made from fx/sparkling.lua";
  EXPECT_TRUE(item->GetSparkleFx()->IsActive());
  item->ApplyState(itAvailable, 0);
  EXPECT_FALSE(item->GetSparkleFx()->IsActive());
}

// A three-frame strip "anim/lamp" (red, green, blue 4 x 4 frames) with a
// looping timeline "glow".
class AnimatedItemTest : public ItemDrawTest {
 protected:
  void SetUp() override {
    ItemDrawTest::SetUp();
    mFiles.Add("anim/lamp.xml", R"(<lamp><img name="lamp.png" w="12" h="4"/><framelist>
        <frame x="0" y="0" w="4" h="4"/><frame x="4" y="0" w="4" h="4"/><frame x="8" y="0" w="4" h="4"/>
        </framelist><timeline name="glow" frametime="50"><keyframe frame="0"/><keyframe frame="2"/></timeline>
        </lamp>)");
    mFiles.Add("anim/lamp.png", "image bytes are not read here");
    Register("anim/lamp.png?noqueue", 12, 4, 0xffff0000u);
  }
  sprite_test::MemoryFiles mFiles;
};

TEST_F(AnimatedItemTest, AnAnimatedItemComesBackWithItsTimelineFrameAndMorph) {
  struct Case {
    int morphTime;
    bool looped, started;
  } cases[] = {{0, true, true}, {500, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.morphTime);
    TGameItem* item = Make("x = 10, y = 10, image = 'img/white'");
    item->SetAnimationAsset("anim/lamp", c.morphTime, c.looped, "glow");
    ASSERT_NE(item->GetSprite(), nullptr);
    if (c.started) item->StartAnimation("glow");
    item->GetSprite()->SetFrame(2);
    item->SetAge(0.75f);
    TBuffer saved;
    item->Serialize(saved);

    TGameItem* fresh = Make("x = 10, y = 10, image = 'img/white'");
    saved.SetPosition(0);
    ASSERT_TRUE(fresh->Deserialize(saved));
    EXPECT_EQ(saved.GetPosition(), saved.GetSize());
    ASSERT_NE(fresh->GetSprite(), nullptr);
    EXPECT_STREQ(fresh->GetSprite()->GetAnimatedTexture()->GetFileName().Data(),
                 item->GetSprite()->GetAnimatedTexture()->GetFileName().Data());
    EXPECT_EQ(fresh->GetSprite()->GetFrame(), 2);
    EXPECT_EQ(fresh->GetMorphTime(), c.morphTime);
    EXPECT_EQ(fresh->IsLooped(), c.looped);
    EXPECT_EQ(fresh->IsStarted(), c.started);
    EXPECT_FLOAT_EQ(fresh->GetAge(), 0.75f);
    EXPECT_TRUE(fresh->HasState(itNoPixelMap));
  }
}

TEST_F(AnimatedItemTest, MorphModeTwoBlendsTheFramesIntoItsTargetAndShowsIt) {
  // Frames red, green and blue.
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(mImages.back()->Lock(pixels, pitch, 2));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) pixels[y * pitch + x] = x < 4 ? 0xffff0000u : x < 8 ? 0xff00ff00u : 0xff0000ffu;
  mImages.back()->Unlock();
  TGameItem* item = Make("x = 10, y = 10, w = 8, h = 8, morphMode = 2");
  item->SetAnimationAsset("anim/lamp", 500, true, "glow");
  const std::shared_ptr<TTexture> target = item->GetTexture();
  ASSERT_TRUE(target != nullptr && target->IsRenderTarget());
  EXPECT_EQ(target->GetWidth(), 4);
  // Ages 0.75 and 0.6 s: frames 1 and 2 at f = 0.5 and 0.2; age 0: frame 0
  // alone. Tolerance 2: each weighted byte is truncated on its own.
  struct Case {
    float age;
    std::uint32_t expected;
  } cases[] = {{0.75f, 0xff007f7fu}, {0.6f, 0xff00cc33u}, {0.0f, 0xffff0000u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    // Whatever the target held before is cleared, not blended under.
    TRenderer::GetInstance()->FillRect(TRect(0, 0, 4, 4), TColor(1, 1, 1, 1), target);
    item->SetAge(c.age);
    item->RenderMorphTarget();
    ASSERT_TRUE(target->Lock(pixels, pitch, 1));
    const std::uint32_t texel = pixels[pitch + 1];
    const int alpha = static_cast<int>(texel >> 24);
    target->Unlock();
    EXPECT_TRUE(Near(texel, c.expected, 2)) << std::hex << texel;
    EXPECT_GE(alpha, 253);
    const auto frame = Draw(item);
    EXPECT_TRUE(Near(frame.At(13, 13), c.expected, 3)) << std::hex << frame.At(13, 13);
    EXPECT_EQ(frame.At(19, 13), 0xff000000u);
  }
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

// The inventory's offset may set the count beside the picture: it is drawn
// whole there, within the bar, not cut at the item's own rectangle.
TEST_F(ItemDrawTest, ACountTextMovedBelowThePictureIsDrawnWholeWithinTheInventory) {
  std::list<std::string> fontFiles;
  VK50::testing::RegisterBoxFont(fontFiles);
  TFontManager fonts;
  InstallTextGraphic(&fonts);
  mWindows->script->RegisterWindowType("GameInventory", &GameInventory);
  lua_State* state = mWindows->script->GetState();
  ASSERT_EQ(luaL_dostring(state, "MakeDialog { GameInventory { x = 0, y = 0, w = 400, h = 200,"
                                 " CountTextFont = { 'fonts/box', 20, Color(0, 255, 0) }, CountTextOffset = { x = 0, y = 30 },"
                                 " GameItem { name = 'coin', x = 100, y = 50, w = 40, h = 40, image = 'img/blue',"
                                 " maxcount = 5, count = 3 } } }"),
            0)
      << lua_tostring(state, -1);
  TGameInventory* inventory = TGameInventory::Get();
  ASSERT_NE(inventory, nullptr);
  TGameItem* coin = TGameItem::Cast(TWindow::FindChild(inventory, "coin", -1));
  ASSERT_NE(coin, nullptr);
  coin->SetState(itUsable);
  coin->LoadImage();
  DrawFrame([&] { inventory->DrawTree(); });
  const TRect green = VK50::testing::LitRect(DrawFrame([&] { inventory->DrawTree(); }), 0x00ff00);
  VK50::testing::ResetTextSystem();
  ASSERT_NE(green.left, INT_MAX) << "no count text drawn";
  // The text's box is the item's (100, 50, 140, 90) moved 30 down: the
  // text ends at its bottom right, below the picture.
  EXPECT_GT(green.top, 90);
  EXPECT_LE(green.right, 139);
  EXPECT_GE(green.bottom, 110) << "the count is cut at the item's rectangle";
  EXPECT_LE(green.bottom, 119);
}

}  // namespace
