#include "core/foundation/TMutex.h"

#include "core/foundation/TThreadRegistry.h"

namespace VK50 {

TMutex::TMutex() : mSection(new CRITICAL_SECTION) { InitializeCriticalSectionAndSpinCount(mSection, 100); }

TMutex::~TMutex() {
  DeleteCriticalSection(mSection);
  delete mSection;
}

void TMutex::Lock() {
  EnterCriticalSection(mSection);
  // The owner is written before the count: a thread that reads a count above
  // 0 and then the owner sees this holder's number (see TMutexUnlocker).
  if (mLockCount.load() == 0) mOwner.store(TThreadRegistry::Instance().GetCurrentIndex());
  mLockCount.fetch_add(1);
}

void TMutex::Unlock() {
  mLockCount.fetch_sub(1);
  LeaveCriticalSection(mSection);
}

TMutexLock::TMutexLock(TMutex& mutex) : mMutex(mutex), mHeld(true) { mMutex.Lock(); }

TMutexLock::~TMutexLock() { Unlock(); }

void TMutexLock::Unlock() {
  if (!mHeld) return;
  mMutex.Unlock();
  mHeld = false;
}

TMutexUnlocker::TMutexUnlocker(TMutex& mutex) : mMutex(mutex), mReleased(0) {
  // The count is read before the owner. The owner keeps the number of the last
  // holder after release, so a thread that held the lock earlier could read
  // its own stale number while another thread is taking the lock; reading the
  // count first means a count above 0 comes with the owner that set it.
  const int count = mMutex.GetLockCount();
  if (count <= 0 || mMutex.GetOwner() != TThreadRegistry::Instance().GetCurrentIndex()) return;
  for (int i = 0; i < count; ++i) mMutex.Unlock();
  mReleased = count;
}

TMutexUnlocker::~TMutexUnlocker() { Relock(); }

void TMutexUnlocker::Relock() {
  for (int i = 0; i < mReleased; ++i) mMutex.Lock();
  mReleased = 0;
}

}  // namespace VK50
