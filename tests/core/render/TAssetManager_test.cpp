/*
 * Tests for the asset manager: how asked-for names are lower-cased and registered under full,
 * option-free and extension-free keys, and how a missing file is found under another extension.
 * They also cover how per-extension makers and container selectors produce assets, how load-now
 * requests drive the loader, and how device passes and the loader's lifetime behave. The fixture
 * installs its own manager and test makers, which record every name they get in file-scope vectors
 * so each test can check what was made. TearDown puts the default makers back and detaches the
 * manager.
 */
#include "core/render/TAssetManager.h"

#include <gtest/gtest.h>

#include "tests/common/TempGameFolder.h"
#include "tests/common/TestAsset.h"
#include "core/render/AssetKinds.h"
#include "core/render/TLoader.h"
#include "platform/posix/test_api.h"

using namespace VK50;

namespace {

// Names handed to MakeTestAsset, in call order; SetUp clears it.
std::vector<std::string> sMade;
// Selectors handed to FindTestEntry, in the lower-cased form the manager passes on.
std::vector<std::string> sSelectors;
// The only entry FindTestEntry ever returns, for the selector "<cam1>"; recreated in SetUp and
// released in TearDown.
std::shared_ptr<TTestAsset> sEntry;
std::shared_ptr<TAsset> sContainer;  // the registry alone would not keep it

// Maker for both test kinds: records the name it gets and returns a fresh test asset. That name is
// the resolved file name with its options but without any selector.
std::shared_ptr<TAsset> MakeTestAsset(const TString& name) {
  sMade.push_back(name.Data());
  return std::make_shared<TTestAsset>(name.Data());
}

// Entry finder for the p3d kind: keeps the container in sContainer and answers only "<cam1>", so
// any other selector yields an empty result.
std::shared_ptr<TAsset> FindTestEntry(const std::shared_ptr<TAsset>& container, const TString& selector) {
  sSelectors.push_back(selector.Data());
  sContainer = container;
  return selector == TString("<cam1>") ? sEntry : nullptr;
}

// A game folder, the application's manager (its loader started on demand),
// test kinds for "png" and "p3d", and the log captured.
class AssetManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed first so the kind makers and loads in each test act on this fixture's manager.
    SetAssetManager(&mManager);
    SetAssetKind("png", MakeTestAsset);
    // Only p3d gets an entry finder, so only p3d names can resolve a selector to an entry.
    SetAssetKind("p3d", MakeTestAsset, FindTestEntry);
    sMade.clear();
    sSelectors.clear();
    sEntry = std::make_shared<TTestAsset>("entry");
    // Capture is switched on and the pending output taken and dropped, so each test sees only the
    // lines it caused.
    platform_test::CaptureDebugOutput(true);
    platform_test::TakeDebugOutput();
  }

  void TearDown() override {
    platform_test::CaptureDebugOutput(false);
    // Setting a kind to null restores its default maker, so later tests do not inherit these
    // makers.
    SetAssetKind("png", nullptr);
    SetAssetKind("p3d", nullptr);
    SetAssetManager(nullptr);
    sEntry.reset();
    sContainer.reset();
  }

  bool Registered(const char* name) { return mManager.FindAsset(name) != nullptr; }

  TempGameFolder mGame;
  TAssetManager mManager;
};

TEST_F(AssetManager, LoadRegistersUnderTheNameAsAskedWithoutOptionsAndWithoutExtension) {
  mGame.Write("assets/pics/picture.png", "png");
  // Mixed case in path, extension and options: the maker sees all of it lower-cased, with the
  // options in the order written.
  std::shared_ptr<TAsset> asset = mManager.LoadAsset("Pics/Picture.PNG?Alpha,Slow", false, false);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(sMade, std::vector<std::string>{"pics/picture.png?alpha,slow"});
  // Four keys reach the same asset: the full name, the name without options, and the name without
  // options or extension, each in any case.
  for (const char* name : {"pics/picture.png?alpha,slow", "PICS/PICTURE.PNG", "pics/picture", "PICS/Picture"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(mManager.FindAsset(name), asset);
  }
  EXPECT_FALSE(Registered("pics/picture.png?slow,alpha"));  // options are not reordered on lookup
  // Load-now was false, so the asset is made and registered but not processed.
  EXPECT_EQ(asset->GetLoadState(), TAsset::kNotLoaded);
  // A second request finds the registered asset and makes nothing.
  EXPECT_EQ(mManager.LoadAsset("pics/picture.png", false, false), asset);
  EXPECT_EQ(sMade.size(), 1u);
  EXPECT_TRUE(platform_test::TakeDebugOutput().empty());
}

TEST_F(AssetManager, ShortNamesKeepTheExtensionOfFrameNamesAndTheWholeNameWithoutADot) {
  auto asset = std::make_shared<TTestAsset>();
  // true asks for short keys too. With a frame suffix like [3] the short key keeps the extension,
  // so walk.png[3] is a key but walk is not.
  mManager.RegisterAsset("Walk.png[3]?x", true, asset);
  EXPECT_TRUE(Registered("walk.png[3]?x"));
  EXPECT_TRUE(Registered("walk.png[3]"));
  EXPECT_FALSE(Registered("walk"));

  // With no dot, the short key is the whole name with its options removed.
  mManager.RegisterAsset("plain?x", true, asset);
  EXPECT_TRUE(Registered("plain"));

  // false registers only the full name.
  mManager.RegisterAsset("only.png?x", false, asset);
  EXPECT_TRUE(Registered("only.png?x"));
  EXPECT_FALSE(Registered("only.png"));

  // Unregistering a short key removes that one key; the full name still finds the asset.
  mManager.UnregisterAsset("WALK.png[3]");
  EXPECT_FALSE(Registered("walk.png[3]"));
  EXPECT_TRUE(Registered("walk.png[3]?x"));
}

TEST_F(AssetManager, MissingFilesAreLookedUpInTheExtensionOrder) {
  // Each case lists the files present, the name asked and the file expected. The cases show that
  // only the last extension is replaced (x.png.xml finds x.png.anm) and that a name without an
  // extension gets one appended.
  const struct {
    std::vector<const char*> files;
    const char* name;
    const char* expected;
  } cases[] = {
      {{"picture.xml", "picture.jpg", "picture.pvr"}, "picture.png", "picture.xml"},
      {{"picture.jp2", "picture.pvr"}, "Picture.PNG", "picture.jp2"},
      {{"picture.pvr"}, "picture.png", "picture.pvr"},
      {{"picture.png", "picture.xml"}, "picture.png", "picture.png"},  // an existing file wins
      {{"music.spx", "music.ogg"}, "music", "music.spx"},
      {{"model.mesh", "model.lua"}, "model.p3d", "model.mesh"},
      {{"a.b.lua"}, "a.b", "a.b.lua"},
      {{"x.png.anm"}, "x.png.xml", "x.png.anm"},  // one extension is cut
      {{}, "nothing.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own game folder, so files written for one case cannot answer another.
    TempGameFolder game;
    for (const char* file : c.files) game.Write(std::string("assets/") + file, "data");
    // An empty result means no file was found under any tried extension.
    EXPECT_EQ(std::string(mManager.ResolveAssetFile(c.name).Data()), c.expected);
  }
}

TEST_F(AssetManager, FileFoundUnderAnotherExtensionIsMadeByThatKind) {
  mGame.Write("assets/picture.png", "png");
  // Only picture.png exists; the resolved file decides the kind, so the png maker makes the asset
  // under the resolved name.
  const std::shared_ptr<TAsset> asset = mManager.LoadAsset("picture.jpg?alpha", false, false);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(sMade, std::vector<std::string>{"picture.png?alpha"});
  // Registration still uses the name as asked, so picture.jpg and picture are keys while
  // picture.png is not.
  EXPECT_TRUE(Registered("picture.jpg?alpha"));
  EXPECT_TRUE(Registered("picture.jpg"));
  EXPECT_TRUE(Registered("picture"));
  EXPECT_FALSE(Registered("picture.png"));
}

TEST_F(AssetManager, MissingAssetIsLoggedOnceUnlessQuiet) {
  // Not quiet: exactly one line, naming the lower-cased name with its options.
  EXPECT_EQ(mManager.LoadAsset("Sounds/Missing.ogg?loop", false, false), nullptr);
  EXPECT_EQ(platform_test::TakeDebugOutput(),
            std::vector<std::string>{"TAssetManager::LoadAsset: Failed to find assetName sounds/missing.ogg?loop with "
                                     "any standard extension (jpg/jp2/png/anm/xml/ogg/mod/p3d/dae)\r\n"});
  // The third argument true keeps the failure out of the log.
  EXPECT_EQ(mManager.LoadAsset("sounds/missing.ogg", false, true), nullptr);
  EXPECT_TRUE(platform_test::TakeDebugOutput().empty());
  // A failed load registers nothing under any form.
  EXPECT_FALSE(Registered("sounds/missing.ogg?loop"));
  EXPECT_FALSE(Registered("sounds/missing"));
}

TEST_F(AssetManager, ExtensionsWithoutAMakerOrWithAStandInMakeNothing) {
  mGame.Write("assets/model.mesh", "mesh");
  mGame.Write("assets/theme.ogg", "ogg");
  mGame.Write("assets/hero.xml", "<a/>");
  // No kind: nothing, quietly.
  EXPECT_EQ(mManager.LoadAsset("model.mesh", false, false), nullptr);
  EXPECT_TRUE(platform_test::TakeDebugOutput().empty());
  // Kinds not in this build yet: found, then a clean failure with one line each.
  EXPECT_EQ(mManager.LoadAsset("theme.ogg", true, false), nullptr);
  EXPECT_EQ(mManager.LoadAsset("hero", false, false), nullptr);
  EXPECT_EQ(platform_test::TakeDebugOutput(),
            (std::vector<std::string>{"TAssetManager::LoadAsset: no sound loader in this build for theme.ogg\r\n",
                                      "TAssetManager::LoadAsset: no animation loader in this build for hero.xml\r\n"}));
  // None of these failures registers any key.
  for (const char* name : {"model.mesh", "model", "theme.ogg", "theme", "hero"}) EXPECT_FALSE(Registered(name));
  // theme.ogg asked to load now, yet no loader was started, since nothing was made.
  EXPECT_EQ(mManager.GetLoader(), nullptr);
}

TEST_F(AssetManager, OnlyTheTableExtensionsTakeAKind) {
  // SetAssetKind returns false for an extension outside the table and is case-sensitive, so PNG is
  // refused.
  EXPECT_FALSE(SetAssetKind("mesh", MakeTestAsset));
  EXPECT_FALSE(SetAssetKind("PNG", MakeTestAsset));
  EXPECT_EQ(GetAssetKind("mesh").maker, nullptr);
  EXPECT_EQ(GetAssetKind("png").maker, MakeTestAsset);
  EXPECT_EQ(GetAssetKind("p3d").findEntry, FindTestEntry);
  SetAssetKind("png", nullptr);
  EXPECT_NE(GetAssetKind("png").maker, nullptr);  // the stand-in is back
  EXPECT_NE(GetAssetKind("png").maker, MakeTestAsset);
}

TEST_F(AssetManager, SelectorAsksTheContainerForItsEntry) {
  mGame.Write("assets/scene.p3d", "p3d");
  // The selector is cut from the name before the file is resolved and the maker is called.
  // Lower-cased, it then goes to the entry finder, whose result is what LoadAsset returns.
  EXPECT_EQ(mManager.LoadAsset("Scene.p3d<Cam1>?alpha", false, false), sEntry);
  EXPECT_EQ(sSelectors, std::vector<std::string>{"<cam1>"});
  EXPECT_EQ(sMade, std::vector<std::string>{"scene.p3d?alpha"});
  // The container is what is registered, under the full name as asked.
  std::shared_ptr<TAsset> container = mManager.FindAsset("scene.p3d<cam1>?alpha");
  ASSERT_NE(container, nullptr);
  EXPECT_NE(container, sEntry);
  // Short keys work for the container too: scene reaches it.
  EXPECT_EQ(mManager.FindAsset("scene"), container);

  // No such entry: the container is still made and registered; the result is empty.
  EXPECT_EQ(mManager.LoadAsset("scene.p3d<door>", false, false), nullptr);
  EXPECT_TRUE(Registered("scene.p3d<door>"));

  // Kinds without entries name none; nothing holds the asset made.
  mGame.Write("assets/picture.png", "png");
  // png has no entry finder, so a selector still makes the asset, named without the selector, but
  // returns nothing.
  EXPECT_EQ(mManager.LoadAsset("picture.png<x>", false, false), nullptr);
  EXPECT_EQ(sMade.back(), "picture.png");
}

TEST_F(AssetManager, LoadNowWaitsForARegisteredAssetInState0AndNeverRetriesAFailedOne) {
  auto waiting = std::make_shared<TTestAsset>("waiting");
  auto failed = std::make_shared<TTestAsset>("failed");
  // Marked failed before registration so the later load-now request must leave it alone.
  failed->SetLoadState(TAsset::kFailed);
  mManager.RegisterAsset("waiting.png", true, waiting);
  mManager.RegisterAsset("failed.png", true, failed);

  // Found by short key; load-now processes it exactly once, moving it to kLoaded.
  EXPECT_EQ(mManager.LoadAsset("waiting", true, false), waiting);
  EXPECT_EQ(waiting->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(waiting->mProcessed, 1);
  EXPECT_EQ(mManager.LoadAsset("failed.png", true, false), failed);
  EXPECT_EQ(failed->GetLoadState(), TAsset::kFailed);
  EXPECT_EQ(failed->mProcessed, 0);
  EXPECT_NE(mManager.GetLoader(), nullptr);  // the first request started it
}

TEST_F(AssetManager, LoadNowOfANewAssetLoadsItBeforeReturning) {
  mGame.Write("assets/picture.png", "png");
  // Load-now on a new name makes, registers and processes the asset before LoadAsset returns.
  std::shared_ptr<TAsset> asset = mManager.LoadAsset("picture.png", true, false);
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
}

TEST_F(AssetManager, DevicePassesReachEachLiveAssetOnceAndReleaseDropsDeadEntries) {
  auto first = std::make_shared<TTestAsset>("first");
  auto second = std::make_shared<TTestAsset>("second");
  mManager.RegisterAsset("first.png?a", true, first);  // three entries
  mManager.RegisterAsset("second.png", false, second);
  {
    // Registered, then released at the end of the block, leaving entries whose asset has died.
    auto gone = std::make_shared<TTestAsset>("gone");
    mManager.RegisterAsset("gone.png", true, gone);
  }
  mManager.UnloadAsset(first);  // changes nothing
  EXPECT_EQ(mManager.FindAsset("first"), first);

  // first has three keys but is restored once; the dead asset is skipped.
  mManager.RestoreDeviceResources();
  EXPECT_EQ(first->mRestored, 1);
  EXPECT_EQ(second->mRestored, 1);
  EXPECT_EQ(first->mReleased, 0);

  // Release reaches the same live assets once without restoring them again, and drops entries
  // whose asset has died.
  mManager.ReleaseDeviceResources();
  EXPECT_EQ(first->mReleased, 1);
  EXPECT_EQ(second->mReleased, 1);
  EXPECT_EQ(first->mRestored, 1);

  // The dead entry is gone: registering the name again is the only entry.
  auto again = std::make_shared<TTestAsset>("again");
  mManager.RegisterAsset("gone.png", false, again);
  EXPECT_EQ(mManager.FindAsset("gone.png"), again);
  // Only the new full-name entry exists: the old short key went with the dead entry, and false
  // adds no short key.
  EXPECT_EQ(mManager.FindAsset("gone"), nullptr);
}

TEST_F(AssetManager, StartLoaderMakesOneLoaderAndTheDestructorEndsIt) {
  {
    TAssetManager manager;
    // Starting the loader also makes it the process-wide TLoader instance.
    manager.StartLoader();
    TLoader* loader = manager.GetLoader();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(TLoader::GetInstance(), loader);
    manager.StartLoader();
    EXPECT_EQ(manager.GetLoader(), loader);
    // Waits until the loader thread reports an index, so the destructor ends a thread that is
    // really running.
    EXPECT_TRUE(WaitUntil([&] { return loader->GetLoaderThreadIndex() >= 0; }));
  }
  // Destroying the manager ended the loader and cleared the global instance.
  EXPECT_EQ(TLoader::GetInstance(), nullptr);
}

}  // namespace
