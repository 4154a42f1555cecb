#include "core/render/TLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/common/TestAsset.h"
#include "core/foundation/ThreadNumber.h"
#include "core/render/TAssetManager.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"

using namespace VK50;

namespace {

std::shared_ptr<TTestAsset> NewAsset(const char* name) { return std::make_shared<TTestAsset>(name); }

// An asset whose Process waits until the test opens its gate.
struct TGate {
  std::atomic<bool> entered{false};
  std::atomic<bool> open{false};

  std::shared_ptr<TTestAsset> Asset(const char* name) {
    auto asset = NewAsset(name);
    asset->mOnProcess = [this] {
      entered = true;
      WaitUntil([this] { return open.load(); });
      return true;
    };
    return asset;
  }
};

// An asset that needs the renderer lock while it loads, as a texture being
// filled does; queued, and its loading begun, on creation.
std::shared_ptr<TTestAsset> RendererLockAsset(const char* name) {
  auto asset = NewAsset(name);
  auto entered = std::make_shared<std::atomic<bool>>(false);
  asset->mOnProcess = [entered] {
    *entered = true;
    TMutexLock lock(TRenderer::GetInstance()->GetLock());
    return true;
  };
  asset->RequestLoad(false);
  EXPECT_TRUE(WaitUntil([entered] { return entered->load(); }));
  return asset;
}

bool IsLoaded(const std::shared_ptr<TTestAsset>& asset) {
  return WaitUntil([&] { return asset->GetLoadState() == TAsset::kLoaded; });
}

// The application's manager with its loader thread running.
class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeProcessOrder();
    SetAssetManager(&mManager);
    mManager.StartLoader();
    mLoader = mManager.GetLoader();
  }

  void TearDown() override {
    SetAssetManager(nullptr);
    // The renderer some tests ask for, and the view it makes, go with them.
    TRenderer::DestroyInstance();
    TDx9View::DestroyInstance();
  }

  TAssetManager mManager;
  TLoader* mLoader = nullptr;
};

TEST_F(Loader, QueuedRequestsAreProcessedOnTheLoaderThreadInOrder) {
  auto good = NewAsset("good");
  auto bad = NewAsset("bad");
  bad->mOnProcess = [] { return false; };
  auto base = std::make_shared<TAsset>();
  good->RequestLoad(false);
  bad->RequestLoad(false);
  base->RequestLoad(false);
  good->RequestLoad(false);  // twice: the second turn finds it loaded

  EXPECT_TRUE(IsLoaded(good));
  EXPECT_TRUE(WaitUntil([&] { return bad->GetLoadState() == TAsset::kFailed; }));
  EXPECT_TRUE(WaitUntil([&] { return base->GetLoadState() == TAsset::kFailed; }));
  auto last = NewAsset("last");
  last->RequestLoad(false);
  EXPECT_TRUE(IsLoaded(last));
  EXPECT_EQ(good->mProcessed, 1);
  EXPECT_EQ(TakeProcessOrder(), (std::vector<std::string>{"good", "bad", "last"}));
  EXPECT_EQ(good->mThread, mLoader->GetLoaderThreadIndex());
  EXPECT_NE(good->mThread, CurrentThreadNumber());

  // A failed asset may be requested again.
  bad->mOnProcess = nullptr;
  bad->LoadNow();
  EXPECT_EQ(bad->GetLoadState(), TAsset::kLoaded);
}

TEST_F(Loader, WaitedRequestReleasesEveryLevelOfTheRendererLockAndIsProcessedNext) {
  TMutex& rendererLock = TRenderer::GetInstance()->GetLock();
  rendererLock.Lock();
  rendererLock.Lock();
  auto blocker = RendererLockAsset("blocker");
  auto older = NewAsset("older");
  auto wanted = NewAsset("wanted");
  auto newer = NewAsset("newer");
  older->RequestLoad(false);
  wanted->RequestLoad(false);
  newer->RequestLoad(false);

  wanted->LoadNow();
  EXPECT_EQ(wanted->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(rendererLock.GetLockCount(), 2);
  EXPECT_EQ(rendererLock.GetOwner(), CurrentThreadNumber());
  rendererLock.Unlock();
  rendererLock.Unlock();

  EXPECT_TRUE(IsLoaded(older));
  EXPECT_TRUE(IsLoaded(newer));
  EXPECT_EQ(TakeProcessOrder(), (std::vector<std::string>{"blocker", "wanted", "older", "newer"}));
  EXPECT_EQ(wanted->mProcessed, 1);
}

TEST_F(Loader, WaitedRequestForTheAssetInProgressWaitsForThatLoad) {
  TMutexLock held(TRenderer::GetInstance()->GetLock());
  auto running = RendererLockAsset("running");
  running->LoadNow();
  EXPECT_EQ(running->GetLoadState(), TAsset::kLoaded);

  auto after = NewAsset("after");
  after->RequestLoad(false);
  EXPECT_TRUE(IsLoaded(after));
  EXPECT_EQ(running->mProcessed, 1);
}

TEST_F(Loader, AssetFinishedDuringADisplayChangeIsPutBackAndRedoneWhenTheChangeEnds) {
  TGate gate;
  auto asset = gate.Asset("changed");
  asset->RequestLoad(false);
  ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
  TLoader::NoteDisplayChange();
  gate.open = true;
  // Put back in the queue in state 0; nothing takes it again while the
  // change lasts.
  ASSERT_TRUE(WaitUntil([&] { return mLoader->GetQueuedCount() == 1; }));
  EXPECT_EQ(asset->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(asset->mProcessed, 1);

  TLoader::EndDisplayChange();
  EXPECT_TRUE(IsLoaded(asset));
  EXPECT_EQ(asset->mProcessed, 2);
}

TEST_F(Loader, DeviceResetPausesLoadingAndWaitedRequestsReturnAtOnce) {
  auto inProgress = NewAsset("inprogress");
  inProgress->mOnProcess = [this, &inProgress] {
    // The first time, finishes only once the reset has begun, so it ends
    // during the reset.
    if (inProgress->mProcessed == 0) WaitUntil([this] { return !mLoader->IsLoadingAllowed(); });
    return true;
  };
  inProgress->RequestLoad(false);
  ASSERT_TRUE(WaitUntil([&] { return TakeProcessOrder().size() == 1; }));

  TLoader::BeginDeviceReset();
  EXPECT_FALSE(mLoader->IsLoadingAllowed());
  EXPECT_EQ(inProgress->GetLoadState(), TAsset::kNotLoaded);  // put back
  auto waited = NewAsset("waited");
  waited->LoadNow();
  EXPECT_EQ(waited->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(waited->mProcessed, 0);
  waited->LoadNow();  // still queued once
  TLoader::EndDeviceReset();

  EXPECT_TRUE(IsLoaded(inProgress));
  EXPECT_TRUE(IsLoaded(waited));
  EXPECT_EQ(inProgress->mProcessed, 2);
  EXPECT_EQ(waited->mProcessed, 1);
}

TEST_F(Loader, WaitedRequestOnTheLoaderThreadIsDroppedAndOthersAreQueued) {
  auto waitedChild = NewAsset("waitedchild");
  auto queuedChild = NewAsset("queuedchild");
  auto parent = NewAsset("parent");
  parent->mOnProcess = [&] {
    waitedChild->LoadNow();
    queuedChild->RequestLoad(false);
    return true;
  };
  parent->LoadNow();
  EXPECT_TRUE(IsLoaded(queuedChild));
  auto last = NewAsset("last");
  last->LoadNow();
  EXPECT_EQ(waitedChild->GetLoadState(), TAsset::kNotLoaded);
  EXPECT_EQ(waitedChild->mProcessed, 0);
}

TEST_F(Loader, StopEndsTheThreadWithWorkQueuedAndWaitedRequestsLoadOnTheCaller) {
  TGate gate;
  auto first = gate.Asset("first");
  auto queued = NewAsset("queued");
  first->RequestLoad(false);
  queued->RequestLoad(false);
  ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
  mLoader->Stop();
  gate.open = true;
  mLoader->Join();
  EXPECT_TRUE(IsLoaded(first));
  EXPECT_FALSE(mLoader->IsThreadServing());
  EXPECT_EQ(queued->GetLoadState(), TAsset::kNotLoaded);

  queued->LoadNow();
  EXPECT_EQ(queued->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(queued->mThread, CurrentThreadNumber());
  EXPECT_EQ(queued->mProcessed, 1);
}

TEST_F(Loader, TheRendererGoesOnlyAfterTheLoaderThreadHasEnded) {
  // An asset being loaded under the renderer lock when the renderer is
  // destroyed, as at shutdown or at the end of a test: the destruction waits
  // for the loader thread, so the asset's load still finds the renderer.
  TRenderer::GetInstance();
  TGate gate;
  std::atomic<bool> rendererAlive{false};
  auto asset = gate.Asset("late");
  auto process = asset->mOnProcess;
  asset->mOnProcess = [&, process] {
    process();
    TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer != nullptr) TMutexLock lock(renderer->GetLock());
    rendererAlive = renderer != nullptr;
    return true;
  };
  asset->RequestLoad(false);
  ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
  std::thread destroyer([] { TRenderer::DestroyInstance(); });
  gate.open = true;
  destroyer.join();
  EXPECT_TRUE(rendererAlive);
  EXPECT_EQ(asset->mProcessed, 1);
  EXPECT_FALSE(mLoader->IsThreadServing());
  EXPECT_FALSE(TRenderer::HasInstance());
}

// A view that cannot take a second thread, and counts what it is asked.
class TRefusingView : public TRenderView {
 public:
  bool AttachLoaderThread() override {
    ++mAttached;
    return false;
  }
  void DetachLoaderThread() override { ++mDetached; }
  std::atomic<int> mAttached{0};
  std::atomic<int> mDetached{0};
};

// Sounds and scripts load in programs and tests that have no display: the
// loader thread and a waited request must not make a view or a renderer,
// which the next user of the process would find half set up.
TEST(LoaderStart, AWaitedLoadWithoutAViewOrRendererMakesNeither) {
  ASSERT_EQ(TRenderView::PeekInstance(), nullptr);
  ASSERT_EQ(TRenderer::PeekInstance(), nullptr);
  {
    TAssetManager manager;
    SetAssetManager(&manager);
    auto asset = NewAsset("sound");
    asset->RequestLoad(true);
    EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
    EXPECT_NE(asset->mThread, CurrentThreadNumber());
    SetAssetManager(nullptr);
  }
  EXPECT_EQ(TRenderView::PeekInstance(), nullptr);
  EXPECT_EQ(TRenderer::PeekInstance(), nullptr);
}

TEST(LoaderStart, ThreadThatCannotAttachLeavesWaitedRequestsToTheCaller) {
  TRefusingView view;
  TRenderView::SetInstance(&view);
  TAssetManager manager;
  SetAssetManager(&manager);
  manager.StartLoader();
  ASSERT_TRUE(WaitUntil([&] { return !manager.GetLoader()->IsThreadServing(); }));
  EXPECT_EQ(view.mAttached, 1);
  EXPECT_EQ(view.mDetached, 0);

  auto asset = NewAsset("asset");
  asset->LoadNow();
  EXPECT_EQ(asset->GetLoadState(), TAsset::kLoaded);
  EXPECT_EQ(asset->mThread, CurrentThreadNumber());
  SetAssetManager(nullptr);
  TRenderView::SetInstance(nullptr);
}

TEST(LoaderStart, LoaderThreadAttachesBeforeAndDetachesAfterItsLoop) {
  class TCountingView : public TRenderView {
   public:
    bool AttachLoaderThread() override {
      mAttachThread = CurrentThreadNumber();
      return true;
    }
    void DetachLoaderThread() override { ++mDetached; }
    std::atomic<int> mAttachThread{-1};
    std::atomic<int> mDetached{0};
  } view;
  TRenderView::SetInstance(&view);
  {
    TLoader loader;
    EXPECT_EQ(TLoader::GetInstance(), &loader);
    ASSERT_TRUE(WaitUntil([&] { return view.mAttachThread >= 0; }));
    EXPECT_EQ(view.mAttachThread, loader.GetLoaderThreadIndex());
    EXPECT_NE(view.mAttachThread, CurrentThreadNumber());
    EXPECT_EQ(view.mDetached, 0);
    loader.Stop();
    loader.Join();
    EXPECT_EQ(view.mDetached, 1);
  }
  EXPECT_EQ(TLoader::GetInstance(), nullptr);
  TRenderView::SetInstance(nullptr);
}

}  // namespace
