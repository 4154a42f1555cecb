/*
 * Tests how surface textures are made from image files in a temporary game folder. It covers name
 * resolution to existing files, mask files merged as alpha, scale-suffixed variants, size limits,
 * JPEG 2000 input, queued and immediate loads, drawing and saving. The fixture writes PNGs into
 * assets/ and reads surfaces back row by row through Lock and its pitch. Under AddressSanitizer,
 * allocation hooks measure the heap peak while oversized images are refused. Settings and asset
 * kinds changed by a test are reset inside that same test.
 */
#include <atomic>
#include <cstddef>
#include <chrono>
#include <thread>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator calls; g++ 12 ships no header declaring them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* block);
#endif

#include "tests/common/ImageFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/Settings.h"
#include "core/render/AssetKinds.h"
#include "core/render/ImageFiles.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "tests/common/WaitUntil.h"

namespace VK50::testing {
namespace {

class SurfaceTextureFileTest : public RenderTest {
 protected:
  void SetUp() override { Start(); }

  // Encodes a BGRA pixel vector as a PNG under assets/, where Create looks names up.
  void Png(const std::string& name, const std::vector<std::uint32_t>& pixels, int width, int height) {
    mFolder.Write("assets/" + name, EncodeBgraPng(pixels, width, height));
  }
  void Solid(const std::string& name, int width, int height, std::uint32_t colour) {
    // The pixel count is formed in size_t, so the product is not taken in int.
    Png(name, std::vector<std::uint32_t>(std::size_t(width) * height, colour), width, height);
  }

  // The surface's pixels, rows packed.
  static std::vector<std::uint32_t> Pixels(const std::shared_ptr<TSurfaceTexture>& texture) {
    // GetSurfaceSize gives the stored pixel size, not the logical size, so scale variants return
    // their real pixels. An empty vector means Lock failed.
    int width = 0, height = 0;
    texture->GetSurfaceSize(width, height);
    std::uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!texture->Lock(pixels, pitch, 1)) return {};
    std::vector<std::uint32_t> out;
    // Copies only width pixels from each row, skipping any pitch padding.
    for (int y = 0; y < height; ++y) out.insert(out.end(), pixels + y * pitch, pixels + y * pitch + width);
    texture->Unlock();
    return out;
  }

  TempGameFolder mFolder;
};

TEST_F(SurfaceTextureFileTest, NamesResolveToTheImageFilesThatExist) {
  for (const char* file : {"scene.png", "scene.pvr", "button.jpg", "button.png", "icon.png", "deep.jp2",
                           "menu/logo.png"}) {
    // Each file holds one byte, because resolution only checks which files exist, not what they
    // contain.
    mFolder.Write(std::string("assets/") + file, "x");
  }
  // Resolution keeps the '?' options. A .pvr beats a named .png when both exist, and a bare name
  // picks .jpg over .png. An absent .jpg falls back to .png, a name whose file exists is kept, and
  // a name with no match gives an empty string.
  const struct {
    const char* name;
    const char* found;
  } cases[] = {
      {"scene.png?slow", "scene.pvr?slow"}, {"button", "button.jpg"},          {"icon", "icon.png"},
      {"icon.jpg?alpha", "icon.png?alpha"}, {"deep.jp2", "deep.jp2"},           {"nothing.png", ""},
      {"menu/logo.png?mipmap", "menu/logo.png?mipmap"},
  };
  for (const auto& c : cases) EXPECT_STREQ(TSurfaceTexture::FindImageFile(c.name).Data(), c.found) << c.name;
}

TEST_F(SurfaceTextureFileTest, MasksGiveTheAlphaOfTheirRedChannel) {
  // A flat-colour JPEG has no alpha of its own; photo.mask.png is found by its name next to the
  // image.
  mFolder.Write("assets/photo.jpg", EncodeJpeg(std::vector<std::uint32_t>(64, Bgra(200, 100, 50)), 8, 8, 95));
  std::vector<std::uint32_t> mask;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) mask.push_back(Bgra(x * 30, 9, 9, 1));
  Png("photo.mask.png", mask, 8, 8);
  for (const char* name : {"photo.jpg", "photo.jpg?noalpha"}) {
    SCOPED_TRACE(name);
    std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::Create(name, true);
    ASSERT_TRUE(t);
    // "noalpha" still merges the mask but leaves the alpha flag clear.
    EXPECT_EQ(t->HasAlpha(), std::string(name) == "photo.jpg");
    const std::vector<std::uint32_t> pixels = Pixels(t);
    ASSERT_EQ(pixels.size(), 64u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(int(pixels[i] >> 24), (i % 8) * 30) << i;
    // Tolerance 3: JPEG rounding of a flat colour.
    EXPECT_LE(MaxChannelDifference(&pixels[0], std::vector<std::uint32_t>{Bgra(200, 100, 50, 0)}.data(), 1), 3);
  }

  // A mask of another size: logged, merged where both have pixels.
  mFolder.Write("assets/other.jpg", EncodeJpeg(std::vector<std::uint32_t>(64, Bgra(10, 20, 30)), 8, 8, 95));
  // A 4 x 6 mask on an 8 x 8 image: the mismatch is logged, alpha 77 applies in the 4 x 6 overlap,
  // and the rest stays 255.
  Solid("other.mask.png", 4, 6, Bgra(77, 0, 0));
  const std::size_t mark = LogMark();
  std::shared_ptr<TSurfaceTexture> other = TSurfaceTexture::Create("other.jpg", true);
  ASSERT_TRUE(other);
  EXPECT_NE(LogSince(mark).find("ERROR: Attempting to merge two textures that don't have identical dimensions! "
                                "[other.jpg][other.mask.png]"),
            std::string::npos);
  const std::vector<std::uint32_t> merged = Pixels(other);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(int(merged[y * 8 + x] >> 24), x < 4 && y < 6 ? 77 : 255) << x << "," << y;

  // A mask named in the options, and the masked-texture entry point.
  Solid("a.png", 4, 4, Bgra(1, 2, 3));
  Solid("b.png", 4, 4, Bgra(66, 0, 0));
  // Options after '?' are comma-separated. mask=b.png names the mask file, and norotate sets its
  // own flag.
  std::shared_ptr<TSurfaceTexture> named = TSurfaceTexture::Create("a.png?mask=b.png,norotate", true);
  ASSERT_TRUE(named);
  EXPECT_TRUE(named->IsNoRotate());
  EXPECT_TRUE(named->HasAlpha());
  EXPECT_EQ(Pixels(named)[5], Bgra(1, 2, 3, 66));
  std::shared_ptr<TSurfaceTexture> masked = TSurfaceTexture::CreateMasked("a.png", "b.png", true);
  ASSERT_TRUE(masked);
  EXPECT_EQ(Pixels(masked)[0], Bgra(1, 2, 3, 66));
  // CreateMasked registers its texture under the name with the mask option, so both lookups return
  // the same object.
  EXPECT_EQ(TTexture::FindTexture("a.png?mask=b.png"), masked);
  EXPECT_EQ(TTexture::GetMaskedTexture("a.png", "b.png"), masked);
  // A missing mask makes CreateMasked return null rather than an unmasked texture.
  EXPECT_FALSE(TSurfaceTexture::CreateMasked("a.png", "missing.png", true));
}

TEST_F(SurfaceTextureFileTest, ScaleVariantsHaveTheirLogicalSizeAndDrawWhole) {
  // The suffixes set the logical size: 200 x 100 pixels under ~x2 give 100 x 50, and 30 x 20 under
  // ~x05 give 60 x 40.
  Solid("sprite~x2.png", 200, 100, Bgra(5, 6, 7));
  Solid("coarse~x05.png", 30, 20, Bgra(5, 6, 7));
  const struct {
    const char* name;
    int width, height, surfaceWidth, surfaceHeight;
  } cases[] = {{"sprite~x2.png", 100, 50, 200, 100}, {"coarse~x05.png", 60, 40, 30, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::Create(c.name, true);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->GetWidth(), c.width);
    EXPECT_EQ(t->GetHeight(), c.height);
    int w = 0, h = 0;
    t->GetSurfaceSize(w, h);
    EXPECT_EQ(w, c.surfaceWidth);
    EXPECT_EQ(h, c.surfaceHeight);
    float ou, ov, su, sv;
    bool rotated;
    // GetTexCoordTransform returns false for these: the surface is drawn whole.
    EXPECT_FALSE(t->GetTexCoordTransform(ou, ov, su, sv, rotated));
  }
}

TEST_F(SurfaceTextureFileTest, ImagesOverTheLargestSideLoadOnlyAsSlowTextures) {
  for (const char* name : {"wide.png", "wider.png"}) Solid(name, 4096, 2, Bgra(1, 1, 1));
  // Without ?slow the 4096-wide load fails. With ?slow it loads as a slow texture at full width.
  EXPECT_FALSE(TSurfaceTexture::Create("wide.png", true));
  std::shared_ptr<TSurfaceTexture> slow = TSurfaceTexture::Create("wide.png?slow", true);
  ASSERT_TRUE(slow);
  EXPECT_TRUE(slow->IsSlow());
  EXPECT_EQ(slow->GetWidth(), 4096);
  // autoslow makes the slow path automatic for wider.png, and it is set back to 0 straight after
  // the create.
  SetSetting("autoslow", "1");
  std::shared_ptr<TSurfaceTexture> automatic = TSurfaceTexture::Create("wider.png", true);
  SetSetting("autoslow", "0");
  ASSERT_TRUE(automatic);
  EXPECT_TRUE(automatic->IsSlow());
}

#if defined(__SANITIZE_ADDRESS__)
// Heap bytes allocated less freed while a reader runs, and their peak, from
// the sanitizer's allocation hooks.
std::atomic<bool> gWatchHeap{false};
std::atomic<std::int64_t> gHeapNow{0};
std::atomic<std::int64_t> gHeapPeak{0};

// Adds each allocation to the running total, then raises the peak with a compare-exchange loop
// because several threads may allocate at once. On failure, compare_exchange_weak reloads peak, so
// the loop ends once the peak is at least now.
void OnMalloc(const volatile void*, std::size_t size) {
  if (!gWatchHeap) return;
  const std::int64_t now = gHeapNow += static_cast<std::int64_t>(size);
  std::int64_t peak = gHeapPeak;
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now)) {
  }
}

// The free hook gets no size, so the block's size is asked of the sanitizer.
void OnFree(const volatile void* block) {
  if (gWatchHeap) gHeapNow -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(block));
}
#endif

TEST_F(SurfaceTextureFileTest, AnImageTooLargeForATextureIsRefusedFromItsHeader) {
  // A few rows of noise under a header that declares 8192 x 4096.
  const std::string rows = EncodeBgraPng(Noise(8192, 5, 7), 8192, 5);
  std::string header = rows.substr(16, 13);
  PutBigEndian32(header, 4, 4096);
  const std::string png = rows.substr(0, 8) + PngChunk("IHDR", header) + rows.substr(33);
  mFolder.Write("assets/huge.png", png);
  std::string jpeg = EncodeJpeg(Noise(512, 512, 9), 512, 512, 95);
  // In the JPEG baseline frame header, height sits 5 bytes after the marker and width 7, so this
  // file claims 8192 wide by 4096 high.
  const std::size_t frame = jpeg.find("\xff\xc0");
  ASSERT_NE(frame, std::string::npos);
  PutBigEndian16(jpeg, frame + 5, 4096);
  PutBigEndian16(jpeg, frame + 7, 8192);
  mFolder.Write("assets/huge.jpg", jpeg);

  for (const auto& [name, bytes] : {std::pair<const char*, std::size_t>{"huge.png", png.size()},
                                    std::pair<const char*, std::size_t>{"huge.jpg", jpeg.size()}}) {
    const std::size_t mark = LogMark();
#if defined(__SANITIZE_ADDRESS__)
    // The hooks are installed before the counters are zeroed and the watch is turned on, so only
    // allocations made during Create count.
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    gHeapNow = 0;
    gHeapPeak = 0;
    gWatchHeap = true;
#endif
    EXPECT_FALSE(TSurfaceTexture::Create(name, true)) << name;
#if defined(__SANITIZE_ADDRESS__)
    gWatchHeap = false;
    // A peak under twice the file size shows the image was refused without allocating anything
    // near an 8192 x 4096 pixel buffer.
    EXPECT_LT(gHeapPeak.load(), static_cast<std::int64_t>(2 * bytes)) << name;
#else
    (void)bytes;
#endif
    EXPECT_NE(LogSince(mark).find("image size 8192 x 4096 refused"), std::string::npos) << name;
  }
}

TEST_F(SurfaceTextureFileTest, Jp2ImagesKeepTheirPixelsAndAlpha) {
  const std::vector<std::uint32_t> pattern = {Bgra(10, 20, 30, 40), Bgra(50, 60, 70, 80), Bgra(90, 100, 110, 120),
                                              Bgra(130, 140, 150, 160)};
  std::vector<TJp2Component> components(4);
  // There are four components, the last marked alpha. Each takes one byte from every pattern
  // pixel: bits 16, 8 and 0 for the first three, and bits 24 for alpha.
  for (int c = 0; c < 4; ++c) {
    components[c].alpha = c == 3;
    for (std::uint32_t p : pattern) components[c].samples.push_back(int(p >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFF);
  }
  ASSERT_TRUE(WriteJp2File(mFolder.Path("assets/deep.jp2"), 2, 2, components, false));
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::Create("deep.jp2", true);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->HasAlpha());
  // JPEG 2000 textures keep their decoded pixels in the texture data, and reading back gives the
  // pattern exactly, alpha included.
  EXPECT_TRUE(t->GetData()->HasFlag(TTextureData::kKeepPixels));
  ASSERT_NE(t->GetData()->GetKeptPixels(), nullptr);
  EXPECT_EQ(Pixels(t), pattern);
}

TEST_F(SurfaceTextureFileTest, LoadsRunOnTheLoaderThreadAndFailuresEndInState2) {
  Solid("queued.png", 4, 4, Bgra(1, 2, 3));
  // Passing false queues the load rather than running it inside Create.
  std::shared_ptr<TSurfaceTexture> queued = TSurfaceTexture::Create("queued.png", false);
  ASSERT_TRUE(queued);
  // The main thread only waits: the loader thread loads it.
  test_wait::WaitUntil([&] { return queued->GetLoadState() != TAsset::kNotLoaded; });
  EXPECT_EQ(queued->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(queued->GetWidth(), 4);
  // The asset manager makes image names into surface textures.
  RegisterTextureKind();
  // LoadAsset, through the registered kind, returns the texture already made for the same name.
  std::shared_ptr<TSurfaceTexture> byKind = TSurfaceTexture::FromAsset(mAssets->LoadAsset("queued.png", true, false));
  EXPECT_EQ(byKind, queued);
  Solid("bykind.png", 3, 2, Bgra(1, 2, 3));
  byKind = TSurfaceTexture::FromAsset(mAssets->LoadAsset("bykind.png", true, false));
  // Clears the kind for all four extensions, so later tests do not resolve images through this
  // registration.
  for (const char* extension : {"jpg", "png", "jp2", "pvr"}) SetAssetKind(extension, nullptr);
  ASSERT_TRUE(byKind);
  EXPECT_EQ(byKind->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(byKind->GetWidth(), 3);

  // A device texture that cannot be made is a failed load, not a texture
  // without pixels.
  Solid("nodevice.png", 4, 4, Bgra(1, 2, 3));
  // The device's next CreateTexture fails. With ?noqueue the load runs in LoadNow and ends as
  // kFailed rather than as a texture without pixels.
  d3d9test::FailNextCalls(d3d9test::FailingCall::CreateTexture, 1);
  std::shared_ptr<TSurfaceTexture> noDevice = TSurfaceTexture::Create("nodevice.png?noqueue", false);
  ASSERT_TRUE(noDevice);
  noDevice->LoadNow();
  EXPECT_EQ(noDevice->GetLoadState(), TAsset::kFailed);
  d3d9test::FailNextCalls(d3d9test::FailingCall::CreateTexture, 1);
  Solid("nodevice2.png", 4, 4, Bgra(1, 2, 3));
  // An immediate create that hits the same failure returns null.
  EXPECT_FALSE(TSurfaceTexture::Create("nodevice2.png", true));

  mFolder.Write("assets/broken.png", "not a png");
  mFolder.Write("assets/scene.pvr", "not a pvr");
  // Unreadable content, a missing file and a broken .pvr each make Create return null.
  for (const char* name : {"broken.png", "missing.png", "scene.pvr"}) {
    EXPECT_FALSE(TSurfaceTexture::Create(name, true)) << name;
  }
}

TEST_F(SurfaceTextureFileTest, LoadedImageDrawsThroughTheRendererPixelForPixel) {
  mRenderer->SetViewport(TRect(0, 0, 1024, 768));
  mRenderer->SetClipRect(TRect(0, 0, 1024, 768));
  const int width = 8, height = 6;
  std::vector<std::uint32_t> pattern;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pattern.push_back(Bgra(x * 31, y * 41, (x * y * 13) & 0xFF));
  Png("tile.png", pattern, width, height);
  // Four 2x2 blocks of one colour each, drawn at half their pixel size.
  const std::uint32_t blocks[4] = {Bgra(255, 0, 0), Bgra(0, 255, 0), Bgra(0, 0, 255), Bgra(255, 255, 0)};
  std::vector<std::uint32_t> doubled;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) doubled.push_back(blocks[(y / 2) * 2 + x / 2]);
  // 4 x 4 pixels at scale 2 draw as 2 x 2, one pixel per block, so block i lands at (200 + i % 2,
  // 50 + i / 2).
  Png("blocks~x2.png", doubled, 4, 4);
  std::shared_ptr<TSurfaceTexture> tile = TSurfaceTexture::Create("tile.png", true);
  std::shared_ptr<TSurfaceTexture> scaled = TSurfaceTexture::Create("blocks~x2.png", true);
  ASSERT_TRUE(tile);
  ASSERT_TRUE(scaled);

  ASSERT_TRUE(mRenderer->BeginDraw());
  ASSERT_TRUE(mRenderer->Begin2d());
  TDrawParams params;
  params.flags = TTexture::kUseAnchor;
  params.transform[6] = 100;
  params.transform[7] = 50;
  tile->DrawWithParams(params);
  params.transform[6] = 200;
  scaled->DrawWithParams(params);
  mRenderer->End2d();
  mRenderer->Flush();
  const d3d9test::Pixels frame = BackBuffer();
  mRenderer->EndDraw();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Only the colour channels are compared; the back buffer's alpha byte is not checked.
      EXPECT_EQ(frame.At(100 + x, 50 + y) & 0xFFFFFFu, pattern[y * width + x] & 0xFFFFFFu) << x << "," << y;
    }
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(frame.At(200 + i % 2, 50 + i / 2) & 0xFFFFFFu, blocks[i] & 0xFFFFFFu) << "block " << i;
  }
}

TEST_F(SurfaceTextureFileTest, SaveWritesJpgAndPngFilesOnly) {
  std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(6, 4, true, 0, false);
  ASSERT_TRUE(t);
  std::vector<std::uint32_t> pattern;
  for (int i = 0; i < 24; ++i) pattern.push_back(Bgra(i * 10, 255 - i * 10, 128, 255 - i));
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  // The pattern is written through the lock's pitch, so the saved file holds exactly these 6 x 4
  // pixels.
  ASSERT_TRUE(t->Lock(pixels, pitch, 2));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) pixels[y * pitch + x] = pattern[y * 6 + x];
  t->Unlock();

  ASSERT_TRUE(t->Save("user:shot.png", 1.0f));
  std::uint32_t* read = nullptr;
  int width = 0, height = 0;
  bool hasAlpha = false;
  ASSERT_TRUE(ReadPngImage("user:shot.png", read, width, height, hasAlpha));
  // The PNG round-trips every pixel, alpha included. The JPEG is lossy, so only its size is
  // checked.
  EXPECT_EQ(std::vector<std::uint32_t>(read, read + 24), pattern);
  delete[] read;
  read = nullptr;

  ASSERT_TRUE(t->Save("user:shot.jpg", 1.0f));
  ASSERT_TRUE(ReadJpegImage("user:shot.jpg", read, width, height));
  EXPECT_EQ(width, 6);
  EXPECT_EQ(height, 4);
  delete[] read;

  const std::size_t mark = LogMark();
  // Other extensions are refused with a log line and no file. The lock count returning to 0 shows
  // these saves released the renderer lock.
  EXPECT_FALSE(t->Save("user:shot.bmp", 1.0f));
  EXPECT_NE(LogSince(mark).find("TSurfaceTexture::Save only supports .jpg and .png files"), std::string::npos);
  EXPECT_FALSE(mFolder.Exists("user/shot.bmp"));
  EXPECT_EQ(mRenderer->GetLock().GetLockCount(), 0);
}

}  // namespace
}  // namespace VK50::testing
