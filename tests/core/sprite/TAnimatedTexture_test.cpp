/*
 * Tests how TAnimatedTexture loads from an XML description of an image and its frame list. It
 * covers lookup by name, name options, failed loads, and each frame's rect, registration point,
 * matrix and alpha. It also covers the frame -1 state, the frame handed to the renderer, and
 * frames taken from textures registered under "name[i]" or from an atlas's proxies. Door registers
 * the door description and image through AddDoor before loading it, so tests that need other image
 * options call AddDoor themselves. DrawAt renders a single draw of the current frame and reads the
 * pixels back.
 */
#include "core/sprite/TAnimatedTexture.h"

#include <gtest/gtest.h>

#include "tests/common/SpriteRenderSupport.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TextureSeams.h"

namespace {

using namespace VK50;
using sprite_test::kBlue;
using sprite_test::kGreen;
using sprite_test::kRed;
using sprite_test::kWhite;
using sprite_test::LogCapture;
using sprite_test::ScopedSettings;

class AnimatedTextureTest : public sprite_test::SpriteRenderTest {
 protected:
  std::shared_ptr<TAnimatedTexture> Door() {
    AddDoor();
    std::shared_ptr<TAnimatedTexture> door = TAnimatedTexture::Get("anim/door", true);
    EXPECT_TRUE(door);
    return door;
  }
  // Draws the texture's current frame at (x, y) with the alpha.
  d3d9test::Pixels DrawAt(const std::shared_ptr<TAnimatedTexture>& texture, float x, float y, float alpha = 1) {
    return Render([&] { texture->Draw(x, y, alpha, 1, 0, 0); });
  }
};

TEST_F(AnimatedTextureTest, GetNeedsTheXmlDescription) {
  LogCapture log;
  // Before AddDoor has run, no description exists, so Get answers null rather than an empty
  // texture.
  EXPECT_FALSE(TAnimatedTexture::Get("anim/door", true));
  std::shared_ptr<TAnimatedTexture> door = Door();
  ASSERT_TRUE(door);
  EXPECT_EQ(door->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(door->GetFrameCount(), 7);
  EXPECT_STREQ(door->GetFileName().Data(), "anim/door");
  // After loading, the texture is registered under its name without the extension, and Get with
  // false returns that same instance.
  EXPECT_EQ(TAnimatedTexture::FindRegistered("anim/door"), door);
  EXPECT_EQ(TAnimatedTexture::Get("anim/door", false), door);
  EXPECT_EQ(door->GetImage(), mDoorImage);
  ASSERT_TRUE(door->GetTimeline("walk"));
  EXPECT_EQ(door->GetTimeline("walk")->GetTexture(), door);
  // Timelines are assets too.
  EXPECT_TRUE(door->GetTimeline("walk")->IsA(TAsset::TypeIdentity()));
  EXPECT_STREQ(door->GetTimeline("walk")->GetTypeName(), "TKeyFramedAnimation");
  EXPECT_TRUE(door->IsA(TTexture::TypeIdentity()) && door->IsA(TAsset::TypeIdentity()));
  EXPECT_STREQ(door->GetTypeName(), "TAnimatedTexture");
  // A "mask=" image that does not exist.
  EXPECT_FALSE(TAnimatedTexture::Get("anim/door?mask=nothing.png", true));
}

TEST_F(AnimatedTextureTest, AssetManagerMakesAnimatedTexturesForXmlNames) {
  AddDoor();
  // Loading the ".xml" name through the asset manager also yields an animated texture with all
  // seven door frames.
  std::shared_ptr<TAnimatedTexture> door = TAnimatedTexture::CastShared(mAssets->LoadAsset("anim/door.xml", true, false));
  ASSERT_TRUE(door);
  EXPECT_EQ(door->GetFrameCount(), 7);
}

TEST_F(AnimatedTextureTest, ImageOptionAndNoRotate) {
  // The image named by "image=" comes from the description's folder; the
  // name's options travel with it.
  AddDoor("anim/door_red.png?noqueue,image=door_red.png,norotate");
  mFiles.Add("anim/door_red.png", "x");
  // The image is looked up as "anim/door_red.png" carrying the same options, which is the name
  // AddDoor registered the image under; "norotate" also sets the texture's own flag.
  std::shared_ptr<TAnimatedTexture> door = TAnimatedTexture::Get("anim/door?image=door_red.png,norotate", true);
  ASSERT_TRUE(door);
  EXPECT_EQ(door->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(door->GetImage(), mDoorImage);
  EXPECT_TRUE(door->IsNoRotate());
}

TEST_F(AnimatedTextureTest, FailedLoadsLeaveNoFrames) {
  LogCapture log;
  // Only an ".anm" description, without "animreadoldscript".
  mFiles.Add("anim/old.anm", "ANIM");
  // A bare ".anm" description fails to load and leaves no frames and zero size.
  std::shared_ptr<TAnimatedTexture> old = TAnimatedTexture::Create("anim/old", true);
  EXPECT_EQ(old->GetLoadState(), TAsset::kFailed);
  EXPECT_EQ(old->GetFrameCount(), 0);
  EXPECT_EQ(old->GetWidth(), 0);
  // A description whose image does not exist.
  mFiles.Add("anim/noimage.xml", R"(<a><img name="missing.png"/><framelist><frame w="4" h="4"/></framelist></a>)");
  // A missing image still yields a texture object in the failed state, and drawing it must still
  // complete and read back pixels.
  std::shared_ptr<TAnimatedTexture> noImage = TAnimatedTexture::Get("anim/noimage", true);
  ASSERT_TRUE(noImage);
  EXPECT_EQ(noImage->GetLoadState(), TAsset::kFailed);
  EXPECT_TRUE(DrawAt(noImage, 100, 100).data.size() > 0);
}

TEST_F(AnimatedTextureTest, FrameRectsAndRegistrationPoint) {
  std::shared_ptr<TAnimatedTexture> door = Door();
  // Frame 0 is 40x60 with registration (10, 20), so its rect is -10..30 by -20..40. Indices past
  // either end, such as 7 or -1, give an empty rect.
  EXPECT_EQ(door->GetFrameRect(0), TRect(-10, -20, 30, 40));
  EXPECT_EQ(door->GetFrameSourceRect(1), TRect(40, 0, 44, 4));
  EXPECT_EQ(door->GetFrameRect(7), TRect(0, 0, 0, 0));
  EXPECT_EQ(door->GetFrameSourceRect(-1), TRect(0, 0, 0, 0));
  EXPECT_EQ(door->GetAllFramesRect(), TRect(-10, -20, 30, 40));
  int x = -1, y = -1;
  door->GetRegPoint(0, x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  door->SetCurrentFrame(0);
  // Width and height follow the current frame, so they are only meaningful after SetCurrentFrame.
  EXPECT_EQ(door->GetWidth(), 40);
  EXPECT_EQ(door->GetHeight(), 60);
  // Drawn at (100, 100) without an origin of its own: the top-left corner
  // lands at (100 - 10, 100 - 20).
  EXPECT_EQ(Covered(DrawAt(door, 100, 100), kRed), TRect(90, 80, 130, 140));
}

TEST_F(AnimatedTextureTest, FrameMatrixAppliesBeforeTheTransform) {
  std::shared_ptr<TAnimatedTexture> door = Door();
  door->SetCurrentFrame(1);
  // 4 x 4 doubled, then 5 pixels right.
  EXPECT_EQ(Covered(DrawAt(door, 100, 100), kGreen), TRect(105, 100, 113, 108));
}

TEST_F(AnimatedTextureTest, FrameAlphaMultipliesTheDrawAlpha) {
  std::shared_ptr<TAnimatedTexture> door = Door();
  door->SetCurrentFrame(2);
  // Frame 2 carries half alpha, and the draw passes 0.5, so 0.5 x 0.5 of 255 is about 64 red.
  const d3d9test::Pixels pixels = DrawAt(door, 100, 100, 0.5f);
  const std::uint32_t red = (pixels.At(101, 101) >> 16) & 0xff;
  EXPECT_NEAR(static_cast<int>(red), 64, 2);
  // Even at full draw alpha, frame 2 stays at half alpha, so no pixel reaches white.
  EXPECT_EQ(Covered(DrawAt(door, 100, 100), kWhite), TRect());
}

TEST_F(AnimatedTextureTest, CurrentFrameMinusOneDrawsNothing) {
  std::shared_ptr<TAnimatedTexture> door = Door();
  door->SetCurrentFrame(3);
  // Setting -1 clears the current frame: the size drops to zero, there is no frame texture, and a
  // draw leaves the area around (100, 100) black.
  door->SetCurrentFrame(-1);
  EXPECT_EQ(door->GetCurrentFrame(), -1);
  EXPECT_EQ(door->GetWidth(), 0);
  EXPECT_EQ(door->GetHeight(), 0);
  EXPECT_FALSE(door->GetCurrentFrameTexture());
  const d3d9test::Pixels pixels = DrawAt(door, 100, 100);
  for (int y = 60; y < 160; ++y)
    for (int x = 60; x < 160; ++x) ASSERT_EQ(pixels.At(x, y) & 0xffffffu, 0u) << x << "," << y;
  // Out of range: ignored.
  door->SetCurrentFrame(7);
  door->SetCurrentFrame(-2);
  EXPECT_EQ(door->GetCurrentFrame(), -1);
}

TEST_F(AnimatedTextureTest, RendererSeesTheCurrentFrame) {
  std::shared_ptr<TAnimatedTexture> door = Door();
  door->SetCurrentFrame(4);
  std::shared_ptr<TTexture> frame;
  // For an animated texture, the frame is its current frame texture; for a plain image, the call
  // answers false and sets the output to null.
  EXPECT_TRUE(AnimatedTextureFrame(door, frame));
  EXPECT_EQ(frame, door->GetCurrentFrameTexture());
  EXPECT_EQ(frame->GetWidth(), 4);
  EXPECT_FALSE(AnimatedTextureFrame(mDoorImage, frame));
  EXPECT_FALSE(frame);
}

TEST_F(AnimatedTextureTest, BuildFramesTakesTheRegisteredFrameTextures) {
  std::shared_ptr<TAnimatedTexture> door = Door();
  std::vector<std::shared_ptr<TTexture>> frames;
  // BuildFrames uses textures registered as "anim/door[i]" in place of the frames cut from the
  // image, so frame 6 becomes this green 4x4 square.
  for (int i = 0; i < 7; ++i) {
    frames.push_back(Solid(4, 4, kGreen));
    mAssets->RegisterAsset(TString::Printf("anim/door[%d]", i), false, frames.back());
  }
  door->BuildFrames();
  door->SetCurrentFrame(6);
  EXPECT_EQ(door->GetCurrentFrameTexture(), frames[6]);
  EXPECT_EQ(Covered(DrawAt(door, 100, 100), kGreen), TRect(100, 100, 104, 104));
}

TEST_F(AnimatedTextureTest, FramesFromTheProxiesOfAnAtlas) {
  // Four frames of one size over the door's image (the atlas sizes every
  // frame by the animation's current frame). The atlas loads the animation
  // with its own options, which the image name carries.
  AddDoor("anim/door.png?noqueue,alpha,keepsurface,proxyload,slow");
  // Four 4x4 frames are taken side by side from x 48 to 60 of the door image.
  mFiles.Add("anim/tiles.xml", R"(<tiles><img name="door.png"/><framelist>
      <frame x="48" w="4" h="4"/><frame x="52" w="4" h="4"/><frame x="56" w="4" h="4"/><frame x="60" w="4" h="4"/>
    </framelist></tiles>)");
  // Processing the atlas packs each frame and makes a proxy named "anim/tiles[i]" that resolves to
  // it.
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
  atlas->AddImage("anim/tiles");
  ASSERT_TRUE(atlas->Process());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(TProxyTexture::Resolve(TString::Printf("anim/tiles[%d]", i))) << i;

  // The game's texture finds the packed frames instead of loading the image.
  std::shared_ptr<TAnimatedTexture> tiles = TAnimatedTexture::Get("anim/tiles", true);
  ASSERT_TRUE(tiles);
  EXPECT_EQ(tiles->GetLoadState(), TAsset::kLoaded);
  // The texture takes its frames from the proxies, so it never loads an image of its own.
  EXPECT_FALSE(tiles->GetImage());
  tiles->SetCurrentFrame(2);
  // Frame 2 is the packed proxy itself, and it draws as a blue 4x4 at the draw position.
  EXPECT_EQ(tiles->GetCurrentFrameTexture(), TProxyTexture::Resolve("anim/tiles[2]"));
  EXPECT_EQ(Covered(DrawAt(tiles, 100, 100), kBlue), TRect(100, 100, 104, 104));
  // The renderer binds the frame's page through the proxy.
  std::shared_ptr<TTexture> frame;
  // The frame handed to the renderer is the proxy, whose source is the atlas page that holds it.
  ASSERT_TRUE(AnimatedTextureFrame(tiles, frame));
  EXPECT_TRUE(TProxyTexture::SourceOf(frame));
}

}  // namespace
