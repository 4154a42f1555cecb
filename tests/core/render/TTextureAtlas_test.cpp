/*
 * Tests TTextureAtlas and its TTextureAtlasData. FitPage packing is checked on its own through
 * Pack, and the full builds are checked through Process or Start on RenderTest. The images are
 * in-memory textures registered under the names the atlas asks for. Results are read as
 * TProxyTexture lookups by name, as pixels from the page copies that ProxyPixel maps back to
 * upright coordinates, and as lines in the pending log text. Animation frames reach the atlas only
 * through the hooks passed to SetAtlasAnimationAccess. The fixture clears those hooks after each
 * test.
 */
#include "core/render/TTextureAtlas.h"

#include <string>
#include <vector>

#include "tests/common/RenderTestSupport.h"
#include "core/foundation/Log.h"
#include "core/render/TLoader.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"
#include "core/render/TextureSeams.h"
#include "tests/common/WaitUntil.h"

namespace VK50::testing {
namespace {

// Each expected log line includes its trailing "\r\n", so a match means the whole line was
// written.
bool Logged(const std::string& line) { return GetPendingLogText().find(line) != std::string::npos; }

std::uint32_t PatternPixel(int x, int y, std::uint32_t tint) {
  // The tint is ORed in, the second byte comes from x and the low byte from y. A misplaced,
  // mirrored or wrongly turned texel therefore reads back as a different value.
  return 0xff000000u | tint | static_cast<std::uint32_t>(x * 3 & 0xff) << 8 | static_cast<std::uint32_t>(y * 7 & 0xff);
}

struct Packed {
  std::vector<TImageInfo> records;
  // These point into records. They stay valid because records is resized to full size before any
  // pointer is taken and never grows afterwards.
  std::vector<TImageInfo*> order;
  int width = 0, height = 0, placed = 0;
};

// Packs images of the given sizes (norotate where asked) into one page.
Packed Pack(const std::vector<TRect>& sizes, const std::vector<bool>& norotate = {}) {
  Packed p;
  p.records.resize(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    p.records[i].rect = sizes[i];
    // Images without an entry in norotate may be turned.
    p.records[i].norotate = i < norotate.size() && norotate[i];
    p.order.push_back(&p.records[i]);
  }
  // FitPage sets the page width and height and each record's rect and rotated flag, and returns
  // how many it placed. The overlap test reads the first placed entries of order as the placed
  // records.
  p.placed = TTextureAtlasData::FitPage(p.order, p.width, p.height);
  return p;
}

TEST(TextureAtlasPacking, PagesAreSizedFromTheAreaAndGrowUntilAllFit) {
  struct Case {
    const char* what;
    std::vector<TRect> sizes;
    std::vector<bool> norotate;
    int width, height;
    std::vector<TRect> rects;  // in record order
    std::vector<bool> rotated;
  };
  const Case cases[] = {
      // Area 200: side 14, width 16, both at least 32. Equal records go in
      // from the last, with one empty pixel between them.
      {"one-pixel gap", {TRect(0, 0, 10, 10), TRect(0, 0, 10, 10)}, {}, 32, 32,
       {TRect(0, 11, 10, 21), TRect(0, 0, 10, 10)}, {false, false}},
      // Area 3600: side 60, width 64, height 56; two rows need 61, so the
      // height grows by 2^(1/12) twice: 59, 63.
      {"area then growth", {TRect(0, 0, 30, 30), TRect(0, 0, 30, 30), TRect(0, 0, 30, 30), TRect(0, 0, 30, 30)},
       {}, 64, 63, {TRect(31, 31, 61, 61), TRect(31, 0, 61, 30), TRect(0, 31, 30, 61), TRect(0, 0, 30, 30)},
       {false, false, false, false}},
      // 128 x 78 first; the height grows to 105, and the second image is
      // turned into the room left below the first.
      {"turned when it fits better", {TRect(0, 0, 100, 50), TRect(0, 0, 50, 100)}, {}, 128, 105,
       {TRect(0, 0, 100, 50), TRect(0, 51, 100, 101)}, {false, true}},
      // A norotate image is never turned: the page grows until it stands.
      {"norotate grows the page", {TRect(0, 0, 10, 100)}, {true}, 128, 100, {TRect(0, 0, 10, 100)}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Packed p = Pack(c.sizes, c.norotate);
    // Every case expects all of its images to be placed on the one page.
    EXPECT_EQ(p.placed, static_cast<int>(c.sizes.size()));
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    for (std::size_t i = 0; i < c.rects.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(p.records[i].rect, c.rects[i]);
      EXPECT_EQ(p.records[i].rotated, c.rotated[i]);
    }
  }
}

TEST(TextureAtlasPacking, PlacedRecordsNeverOverlapAndKeepTheirGap) {
  std::vector<TRect> sizes;
  // 60 sizes from 8x8 up to 97x77, varied by the multipliers so the packer meets many shapes.
  for (int i = 0; i < 60; ++i) sizes.push_back(TRect(0, 0, 8 + (i * 37) % 90, 8 + (i * 53) % 70));
  Packed p = Pack(sizes);
  ASSERT_GT(p.placed, 0);
  for (int i = 0; i < p.placed; ++i) {
    const TRect& a = p.order[static_cast<std::size_t>(i)]->rect;
    // Each placed rect lies wholly inside the page.
    EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= p.width && a.bottom <= p.height);
    for (int j = i + 1; j < p.placed; ++j) {
      const TRect& b = p.order[static_cast<std::size_t>(j)]->rect;
      // Grown by the gap, they still do not overlap.
      const bool apart = a.right + 1 <= b.left || b.right + 1 <= a.left || a.bottom + 1 <= b.top ||
                         b.bottom + 1 <= a.top;
      EXPECT_TRUE(apart) << i << " and " << j;
    }
  }
}

// An animated texture stand-in: a frame set over one image texture.
class TestAnimation : public TSurfaceTexture {
 public:
  // Builds the frame-set texture directly: its data is created at w x h, it gets an
  // option-carrying file name and it is marked loaded. Nothing is read from a file.
  static std::shared_ptr<TestAnimation> Make(int w, int h) {
    std::shared_ptr<TestAnimation> a(new TestAnimation);
    a->GetData()->Create(w, h, true);
    a->GetData()->SetFileName("anim/walk.xml?alpha,keepsurface,proxyload,slow");
    a->SetLoadState(kLoaded);
    return a;
  }
  // Source rects of each frame within image, which the frames hook hands to the atlas.
  std::vector<TRect> frames;
  std::shared_ptr<TTexture> image;
  // Set by the buildFrames hook once frames 0 and 2 resolve as proxies.
  bool built = false;
};

class TextureAtlasTest : public RenderTest {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    // The hooks capture test locals by reference, so they are cleared before the base teardown and
    // never outlive the test.
    SetAtlasAnimationAccess({});
    RenderTest::TearDown();
  }

  // An in-memory image registered under the name the atlas asks for.
  std::shared_ptr<TSurfaceTexture> Image(const char* name, int w, int h, std::uint32_t tint) {
    std::shared_ptr<TSurfaceTexture> t = TSurfaceTexture::CreateEmpty(w, h, true, 0, false);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back(PatternPixel(x, y, tint));
    EXPECT_TRUE(t->GetData()->CopyRect(0, 0, w, h, pixels.data()));
    // Registered with the options the atlas looks up. AddOptions orders them, so "wide.png"
    // appears as "wide.png?proxyload,slow" in the log.
    const TString full = TAsset::AddOptions(name, "slow,proxyload");
    t->GetData()->SetFileName(full);
    mAssets->RegisterAsset(full, false, t);
    // Keeping the texture here holds it alive for the test. Tests also index mKeep by the order of
    // their Image calls.
    mKeep.push_back(t);
    return t;
  }

  // The upright image of a proxy, read from its page's copy.
  static std::uint32_t ProxyPixel(const TTextureAtlasData& data, TProxyTexture& proxy, int x, int y) {
    std::size_t page = 0;
    while (data.GetPages()[page] != proxy.GetSource()) ++page;
    const std::vector<std::uint32_t>& copy = data.GetPageCopies()[page];
    const int pageWidth = data.GetPages()[page]->GetWidth();
    const TRect& r = proxy.GetRect();
    // Turned images lie counter-clockwise: upright (x, y) is at (y, w - 1 - x).
    const int px = r.left + (proxy.IsRotated() ? y : x);
    const int py = r.top + (proxy.IsRotated() ? proxy.GetWidth() - 1 - x : y);
    return copy[static_cast<std::size_t>(py) * pageWidth + px];
  }

  std::vector<std::shared_ptr<TTexture>> mKeep;
};

TEST_F(TextureAtlasTest, StillImagesBecomeProxiesOfThePages) {
  Image("a.png", 100, 50, 0x100000);
  Image("b.png", 50, 100, 0x200000);
  Image("c.png?norotate", 12, 40, 0x300000);
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
  EXPECT_STREQ(atlas->GetTypeName(), "TTextureAtlas");
  // missing.png has no registered image, so only three proxies result.
  for (const char* name : {"a.png", "b.png", "c.png?norotate", "missing.png"}) atlas->AddImage(name);
  EXPECT_EQ(atlas->GetProgress(), 0.0f);
  // Process runs the whole build on this thread.
  ASSERT_TRUE(atlas->Process());
  TTextureAtlasData& data = atlas->GetData();
  ASSERT_EQ(data.GetPages().size(), 1u);
  ASSERT_EQ(data.GetProxies().size(), 3u);
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    SCOPED_TRACE(name);
    std::shared_ptr<TProxyTexture> proxy = AssetCast<TProxyTexture>(TTexture::FindTexture(name));
    ASSERT_TRUE(proxy);
    // a, b and c were registered first, second and third, so the letter indexes mKeep.
    std::shared_ptr<TTexture> original = mKeep[static_cast<std::size_t>(name[0] - 'a')];
    ASSERT_EQ(proxy->GetWidth(), original->GetWidth());
    ASSERT_EQ(proxy->GetHeight(), original->GetHeight());
    // (index + 1) << 20 gives 0x100000, 0x200000 and 0x300000, the tints the images were made
    // with.
    const std::uint32_t tint = static_cast<std::uint32_t>(name[0] - 'a' + 1) << 20;
    for (int y = 0; y < proxy->GetHeight(); ++y)
      for (int x = 0; x < proxy->GetWidth(); ++x)
        ASSERT_EQ(ProxyPixel(data, *proxy, x, y), PatternPixel(x, y, tint)) << x << "," << y;
  }
  // The 50x100 image is turned into the space below the 100x50 one, as in the packing case "turned
  // when it fits better". c.png stays upright because of norotate.
  EXPECT_TRUE(AssetCast<TProxyTexture>(TTexture::FindTexture("b.png"))->IsRotated());
  EXPECT_FALSE(AssetCast<TProxyTexture>(TTexture::FindTexture("c.png"))->IsRotated());
  EXPECT_TRUE(AssetCast<TProxyTexture>(TTexture::FindTexture("c.png"))->IsNoRotate());
  // Calling Process directly leaves the atlas's own progress at 0, while the data reports the
  // build complete.
  EXPECT_EQ(atlas->GetProgress(), 0.0f) << "not started";
  EXPECT_EQ(data.GetProgress(), 1.0f);
}

TEST_F(TextureAtlasTest, StartQueuesTheBuildOnceOnTheLoader) {
  Image("q.png", 16, 16, 0);
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("atlas/one");
  // A named atlas is registered under its name as soon as it is created.
  EXPECT_EQ(mAssets->FindAsset("atlas/one"), atlas);
  atlas->AddImage("q.png");
  atlas->Start();
  // The second Start must not queue a second build; the single build still ends in kLoaded with
  // one page.
  atlas->Start();
  test_wait::WaitUntil([&] { return atlas->GetLoadState() != TAsset::kNotLoaded; });
  EXPECT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(atlas->GetData().GetPages().size(), 1u);
  EXPECT_TRUE(AssetCast<TProxyTexture>(TTexture::FindTexture("q.png")));
}

TEST_F(TextureAtlasTest, UnnamedAtlasIsKeyedByItsAddressUntilItDies) {
  TString key;
  {
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
    // An unnamed atlas is keyed "atlas:" plus its address in hex, and the key is gone once the
    // atlas is destroyed.
    key = TString::Printf("atlas:%llx", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(atlas.get())));
    EXPECT_EQ(mAssets->FindAsset(key), atlas);
  }
  EXPECT_FALSE(mAssets->FindAsset(key));
}

TEST_F(TextureAtlasTest, EqualFramesShareOnePackedImageAndGetAProxyEach) {
  std::shared_ptr<TSurfaceTexture> sheet = Image("anim/walk.png", 40, 20, 0x400000);
  std::shared_ptr<TestAnimation> walk = TestAnimation::Make(20, 20);
  walk->image = sheet;
  // Frames 0 and 2 are the same picture; frame 1 reaches past the sheet.
  walk->frames = {TRect(0, 0, 20, 20), TRect(20, 0, 44, 20), TRect(0, 0, 20, 20)};
  int dropped = 0;
  TAtlasAnimationAccess access;
  access.get = [&](const TString& name) -> std::shared_ptr<TTexture> {
    // Only names that strip to anim/walk.xml, with any options, map to the frame set.
    return TAsset::StripOptions(name) == TString("anim/walk.xml") ? walk : nullptr;
  };
  access.frames = [](TTexture& a) { return static_cast<TestAnimation&>(a).frames; };
  access.image = [](TTexture& a) { return static_cast<TestAnimation&>(a).image; };
  access.dropImage = [&](TTexture& a) {
    static_cast<TestAnimation&>(a).image.reset();
    ++dropped;
  };
  access.buildFrames = [](TTexture& a) {
    TestAnimation& animation = static_cast<TestAnimation&>(a);
    // The frame proxies must already resolve by the time buildFrames runs, or built stays false.
    animation.built = TProxyTexture::Resolve("anim/walk.xml[0]") && TProxyTexture::Resolve("anim/walk.xml[2]");
  };
  SetAtlasAnimationAccess(access);

  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
  atlas->AddImage("anim/walk.xml");
  ASSERT_TRUE(atlas->Process());
  // The bad frame is logged with its rect and the sheet size and is then cut to x 20..40 rather
  // than dropped.
  EXPECT_TRUE(Logged("Bad TTextureInfo [anim/walk.xml[1]] sourceRect[20,0][44,20] sourceTexture 40,20\r\n"));
  const TTextureAtlasData& data = atlas->GetData();
  ASSERT_EQ(data.GetProxies().size(), 3u);
  std::shared_ptr<TProxyTexture> f0 = AssetCast<TProxyTexture>(TTexture::FindTexture("anim/walk.xml[0]"));
  std::shared_ptr<TProxyTexture> f1 = AssetCast<TProxyTexture>(TTexture::FindTexture("anim/walk.xml[1]"));
  std::shared_ptr<TProxyTexture> f2 = AssetCast<TProxyTexture>(TTexture::FindTexture("anim/walk.xml[2]"));
  ASSERT_TRUE(f0 && f1 && f2);
  // Equal frames are packed once: separate proxies that share one rect.
  EXPECT_NE(f0, f2);
  EXPECT_EQ(f0->GetRect(), f2->GetRect());
  EXPECT_FALSE(TRect::Intersects(f0->GetRect(), f1->GetRect()) && f0->GetRect() == f1->GetRect());
  // Frame 1 was cut to the sheet: its right half of 20 columns.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      ASSERT_EQ(ProxyPixel(data, *f0, x, y), PatternPixel(x, y, 0x400000));
      // Frame 1 shows the sheet's right half, so upright x maps to sheet x + 20.
      ASSERT_EQ(ProxyPixel(data, *f1, x, y), PatternPixel(x + 20, y, 0x400000));
    }
  EXPECT_TRUE(walk->built);
  // Once the frames are packed, the sheet is dropped once through the hook.
  EXPECT_EQ(dropped, 1);
  EXPECT_FALSE(walk->image);
  EXPECT_EQ(data.GetProgress(), 1.0f);
}

TEST_F(TextureAtlasTest, PagesThatCannotBeMadeFailTheBuildAfterBoundedTries) {
  Image("p.png", 8, 8, 0);
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
  atlas->AddImage("p.png");
  // Failing every allowed page creation makes Process fail and leaves no proxy. An 8x8 image needs
  // the minimum 32x32 page, which is the size the log names.
  d3d9test::FailNextCalls(d3d9test::FailingCall::CreateTexture, TTextureAtlasData::kPageCreateTries);
  EXPECT_FALSE(atlas->Process());
  EXPECT_TRUE(Logged("TTextureAtlasData::BuildPage: Error! No 32x32 page after 100 tries\r\n"));
  EXPECT_FALSE(AssetCast<TProxyTexture>(TTexture::FindTexture("p.png")));

  // One failure less and the retry succeeds.
  std::shared_ptr<TTextureAtlas> second = TTextureAtlas::Create("");
  second->AddImage("p.png");
  // With one failure less, the last allowed try creates the page.
  d3d9test::FailNextCalls(d3d9test::FailingCall::CreateTexture, TTextureAtlasData::kPageCreateTries - 1);
  EXPECT_TRUE(second->Process());
  EXPECT_TRUE(AssetCast<TProxyTexture>(TTexture::FindTexture("p.png")));
}

TEST_F(TextureAtlasTest, ImageLargerThanAPageIsLeftOutWithoutAProxy) {
  // 2100 pixels wide is more than any page allows, so this image alone is left out.
  Image("wide.png", 2100, 4, 0);
  Image("small.png", 8, 8, 0);
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
  atlas->AddImage("wide.png");
  atlas->AddImage("small.png");
  ASSERT_TRUE(atlas->Process());
  EXPECT_TRUE(Logged("TTextureAtlasData::BuildPage: wide.png?proxyload,slow (2100x4) fits no page and is left out "
                     "of the atlas\r\n"));
  EXPECT_FALSE(AssetCast<TProxyTexture>(TTexture::FindTexture("wide.png")));
  EXPECT_TRUE(AssetCast<TProxyTexture>(TTexture::FindTexture("small.png")));
  // The remaining 8x8 image still builds on one page.
  EXPECT_EQ(atlas->GetData().GetPages().size(), 1u);
}

TEST_F(TextureAtlasTest, AStoppingLoaderAbortsTheBuild) {
  Image("s.png", 8, 8, 0);
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
  atlas->AddImage("s.png");
  mAssets->StartLoader();
  // With the loader stopped, the build aborts before any page is made. Both the texture step and
  // Process log the abort.
  mAssets->GetLoader()->Stop();
  EXPECT_FALSE(atlas->Process());
  EXPECT_TRUE(Logged("TTextureAtlasData::BuildTextures: Aborting the build!\r\n"));
  EXPECT_TRUE(Logged("TTextureAtlasData::Process: Error! Aborting the build!\r\n"));
  EXPECT_TRUE(atlas->GetData().GetPages().empty());
  EXPECT_FALSE(AssetCast<TProxyTexture>(TTexture::FindTexture("s.png")));
}

}  // namespace
}  // namespace VK50::testing
