#include "core/render/TLoader.h"

#include <algorithm>
#include <optional>

#include "core/foundation/Log.h"
#include "core/foundation/ThreadNumber.h"
#include "core/render/TRenderView.h"
#include "core/render/TRenderer.h"

namespace VK50 {

namespace {

// Pause of the loader thread before each wait, and polling interval of a
// waiting caller.
constexpr DWORD kPassMs = 5;

TLoader* sInstance = nullptr;

}  // namespace

TLoader::TLoader() {
  sInstance = this;
  if (!Start(-1)) {
    mThreadState.store(kThreadEnded);
    Log("TLoader: the loader thread could not be started; waited requests load on the waiting thread");
  }
}

TLoader::~TLoader() {
  // Run uses this object's members: the thread must be gone before they are.
  StopAndJoin();
  if (sInstance == this) sInstance = nullptr;
  TMutexLock lock(mQueueLock);
  mQueue.clear();
  mPriority.reset();
  mCurrent.reset();
}

TLoader* TLoader::GetInstance() { return sInstance; }

void TLoader::Stop() {
  TThread::RequestStop();
  mSemaphore.Post();
}

void TLoader::StopAndJoin() {
  Stop();
  Join();
}

int TLoader::GetQueuedCount() {
  TMutexLock lock(mQueueLock);
  return static_cast<int>(mQueue.size());
}

void TLoader::Run(TThreadData* data) {
  mLoaderThreadIndex.store(CurrentThreadNumber());
  // Assets that need no device (sounds, scripts) load without a view: the
  // loader never makes one.
  TRenderView* view = TRenderView::PeekInstance();
  if (view != nullptr && !view->AttachLoaderThread()) {
    mThreadState.store(kThreadEnded);
    return;
  }
  mThreadState.store(kThreadRunning);
  while (!data->stopRequested) {
    Sleep(kPassMs);
    mSemaphore.Wait();
    if (data->stopRequested) break;
    TMutexLock lock(mProcessLock);
    ProcessNext();
  }
  if (view != nullptr) view->DetachLoaderThread();
  mThreadState.store(kThreadEnded);
}

void TLoader::QueueAsset(const std::shared_ptr<TAsset>& asset, bool wait) {
  if (!asset) return;
  if (!wait) {
    TMutexLock lock(mQueueLock);
    mDeviceChanged = false;
    mQueue.push_back(asset);
    mSemaphore.Post();
    PostPutBackLocked();
    return;
  }
  // The loader thread cannot wait for itself.
  if (CurrentThreadNumber() == mLoaderThreadIndex.load()) return;
  {
    TMutexLock lock(mQueueLock);
    mDeviceChanged = false;
    if (!mLoadingAllowed.load()) {
      // A device reset is under way and no asset can be processed until it
      // ends: leave the asset queued (state 0) for the loader to take then.
      const bool waiting = asset == mCurrent || asset == mPriority ||
                           std::find(mQueue.begin(), mQueue.end(), asset) != mQueue.end();
      if (!waiting) {
        mQueue.push_back(asset);
        mSemaphore.Post();
      }
      return;
    }
    if (asset != mCurrent) {
      // A request waiting in the slot keeps its turn at the front of the queue.
      if (mPriority && mPriority != asset) mQueue.push_front(mPriority);
      mPriority = asset;
      RemoveQueuedLocked(asset);
    }
    mSemaphore.Post();
    PostPutBackLocked();
  }
  // The renderer's lock, when there is a renderer, is let go while waiting:
  // the loader may need it. A wait never makes a renderer.
  TRenderer* renderer = TRenderer::PeekInstance();
  std::optional<TMutexUnlocker> unlocker;
  if (renderer != nullptr) unlocker.emplace(renderer->GetLock());
  WaitFor(asset);
}

void TLoader::WaitFor(const std::shared_ptr<TAsset>& asset) {
  while (asset->GetLoadState() == TAsset::kNotLoaded) {
    const TRenderer* renderer = TRenderer::PeekInstance();
    if (renderer != nullptr && renderer->GetOption("gfxnull") == TString("1")) return;
    if (mThreadState.load() == kThreadEnded) {
      // Nobody else will take the asset: process it here, as the loader
      // thread would.
      TMutexLock process(mProcessLock);
      {
        TMutexLock lock(mQueueLock);
        if (!mLoadingAllowed.load()) return;
        mPriority = asset;
        RemoveQueuedLocked(asset);
      }
      ProcessNext();
      continue;
    }
    Sleep(kPassMs);
  }
}

void TLoader::ProcessNext() {
  std::shared_ptr<TAsset> current;
  {
    TMutexLock lock(mQueueLock);
    if (mPriority) {
      mCurrent = std::move(mPriority);
      mPriority.reset();
    } else if (!mQueue.empty()) {
      mCurrent = std::move(mQueue.front());
      mQueue.pop_front();
    }
    current = mCurrent;
  }
  if (!current) return;

  // An asset whose loading throws (out of memory, say) fails like one that
  // cannot load; the loader goes on with the next.
  bool loaded = false;
  if (current->GetLoadState() == TAsset::kNotLoaded)
    RunCatchingExceptions("TLoader: loading an asset failed", [&] { loaded = current->Process(); });
  if (loaded) {
    current->SetLoadState(TAsset::kLoaded);
  } else if (current->GetLoadState() != TAsset::kLoaded) {
    current->SetLoadState(TAsset::kFailed);
  }

  TMutexLock lock(mQueueLock);
  if (mDeviceChanged || !mLoadingAllowed.load()) {
    // Done while the device was changing: its device resources may be stale.
    current->SetLoadState(TAsset::kNotLoaded);
    mQueue.push_back(current);
    ++mPutBack;
  }
  mCurrent.reset();
}

void TLoader::PostPutBackLocked() {
  if (mDeviceChanged || !mLoadingAllowed.load()) return;
  for (; mPutBack > 0; --mPutBack) mSemaphore.Post();
}

void TLoader::RemoveQueuedLocked(const std::shared_ptr<TAsset>& asset) {
  mQueue.erase(std::remove(mQueue.begin(), mQueue.end(), asset), mQueue.end());
}

void TLoader::BeginDeviceReset() {
  TLoader* loader = sInstance;
  if (!loader || !loader->mLoadingAllowed.load()) return;
  {
    TMutexLock lock(loader->mQueueLock);
    loader->mLoadingAllowed.exchange(false);
  }
  // Waits for an asset in progress; held until EndDeviceReset.
  loader->mProcessLock.Lock();
}

void TLoader::EndDeviceReset() {
  TLoader* loader = sInstance;
  if (!loader || loader->mLoadingAllowed.load()) return;
  {
    TMutexLock lock(loader->mQueueLock);
    loader->mLoadingAllowed.exchange(true);
    loader->PostPutBackLocked();
  }
  loader->mProcessLock.Unlock();
}

void TLoader::NoteDisplayChange() {
  TLoader* loader = sInstance;
  if (!loader) return;
  TMutexLock lock(loader->mQueueLock);
  loader->mDeviceChanged = true;
}

void TLoader::EndDisplayChange() {
  TLoader* loader = sInstance;
  if (!loader) return;
  TMutexLock lock(loader->mQueueLock);
  loader->mDeviceChanged = false;
  loader->PostPutBackLocked();
}

}  // namespace VK50
