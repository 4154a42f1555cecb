/*
 * Tests how TAnimatedSprite draws frames of the door animated texture that the fixture loads
 * through AddDoor and TAnimatedTexture::Get. Each sprite keeps its own frame even when sprites
 * share one texture. Timelines advance against a clock the tests set by hand, and a timeline
 * keyframe can hand the sprite another texture. IsAnimationPlaying is checked across a sprite's
 * children by depth. DoorSprite binds the shared clock before the texture, so PlayAnimation on any
 * door sprite reads the fixture's time.
 */
#include "core/sprite/TAnimatedSprite.h"

#include <gtest/gtest.h>

#include "tests/common/SpriteRenderSupport.h"

namespace {

using namespace VK50;
using sprite_test::kBlue;
using sprite_test::kGrey;
using sprite_test::kRed;
using sprite_test::kWhite;

class AnimatedSpriteTest : public sprite_test::SpriteRenderTest {
 protected:
  void SetUp() override {
    SpriteRenderTest::SetUp();
    AddDoor();
    mDoor = TAnimatedTexture::Get("anim/door", true);
    ASSERT_TRUE(mDoor);
    mClock = TClock::Create();  // never started: the tests set its time
  }
  void TearDown() override {
    mDoor.reset();
    SpriteRenderTest::TearDown();
  }
  // Entries 6 and 7 of the transform act as the translation: a sprite placed at (200, 100) draws
  // its 4x4 frame over (200, 100)..(204, 104).
  std::shared_ptr<TAnimatedSprite> DoorSprite(float x, float y) {
    std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create();
    sprite->SetAnimationClock(mClock);
    sprite->SetTexture(mDoor);
    sprite->GetTransform().transform[6] = x;
    sprite->GetTransform().transform[7] = y;
    return sprite;
  }

  std::shared_ptr<TAnimatedTexture> mDoor;
  std::shared_ptr<TClock> mClock;
};

TEST_F(AnimatedSpriteTest, FramesWithoutAndWithATexture) {
  std::shared_ptr<TAnimatedSprite> bare = TAnimatedSprite::Create();
  // With no texture, a sprite reports a single frame, and PlayAnimation makes no animation
  // instance because there is no timeline to look up.
  EXPECT_EQ(bare->GetFrameCount(), 1);
  EXPECT_STREQ(bare->GetClassName(), "TAnimatedSprite");
  bare->PlayAnimation("walk");
  EXPECT_FALSE(bare->GetAnimationInstance());
  // A texture that is not animated.
  bare->SetTexture(Solid(4, 4, kRed));
  EXPECT_FALSE(bare->GetAnimatedTexture());
  EXPECT_EQ(bare->GetFrameCount(), 1);

  std::shared_ptr<TAnimatedSprite> door = DoorSprite(100, 100);
  // The door has seven frames; SetFrame(-2) is out of range and leaves frame 3, while -1 is
  // accepted and draws nothing at all.
  EXPECT_EQ(door->GetFrameCount(), 7);
  door->SetFrame(3);
  door->SetFrame(-2);
  EXPECT_EQ(door->GetFrame(), 3);
  door->SetFrame(-1);
  EXPECT_EQ(door->GetFrame(), -1);
  const d3d9test::Pixels nothing = Render([&] { door->Draw(TDrawTransform(), -1); });
  EXPECT_EQ(Covered(nothing, kRed), TRect());
  EXPECT_EQ(Covered(nothing, kGrey), TRect());
}

TEST_F(AnimatedSpriteTest, SpritesSharingATextureDrawTheirOwnFrames) {
  std::shared_ptr<TAnimatedSprite> a = DoorSprite(100, 100);
  std::shared_ptr<TAnimatedSprite> b = DoorSprite(200, 100);
  a->SetFrame(2);
  b->SetFrame(5);
  const d3d9test::Pixels pixels = Render([&] {
    a->Draw(TDrawTransform(), -1);
    b->Draw(TDrawTransform(), -1);
  });
  // b's frame 5 is a blue 4x4 square at b's own position, so a's frame 2 does not leak into b.
  EXPECT_EQ(Covered(pixels, kBlue), TRect(200, 100, 204, 104));
  // Frame 2 is drawn at half alpha: grey-white, not white.
  EXPECT_EQ(Covered(pixels, kWhite), TRect());
  EXPECT_NE(pixels.At(101, 101) & 0xffffffu, 0u);
  // Bounds and box hits use the sprite's frame with its registration point.
  a->SetFrame(0);
  // Frame 0 is 40x60 with its registration point at (10, 20), so at (100, 100) its bounds run
  // 90..130 by 80..140.
  EXPECT_EQ(a->GetBounds(TDrawTransform(), -1), TRect(90, 80, 130, 140));
  EXPECT_EQ(b->GetBounds(TDrawTransform(), -1), TRect(200, 100, 204, 104));
  // (91, 81) lies one pixel inside the top-left corner of those bounds and hits with either value
  // of the third argument.
  EXPECT_TRUE(a->HitTest(TVec2(91, 81), TDrawTransform(), -1, -1));
  EXPECT_TRUE(a->HitTest(TVec2(91, 81), TDrawTransform(), 255, -1));
  // The own transform is left as it was.
  EXPECT_EQ(a->GetTransform().flags, 0);
}

// The frame follows the clock only when the sprite draws: GetFrame is read after each Render,
// giving frame 3 at time 0 and frame 5 at time 60.
TEST_F(AnimatedSpriteTest, TimelinePlaysThroughDraws) {
  std::shared_ptr<TAnimatedSprite> sprite = DoorSprite(300, 300);
  mClock->SetTime(0);
  sprite->PlayAnimation("walk");
  ASSERT_TRUE(sprite->GetAnimationInstance());
  EXPECT_TRUE(sprite->IsAnimationPlaying(0));
  EXPECT_EQ(Covered(Render([&] { sprite->Draw(TDrawTransform(), -1); }), kGrey), TRect(300, 300, 304, 304));
  EXPECT_EQ(sprite->GetFrame(), 3);
  mClock->SetTime(60);
  EXPECT_EQ(Covered(Render([&] { sprite->Draw(TDrawTransform(), -1); }), kBlue), TRect(300, 300, 304, 304));
  EXPECT_EQ(sprite->GetFrame(), 5);
  // By time 200 the walk timeline has ended, so playing stops and the last frame, 5, stays.
  mClock->SetTime(200);
  Render([&] { sprite->Draw(TDrawTransform(), -1); });
  EXPECT_FALSE(sprite->IsAnimationPlaying(0));
  EXPECT_EQ(sprite->GetFrame(), 5);
  // An unknown timeline stops the animation and keeps the frame.
  sprite->PlayAnimation("walk");
  sprite->PlayAnimation("nothing");
  EXPECT_FALSE(sprite->GetAnimationInstance());
  EXPECT_EQ(sprite->GetFrame(), 5);
}

TEST_F(AnimatedSpriteTest, SwitchIntoAnotherTextureHandsItToTheSprite) {
  // The lamp has one red 4x4 frame. Its glow timeline reaches frame 1 at time 50, then switches to
  // the door's walk timeline; the entities escape the angle brackets inside the XML attribute.
  mFiles.Add("anim/lamp.xml", R"(<lamp><img name="lamp.png"/><framelist><frame w="4" h="4"/></framelist>
      <timeline name="glow"><keyframe frame="1" time="50"/>
        <keyframe switchtotimeline="anim/door&lt;walk&gt;"/></timeline></lamp>)");
  mFiles.Add("anim/lamp.png", "x");
  std::shared_ptr<TSurfaceTexture> lampImage = Solid(4, 4, kRed);
  mAssets->RegisterAsset("anim/lamp.png?noqueue", false, lampImage);
  std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create();
  sprite->SetAnimationClock(mClock);
  sprite->SetTexture(TAnimatedTexture::Get("anim/lamp", true));
  mClock->SetTime(0);
  sprite->PlayAnimation("glow");
  sprite->GetTransform().transform[6] = 300;
  sprite->GetTransform().transform[7] = 300;
  EXPECT_EQ(Covered(Render([&] { sprite->Draw(TDrawTransform(), -1); }), kRed), TRect(300, 300, 304, 304));
  mClock->SetTime(49);
  // At time 49 the keyframe at 50 has not been reached, so the lamp still shows.
  Render([&] { sprite->Draw(TDrawTransform(), -1); });
  mClock->SetTime(51);
  // The door's "walk" starts on its frame 3.
  EXPECT_EQ(Covered(Render([&] { sprite->Draw(TDrawTransform(), -1); }), kGrey), TRect(300, 300, 304, 304));
  // Past time 50 the switch replaces the sprite's texture with the registered door instance
  // itself, not a copy.
  EXPECT_EQ(sprite->GetAnimatedTexture(), mDoor);
  EXPECT_EQ(sprite->GetFrame(), 3);
}

TEST_F(AnimatedSpriteTest, IsAnimationPlayingLooksDownToTheDepth) {
  std::shared_ptr<TAnimatedSprite> parent = DoorSprite(0, 0);
  std::shared_ptr<TAnimatedSprite> child = DoorSprite(0, 0);
  // Depth 0 checks only the parent, depth 1 also checks its direct children, and -1 reaches the
  // child as well; the plain TSprite child has no animation to report.
  parent->AddChild(false, child);
  parent->AddChild(false, TSprite::Create());
  child->PlayAnimation("walk");
  EXPECT_FALSE(parent->IsAnimationPlaying(0));
  EXPECT_TRUE(parent->IsAnimationPlaying(1));
  EXPECT_TRUE(parent->IsAnimationPlaying(-1));
  child->StopAnimation();
  EXPECT_FALSE(parent->IsAnimationPlaying(1));
}

}  // namespace
