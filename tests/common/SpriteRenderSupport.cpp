/*
 * Fixture bodies for the sprite render tests. SetUp starts the renderer and registers the animated
 * texture kind, and TearDown clears every hook and asset kind it installed before the base
 * teardown. AddDoor puts the door animation into memory files and registers an in-memory image
 * under the name the animation asks for. Render draws one frame on a black screen and reads back
 * the buffer, and Covered measures where a colour landed in it.
 */
#include "tests/common/SpriteRenderSupport.h"

#include <algorithm>

#include "core/render/AssetKinds.h"
#include "core/render/TextureSeams.h"
#include "core/sprite/T2dAnimationInstance.h"
#include "core/sprite/TAnimatedTexture.h"

namespace sprite_test {

using namespace VK50;

void SpriteRenderTest::SetUp() {
  Start();
  RegisterAnimatedTextureKind();
}

// The door image is dropped and each hook is set to null or empty before the base teardown, so the
// next test starts with no asset kinds, frame hook or access functions left over from this one.
void SpriteRenderTest::TearDown() {
  mDoorImage.reset();
  SetAssetKind("xml", nullptr);
  SetAssetKind("anm", nullptr);
  SetAnimatedTextureFrameHook(nullptr);
  SetAtlasAnimationAccess({});
  SetAnimatedTextureAccess({});
  RenderTest::TearDown();
}

std::shared_ptr<TSurfaceTexture> SpriteRenderTest::Image(int w, int h,
                                                         const std::function<std::uint32_t(int, int)>& pixel) {
  // Locks with flag 2 and writes the pixels row by row. The pitch counts uint32 elements, not
  // bytes, because it indexes the uint32 pointer directly. Returns null if creation or locking
  // fails.
  std::shared_ptr<TSurfaceTexture> image = TSurfaceTexture::CreateEmpty(w, h, true, 0, false);
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!image || !image->Lock(pixels, pitch, 2)) return nullptr;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[y * pitch + x] = pixel(x, y);
  image->Unlock();
  return image;
}

void SpriteRenderTest::AddDoor(const std::string& imageKey) {
  mFiles.Add("anim/door.xml", R"(<door name="door">
      <img name="door.png" w="64" h="64"/>
      <framelist>
        <frame name="tall" x="0" y="0" w="40" h="60" regx="10" regy="20"/>
        <frame name="big" x="40" y="0" w="4" h="4" regx="0" regy="0" xform="2 0 0 2 5 0"/>
        <frame name="faint" x="44" y="0" w="4" h="4" xform="" alpha="0.5"/>
        <frame x="48" y="0" w="4" h="4"/><frame x="52" y="0" w="4" h="4"/>
        <frame x="56" y="0" w="4" h="4"/><frame x="60" y="0" w="4" h="4"/>
      </framelist>
      <timeline name="walk" frametime="50"><keyframe frame="4"/><keyframe frame="6"/></timeline>
    </door>)");
  mFiles.Add("anim/door.png", "image bytes are not read here");
  // The column decides the colour: x 0..39 is red (frame 0), 40..43 green, 44..47 white, and each
  // 4-column strip from 48 picks from rest. For example, x 53 gives (53 - 48) / 4 = 1, which is
  // yellow.
  mDoorImage = Image(64, 64, [](int x, int) {
    if (x < 40) return kRed;
    if (x < 44) return kGreen;
    if (x < 48) return kWhite;
    const std::uint32_t rest[] = {kGrey, kYellow, kBlue, kCyan};
    return rest[(x - 48) / 4];
  });
  mAssets->RegisterAsset(imageKey.c_str(), false, mDoorImage);
}

d3d9test::Pixels SpriteRenderTest::Render(const std::function<void()>& draw) {
  d3d9test::Pixels pixels;
  if (!mRenderer->BeginDraw()) return pixels;
  // Clears the whole 1024 x 768 area to opaque black so that Covered finds only what draw
  // produced.
  mRenderer->FillRect(TRect(0, 0, 1024, 768), TColor(0, 0, 0, 1), nullptr);
  if (mRenderer->Begin2d()) {
    draw();
    mRenderer->End2d();
  }
  // Flushes before BackBuffer so the queued 2D draws reach the buffer that is read back. If
  // BeginDraw fails, empty pixels are returned instead.
  mRenderer->Flush();
  pixels = BackBuffer();
  mRenderer->EndDraw();
  return pixels;
}

namespace {
// Every colour channel within 0x60: edges sampled bilinearly from a
// neighbouring frame of another colour still count.
bool Near(std::uint32_t a, std::uint32_t b) {
  // Compares only the blue, green and red bytes; alpha (shift 24) is ignored. For example,
  // 0xff808080 and 0xffa0a0a0 differ by 0x20 per channel and count as near.
  for (int shift : {0, 8, 16}) {
    const int ca = static_cast<int>((a >> shift) & 0xffu), cb = static_cast<int>((b >> shift) & 0xffu);
    if (ca - cb > 0x60 || cb - ca > 0x60) return false;
  }
  return true;
}
}  // namespace

TRect SpriteRenderTest::Covered(const d3d9test::Pixels& pixels, std::uint32_t rgb) {
  // Starts with left and top far past any screen and right and bottom at -1, so each match shrinks
  // the first two and grows the others. Right and bottom are exclusive (x + 1). A match only at
  // (5, 7) gives (5, 7, 6, 8). If nothing matched, right stays -1 and an empty TRect is returned.
  TRect r(1 << 20, 1 << 20, -1, -1);
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      if (Near(pixels.At(x, y), rgb)) {
        r = TRect(std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1));
      }
  return r.right < 0 ? TRect() : r;
}

}  // namespace sprite_test
