/*
 * Tests TAssetLoader against a temporary game folder. Files writes named files under assets/ and
 * rescans the folder into the asset-name table, and Spec does the same for the group file
 * specs/level.lua. RegisterLua then runs that spec and collects names from the global table it
 * names, or from calls such as _AddFiles. The tests cover masks, flags, exclusions, exact names
 * versus prefixes, pruning of XML frames, specs that fail, and progress reporting. The last test
 * loads real PNGs in the background and checks the pixels of the atlas pages. TearDown clears the
 * asset kinds and the name table, so registrations do not carry over between tests.
 */
#include "core/script/TAssetLoader.h"

#include <string>
#include <vector>

#include "tests/common/ImageFixtures.h"
#include "tests/common/RenderTestSupport.h"
#include "tests/common/TempGameFolder.h"
#include "core/foundation/FileSystem.h"
#include "core/foundation/Log.h"
#include "core/foundation/Settings.h"
#include "core/render/AssetKinds.h"
#include "core/render/TLoader.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"
#include "tests/common/WaitUntil.h"

namespace VK50::testing {
namespace {

using Names = std::vector<std::string>;

// Copies the set in its own iteration order; the expected lists below are given sorted.
Names List(const TAssetLoader::TNameSet& set) {
  Names names;
  for (const TString& name : set) names.push_back(name.Data());
  return names;
}

// Searches only the log text that is still pending.
bool Logged(const std::string& line) { return GetPendingLogText().find(line) != std::string::npos; }

class AssetLoaderTest : public RenderTest {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override {
    // Unregisters the kinds for these extensions, so a kind that RegisterTextureKind set up does
    // not leak into the next test.
    for (const char* extension : {"jpg", "png", "jp2", "pvr"}) SetAssetKind(extension, nullptr);
    ClearAssetTable();
    RenderTest::TearDown();
  }

  // Writes the files (any bytes) and enters every file of the folder into
  // the asset-name table.
  void Files(const Names& names) {
    // The contents do not matter; only the names reach the table.
    for (const std::string& name : names) mFolder.Write("assets/" + name, "0123456789");
    Scan();
  }
  void Scan() { ScanAssetFolder("assets", TString()); }
  void Spec(const std::string& text) {
    // Each spec overwrites the same file and rescans the folder.
    mFolder.Write("assets/specs/level.lua", text);
    Scan();
  }

  TempGameFolder mFolder;
};

TEST_F(AssetLoaderTest, MasksCollectNamesWithTheirFlagsAndExclusions) {
  Files({"lvl/one.dat", "lvl/b/two.dat", "lvl/b/c/three.dat", "lvl/d/four.dat", "lvl/d/skip/five.dat",
         "other/six.dat"});
  struct Case {
    const char* what;
    const char* spec;
    Names files;
  };
  // Flags show as a "?" suffix after the name; when two SetFlags prefixes match one name, both
  // flags appear, as in "lvl/b/two.dat?alpha,slow".
  const Case cases[] = {
      {"a tree with flags", "SetFlags('lvl/b/', 'alpha') level = { 'lvl/*' }",
       {"lvl/b/c/three.dat?alpha", "lvl/b/two.dat?alpha", "lvl/d/four.dat", "lvl/d/skip/five.dat", "lvl/one.dat"}},
      {"a tree taken out", "level = { 'lvl/*', '-lvl/d/*' }", {"lvl/b/c/three.dat", "lvl/b/two.dat", "lvl/one.dat"}},
      // The exclusion compares bare names: flagged ones stay.
      {"flagged names stay", "SetFlags('lvl/b/', 'alpha') level = { 'lvl/*', '-lvl/b/*' }",
       {"lvl/b/c/three.dat?alpha", "lvl/b/two.dat?alpha", "lvl/d/four.dat", "lvl/d/skip/five.dat", "lvl/one.dat"}},
      {"nested tables and functions", "level = { { 'other/*' }, function() Add('lvl/*') end }",
       {"lvl/one.dat", "other/six.dat"}},
      {"two flag lists", "SetFlags('lvl/', 'slow') SetFlags('lvl/b/', 'alpha') level = { 'lvl/b/two.dat' }",
       {"lvl/b/two.dat?alpha,slow"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spec(c.spec);
    TAssetLoader loader;
    // The second argument names the global table in the spec that holds the masks.
    EXPECT_TRUE(loader.RegisterLua("specs/level.lua", "level"));
    EXPECT_EQ(List(loader.GetFiles()), c.files);
  }
}

TEST_F(AssetLoaderTest, AnExactNameAddsOnlyItself) {
  Files({"a/b.png", "a/b.png.bak", "a/b.pngx"});
  Spec("_AddFiles('a/b.png', false, false)");
  TAssetLoader loader;
  EXPECT_TRUE(loader.RegisterLua("specs/level.lua", ""));
  EXPECT_EQ(List(loader.GetFiles()), Names{"a/b.png"});
  // A prefix that names no asset still walks every name it begins.
  Spec("_AddFiles('a/b.p', false, false)");
  TAssetLoader prefix;
  EXPECT_TRUE(prefix.RegisterLua("specs/level.lua", ""));
  EXPECT_EQ(List(prefix.GetFiles()), (Names{"a/b.png", "a/b.png.bak", "a/b.pngx"}));
}

TEST_F(AssetLoaderTest, XmlFramesArePrunedOnlyForTheirOwnNames) {
  // x.xml removes x.png, x_1.png and x.jpg?alpha, while xy.png, w.png and z/x.png stay; in the
  // nested set, x.xml removes both x_walk names.
  TAssetLoader::TNameSet names = {"x.xml", "x.png", "x_1.png", "xy.png", "x.jpg?alpha", "w.png", "z/x.png"};
  TAssetLoader::PruneXmlFrames(names);
  EXPECT_EQ(List(names), (Names{"w.png", "x.xml", "xy.png", "z/x.png"}));
  TAssetLoader::TNameSet nested = {"x.xml", "x_walk.xml", "x_walk_1.png"};
  TAssetLoader::PruneXmlFrames(nested);
  EXPECT_EQ(List(nested), Names{"x.xml"});
}

TEST_F(AssetLoaderTest, GroupFilesThatDoNotRun) {
  Files({"lvl/one.dat", "other/six.dat"});
  TAssetLoader loader;
  EXPECT_FALSE(loader.RegisterLua("specs/missing.lua", "level"));
  Spec("level = 5");
  // A global that is not a table makes RegisterLua fail, just as a missing spec does.
  EXPECT_FALSE(loader.RegisterLua("specs/level.lua", "level"));
  EXPECT_TRUE(loader.GetFiles().empty());
  // An error inside Load is reported; what was collected before stays.
  Spec("level = { 'lvl/one.dat', function() error('spec broke') end, 'other/*' }");
  EXPECT_TRUE(loader.RegisterLua("specs/level.lua", "level"));
  EXPECT_TRUE(Logged("Lua error: "));
  EXPECT_TRUE(Logged("spec broke"));
  EXPECT_EQ(List(loader.GetFiles()), Names{"lvl/one.dat"});
}

TEST_F(AssetLoaderTest, NothingStartedIsComplete) {
  TAssetLoader loader;
  // A loader that has nothing to load reports complete.
  EXPECT_EQ(loader.GetProgress(), 1.0f);
  Files({"gone/x.dat"});
  Spec("level = { 'gone/*' }");
  ASSERT_TRUE(loader.RegisterLua("specs/level.lua", "level"));
  loader.Start();  // no kind makes ".dat" assets
  // The failed load is logged, and progress still ends at 1.
  EXPECT_TRUE(Logged("TAssetLoader Failed to load gone/x.dat\r\n"));
  EXPECT_EQ(loader.GetProgress(), 1.0f);
}

// XORing in a tint gives each image its own pixels, so a copy placed at the wrong spot is caught.
std::vector<std::uint32_t> Tinted(int width, int height, std::uint32_t tint) {
  std::vector<std::uint32_t> pixels = Pattern(width, height);
  for (std::uint32_t& p : pixels) p ^= tint;
  return pixels;
}

TEST_F(AssetLoaderTest, BackgroundLoadOfAFolderBuildsItsAtlasOnTheLoaderThread) {
  const struct {
    const char* name;
    int width, height;
    std::uint32_t tint;
  } images[] = {{"img/a.png", 30, 20, 0x00100000}, {"img/b.png", 20, 40, 0x00001000}, {"img/c.png", 16, 16, 0x10}};
  for (const auto& image : images)
    mFolder.Write(std::string("assets/") + image.name,
                  EncodeBgraPng(Tinted(image.width, image.height, image.tint), image.width, image.height));
  mFolder.Write("assets/loose/p.png", EncodeBgraPng(Pattern(8, 8), 8, 8));
  RegisterTextureKind();
  // The first group matches nothing and leaves its name to the next one.
  Spec("level = { 'loose/*', AsAtlas { name = 'levelatlas', 'none/*' }, AsAtlas { 'img/*' } }\nStart()");
  TAssetLoader loader;
  ASSERT_TRUE(loader.RegisterLua("specs/level.lua", "level"));
  // "Start" ran inside the file, before "Load": the table's groups start now.
  loader.Start();
  // The images under img/ form the one atlas, and loose/p.png is not part of it.
  ASSERT_EQ(loader.GetAtlases().size(), 1u);
  std::shared_ptr<TTextureAtlas> atlas = loader.GetAtlases()[0];
  EXPECT_EQ(mAssets->FindAsset("levelatlas"), atlas);
  ASSERT_EQ(loader.GetAssets().size(), 1u);

  // Each call waits a little while loading goes on; the loader thread runs
  // at below-normal priority, so a busy machine may take long.
  float progress = 0;
  // Progress must never go down between polls.
  test_wait::WaitUntil([&] {
    const float next = loader.GetProgress();
    EXPECT_GE(next, progress);
    progress = next;
    return progress >= 1.0f;
  });
  ASSERT_EQ(progress, 1.0f);
  ASSERT_EQ(atlas->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(loader.GetAssets()[0]->GetLoadState(), TAsset::kLoaded);
  // The index must be above 0, which shows the loading ran on the loader thread.
  EXPECT_GT(TLoader::GetInstance()->GetLoaderThreadIndex(), 0);

  const TTextureAtlasData& data = atlas->GetData();
  ASSERT_EQ(data.GetPages().size(), 1u);
  const std::vector<std::uint32_t>& page = data.GetPageCopies()[0];
  const int pageWidth = data.GetPages()[0]->GetWidth();
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    std::shared_ptr<TProxyTexture> proxy = AssetCast<TProxyTexture>(TTexture::FindTexture(image.name));
    ASSERT_TRUE(proxy);
    ASSERT_EQ(proxy->GetWidth(), image.width);
    ASSERT_EQ(proxy->GetHeight(), image.height);
    const std::vector<std::uint32_t> want = Tinted(image.width, image.height, image.tint);
    const TRect& r = proxy->GetRect();
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        // Turned images lie counter-clockwise: upright (x, y) at (y, w - 1 - x).
        const int px = r.left + (proxy->IsRotated() ? y : x);
        // For example, in the 30-wide image a.png, upright (0, 0) lies at column r.left and row
        // r.top + 29.
        const int py = r.top + (proxy->IsRotated() ? image.width - 1 - x : y);
        // The page is row-major, with pageWidth pixels to a row.
        ASSERT_EQ(page[static_cast<std::size_t>(py) * pageWidth + px], want[static_cast<std::size_t>(y) * image.width + x])
            << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace VK50::testing
