/*
 * Tests for the sprite tree, which are drawn through the render test fixture and read back as
 * pixels. Each sprite draws its children sorted by layer. Children of negative layer are drawn
 * before the parent and the rest after it, and a depth argument limits how many levels are drawn.
 * Bounds and hit tests walk the same tree with composed transforms. A text sprite adds a text
 * graphic drawn after its texture.
 */
#include "core/sprite/TSprite.h"

#include <gtest/gtest.h>

#include "tests/common/SpriteRenderSupport.h"
#include "core/sprite/TTextSprite.h"

namespace {

using namespace VK50;
using sprite_test::kBlue;
using sprite_test::kCyan;
using sprite_test::kGreen;
using sprite_test::kRed;
using sprite_test::kYellow;

class SpriteTest : public sprite_test::SpriteRenderTest {
 protected:
  // A sprite showing a w x h texture of one colour with its top-left corner
  // at (x, y) of its parent.
  std::shared_ptr<TSprite> Box(std::int32_t layer, std::uint32_t argb, float x, float y, int w = 8, int h = 8) {
    auto sprite = std::make_shared<TSprite>(layer);
    sprite->SetTexture(Solid(w, h, argb));
    // With kUseAnchor the texture's top-left corner sits at the position. Elements 6 and 7 of the
    // matrix are its translation.
    sprite->GetTransform().flags = TTexture::kUseAnchor;
    sprite->GetTransform().transform[6] = x;
    sprite->GetTransform().transform[7] = y;
    return sprite;
  }
  // Drawing starts from an identity transform. A depth of -1 means no limit.
  d3d9test::Pixels DrawTree(const std::shared_ptr<TSprite>& sprite, int depth) {
    return Render([&] { sprite->Draw(TDrawTransform(), depth); });
  }
};

TEST_F(SpriteTest, ChildrenDrawByLayerAroundTheParent) {
  // Each quad overlaps the next by 4 pixels; the later drawn one shows there.
  std::shared_ptr<TSprite> parent = Box(0, kRed, 100, 100);
  std::shared_ptr<TSprite> five = Box(5, kBlue, 8, 0);
  std::shared_ptr<TSprite> behind = Box(-1, kGreen, -4, 0);
  std::shared_ptr<TSprite> zero = Box(0, kYellow, 4, 0);
  parent->AddChild(false, five);
  parent->AddChild(false, behind);
  parent->AddChild(false, zero);
  ASSERT_EQ(parent->GetChildren().size(), 3u);
  // Sorting by layer puts the layer -1 child first, ahead of layers 0 and 5.
  EXPECT_EQ(parent->GetChildren()[0], behind);
  EXPECT_EQ(behind->GetParent(), parent.get());
  // Adding a child again changes nothing.
  parent->AddChild(false, behind);
  EXPECT_EQ(parent->GetChildren()[0], behind);
  const d3d9test::Pixels pixels = DrawTree(parent, -1);
  EXPECT_EQ(pixels.At(97, 102) & 0xffffffu, kGreen & 0xffffffu);   // behind alone
  EXPECT_EQ(pixels.At(101, 102) & 0xffffffu, kRed & 0xffffffu);     // parent over the layer -1 child
  EXPECT_EQ(pixels.At(105, 102) & 0xffffffu, kYellow & 0xffffffu);  // layer 0 over the parent
  EXPECT_EQ(pixels.At(109, 102) & 0xffffffu, kBlue & 0xffffffu);    // layer 5 over layer 0
  // Equal layers keep the order they were added in.
  std::shared_ptr<TSprite> alsoZero = Box(0, kCyan, 6, 0);
  parent->AddChild(false, alsoZero);
  // The new layer 0 child goes after the existing layer 0 child and before the layer 5 one, at
  // index 2.
  EXPECT_EQ(parent->GetChildren()[2], alsoZero);
  EXPECT_TRUE(parent->RemoveChild(alsoZero));
  EXPECT_EQ(alsoZero->GetParent(), nullptr);
  EXPECT_FALSE(parent->RemoveChild(alsoZero));
}

TEST_F(SpriteTest, KeepOrderLeavesTheListAsAdded) {
  // Behind the parent go only the leading children of negative layer.
  std::shared_ptr<TSprite> parent = Box(0, kRed, 100, 100);
  // With keepOrder true the list stays as added: yellow first, then green.
  parent->AddChild(true, Box(0, kYellow, 20, 0));
  parent->AddChild(true, Box(-1, kGreen, 0, 0));
  const d3d9test::Pixels pixels = DrawTree(parent, -1);
  // Green is not a leading child, so it is drawn after the parent and shows over red.
  EXPECT_EQ(pixels.At(102, 102) & 0xffffffu, kGreen & 0xffffffu);
  EXPECT_EQ(Covered(pixels, kYellow), TRect(120, 100, 128, 108));
}

TEST_F(SpriteTest, DepthLimitsTheDrawnLevels) {
  std::shared_ptr<TSprite> root = Box(0, kRed, 100, 100);
  std::shared_ptr<TSprite> child = Box(0, kGreen, 20, 0);
  std::shared_ptr<TSprite> grandchild = Box(0, kBlue, 20, 0);
  root->AddChild(false, child);
  child->AddChild(false, grandchild);
  struct Case {
    int depth;
    bool child, grandchild;
  };
  // A depth of 0 draws the root alone, 1 adds its children, and -1 draws every level. The
  // grandchild is offset 20 from the child, which is at 120, so it lands at 140.
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{-1, true, true}}) {
    SCOPED_TRACE(c.depth);
    const d3d9test::Pixels pixels = DrawTree(root, c.depth);
    EXPECT_EQ(Covered(pixels, kRed), TRect(100, 100, 108, 108));
    EXPECT_EQ(Covered(pixels, kGreen) == TRect(120, 100, 128, 108), c.child);
    EXPECT_EQ(Covered(pixels, kBlue) == TRect(140, 100, 148, 108), c.grandchild);
  }
}

TEST_F(SpriteTest, BoundsAndBoxHitTest) {
  std::shared_ptr<TSprite> empty = TSprite::Create();
  // A sprite with nothing to draw reports this inverted rectangle, with min above max, as its
  // empty bounds.
  EXPECT_EQ(empty->GetBounds(TDrawTransform(), -1), TRect(10000000, 10000000, -10000000, -10000000));
  EXPECT_FALSE(empty->HitTest(TVec2(0, 0), TDrawTransform(), -1, -1));

  std::shared_ptr<TSprite> tall = Box(0, kRed, 0, 0, 10, 100);
  EXPECT_EQ(tall->GetBounds(TDrawTransform(), -1), TRect(0, 0, 10, 100));
  struct Case {
    float x, y;
    bool hit;
  };
  // With alpha -1 the box is tested. Across, a point hits from x = -16 up to but not including 26,
  // which is 16 pixels on each side of the 10-pixel width. Down, only y = 0 to 99 hits.
  for (const Case& c : {Case{-16, 0, true}, Case{-17, 0, false}, Case{25.9f, 99, true}, Case{26, 50, false},
                        Case{5, -1, false}, Case{5, 100, false}}) {
    EXPECT_EQ(tall->HitTest(TVec2(c.x, c.y), TDrawTransform(), -1, -1), c.hit) << c.x << "," << c.y;
  }
  // A child widens the parent's bounds; an invisible sprite is never hit.
  empty->AddChild(false, tall);
  EXPECT_EQ(empty->GetBounds(TDrawTransform(), -1), TRect(0, 0, 10, 100));
  // At depth 0 the child is left out, so the empty sentinel comes back.
  EXPECT_EQ(empty->GetBounds(TDrawTransform(), 0), TRect(10000000, 10000000, -10000000, -10000000));
  tall->SetVisible(false);
  EXPECT_FALSE(tall->HitTest(TVec2(5, 5), TDrawTransform(), -1, -1));
  // Visibility affects hit tests but not bounds.
  EXPECT_EQ(empty->GetBounds(TDrawTransform(), -1), TRect(0, 0, 10, 100));
}

TEST_F(SpriteTest, PixelHitTestReadsTheDrawnAlpha) {
  // Left half opaque, right half alpha 240.
  auto sprite = TSprite::Create(Image(8, 8, [](int x, int) { return x < 4 ? 0xffff0000u : 0xf0ff0000u; }));
  sprite->GetTransform().flags = TTexture::kUseAnchor;
  const TDrawTransform at(TVec2(50, 50));
  // A threshold of 255 hits on the opaque left half.
  EXPECT_TRUE(sprite->HitTest(TVec2(51, 52), at, 255, -1));
  EXPECT_FALSE(sprite->HitTest(TVec2(70, 52), at, 1, -1));  // outside the bounds
  // Alpha 240 meets a threshold of 240 but not 250.
  EXPECT_TRUE(sprite->HitTest(TVec2(56, 52), at, 240, -1));
  EXPECT_FALSE(sprite->HitTest(TVec2(56, 52), at, 250, -1));
  // "16bitmode" drops a threshold above 240 to a multiple of 16, so 250 lets
  // 240 hit.
  EXPECT_EQ(TSprite::HitThreshold(250, "1"), 240);
  EXPECT_EQ(TSprite::HitThreshold(250, ""), 250);
  EXPECT_EQ(TSprite::HitThreshold(240, "1"), 240);
  // The hit target lives while sprites do.
  EXPECT_GT(TSprite::GetLiveCount(), 0);
}

TEST_F(SpriteTest, TextSpriteDrawsItsTextureAndTextGraphic) {
  VK50::testing::TRecordingText::Install();
  std::shared_ptr<TTextSprite> text =
      TTextSprite::Create(100, TTextSprite::kCentre | TTextSprite::kBottom, "", 12, TColor(1, 1, 1, 1), 3);
  // Clearing the factory right after Create leaves the graphic checked below as the one made while
  // the recording factory was installed.
  TTextGraphic::SetFactory(nullptr);
  EXPECT_STREQ(text->GetClassName(), "TTextSprite");
  EXPECT_TRUE(text->IsA(TSprite::TypeIdentity()));
  EXPECT_EQ(text->GetLayer(), 3);
  // With a width of 100, kCentre puts the origin at x = 50, and kBottom leaves y at 0.
  EXPECT_FLOAT_EQ(text->GetOriginX(), 50);
  EXPECT_FLOAT_EQ(text->GetOriginY(), 0);
  text->SetText("Hollowmere");
  auto* graphic = dynamic_cast<VK50::testing::TRecordingText*>(text->GetTextGraphic());
  ASSERT_NE(graphic, nullptr);
  EXPECT_STREQ(graphic->GetText().Data(), "Hollowmere");
  EXPECT_EQ(graphic->GetFlags(), TTextSprite::kCentre | TTextSprite::kBottom);
  EXPECT_EQ(graphic->GetSize(), 12);
  // A text sprite with no texture has empty bounds: the text is not counted.
  EXPECT_EQ(text->GetBounds(TDrawTransform(), -1), TRect(10000000, 10000000, -10000000, -10000000));
  text->SetTexture(Solid(8, 8, kCyan));
  text->GetTransform().transform[6] = 200;
  text->GetTransform().transform[7] = 200;
  text->GetTransform().transform.Scale(2);
  // Without kUseAnchor the texture is centred on the position. Scaled by 2, the 8-pixel square
  // spans 200 ± 8.
  EXPECT_EQ(Covered(DrawTree(text, -1), kCyan), TRect(192, 192, 208, 208));
  // The text is drawn after the texture, at the position less its origin,
  // scaled with the sprite.
  EXPECT_EQ(graphic->mDraws, 1);
  // The text goes at 200 - 50 = 150 across and 200 - 0 = 200 down.
  EXPECT_FLOAT_EQ(graphic->mLastX, 150);
  EXPECT_FLOAT_EQ(graphic->mLastY, 200);
  EXPECT_FLOAT_EQ(graphic->mLastScale, 2);
  EXPECT_FALSE(graphic->mLastAbsolute);
  text->GetTransform().transform = TMat3();
  text->GetTransform().transform[6] = 200;
  text->GetTransform().transform[7] = 200;
  // With the scale reset, the square spans 200 ± 4.
  EXPECT_EQ(text->GetBounds(TDrawTransform(), -1), TRect(196, 196, 204, 204));
  // The box of the bounds, whether visible or not.
  text->SetVisible(false);
  EXPECT_TRUE(text->HitTest(TVec2(196, 203), TDrawTransform(), 200, -1));
  // The right edge at 204 is outside, and no horizontal margin is added here.
  EXPECT_FALSE(text->HitTest(TVec2(204, 200), TDrawTransform(), -1, -1));
}

TEST(SpriteTransform, ComposeTakesTheChildsOwnValues) {
  TDrawTransform child(TVec2(10, 0), 0.5f, 2, TTexture::kMirrorX | TTexture::kUseAnchor);
  TDrawTransform parent(TVec2(100, 50), 0.5f, 1, TTexture::kMirrorX | TTexture::kMirrorY);
  parent.mode = 2;
  const TDrawTransform t = TSprite::ComposeTransform(child, parent);
  // The child's scale of 2 and offset of (10, 0) give (12, 2), and the parent adds (100, 50).
  EXPECT_EQ(t.transform.Transform(TVec2(1, 1)).x, 112);
  EXPECT_EQ(t.transform.Transform(TVec2(1, 1)).y, 52);
  // The factors multiply: 0.5 × 0.5.
  EXPECT_FLOAT_EQ(t.factor, 0.25f);
  // kMirrorX set in both cancels, kMirrorY comes from the parent, and kUseAnchor comes from the
  // child.
  EXPECT_EQ(t.flags, static_cast<std::int32_t>(TTexture::kMirrorY | TTexture::kUseAnchor));
  EXPECT_EQ(t.mode, 2);
  child.mode = 0;
  // The child's own mode of 0 wins over the parent's mode of 2.
  EXPECT_EQ(TSprite::ComposeTransform(child, parent).mode, 0);
}

}  // namespace
