// TLoader: the one worker thread that loads assets. Requests go into a queue
// (first in, first out); a caller that needs an asset at once puts it in the
// priority slot and waits for it, letting go of the renderer lock meanwhile
// because loading textures needs the device. Each semaphore post lets the
// thread process at most one asset, one per 5 ms pass.
//
// Loading pauses during a display-device reset (BeginDeviceReset to
// EndDeviceReset), and an asset finished while a display change is under way
// (NoteDisplayChange to EndDisplayChange) or while loading is paused goes
// back to the queue in state 0. Each asset put back is posted once when the
// reset or the display change ends, so it is processed again without waiting
// for an unrelated request.
//
// Rules:
// - The asset manager creates (StartLoader), holds and deletes the loader;
//   requests reach it only through TAssetManager::QueueLoad. The static
//   device-reset and display-change calls find the live loader themselves and
//   do nothing when there is none. Main thread, except QueueAsset, which the
//   loader thread also calls (for assets that load other assets).
// - Locks: the process lock is held by the loader thread around each asset's
//   processing and by the main thread for the whole of a device reset; the
//   queue lock guards the queue, the slots and the flags, and is held only
//   for short sections. Order: process lock before queue lock.
// - A waited request never polls for ever: when the loader thread has ended
//   or could not attach to the render view, the calling thread processes the
//   asset itself; while loading is paused the request returns at once with
//   the asset queued in state 0. A waited request made on the loader thread
//   is dropped (the asset stays in state 0).
// - Stop before deleting: Stop makes Run return even with work queued; the
//   destructor stops and joins a thread still running.
// - The loader thread loads textures through the renderer and under its lock,
//   so it must have ended before the renderer goes: TRenderer::DestroyInstance
//   stops and joins the live loader itself (StopAndJoin), whatever the
//   caller did before.
#pragma once

#include <atomic>
#include <deque>
#include <memory>

#include "core/foundation/TMutex.h"
#include "core/foundation/TQvSemaphore.h"
#include "core/foundation/TThread.h"
#include "core/render/TAsset.h"

namespace VK50 {

class TLoader : public TThread {
 public:
  // Stores the process-wide loader and starts the thread at below-normal
  // priority.
  TLoader();
  ~TLoader() override;

  // The live loader, or null.
  static TLoader* GetInstance();

  void Run(TThreadData* data) override;
  // Sets the stop flag and posts the semaphore once, so the waiting thread
  // wakes up and leaves.
  void Stop();
  void RequestStop() override { Stop(); }
  // Stop, then waits until the thread has left Run (an asset in progress is
  // finished first). The caller must not hold the process lock; a second call
  // returns at once.
  void StopAndJoin();

  void QueueAsset(const std::shared_ptr<TAsset>& asset, bool wait);
  // Takes the priority asset, else the oldest queued one, and processes it.
  // The caller holds the process lock.
  void ProcessNext();

  // Around a display-device reset (main thread): no asset is processed
  // between the two, and waited requests return at once.
  static void BeginDeviceReset();
  static void EndDeviceReset();
  // Around a display-mode change (main thread).
  static void NoteDisplayChange();
  static void EndDisplayChange();

  // The loader thread's number in the thread registry; -1 until it runs.
  int GetLoaderThreadIndex() const { return mLoaderThreadIndex.load(); }
  // True from construction until the thread ends or fails to attach.
  bool IsThreadServing() const { return mThreadState.load() != kThreadEnded; }
  bool IsLoadingAllowed() const { return mLoadingAllowed.load(); }
  // Assets waiting in the queue (not the one in progress nor the priority slot).
  int GetQueuedCount();

 private:
  enum ThreadState : int { kThreadStarting, kThreadRunning, kThreadEnded };

  // Processes the asset taken from the slots; queue lock not held.
  void ProcessCurrent();
  // Posts once for every asset put back, when nothing holds loading back;
  // the caller holds the queue lock.
  void PostPutBackLocked();
  // Removes every queued entry of the asset; the caller holds the queue lock.
  void RemoveQueuedLocked(const std::shared_ptr<TAsset>& asset);
  // The waiting half of a waited request (renderer lock released).
  void WaitFor(const std::shared_ptr<TAsset>& asset);

  TMutex mProcessLock;
  TMutex mQueueLock;
  TQvSemaphore mSemaphore;
  std::atomic<int> mLoaderThreadIndex{-1};
  std::atomic<bool> mLoadingAllowed{true};
  bool mDeviceChanged = false;
  int mPutBack = 0;  // assets put back and not posted again yet
  std::atomic<int> mThreadState{kThreadStarting};
  std::shared_ptr<TAsset> mCurrent;
  std::shared_ptr<TAsset> mPriority;
  std::deque<std::shared_ptr<TAsset>> mQueue;
};

}  // namespace VK50
