// The engine's recursive lock, its scoped lock and the scoped helper that lets
// go of every level the caller holds.
//
// Rules:
// - A TMutex may be taken again by the thread that holds it; each Lock needs
//   its own Unlock by that same thread.
// - The owner is the thread number (TThreadRegistry) of the thread that last
//   took the free lock. It is not cleared on release, so it tells who holds
//   the lock only while the lock count is above 0.
// - Lock count and owner are written only by the holder; other threads may
//   read them (TMutexUnlocker does), which is why they are atomic.
// - TMutexLock and TMutexUnlocker live on the stack of one thread and must be
//   destroyed by it.
#pragma once

#include "platform/win32.h"

#include <atomic>

namespace VK50 {

class TMutex {
 public:
  TMutex();
  virtual ~TMutex();

  // Takes one level: enters the critical section, records the owner when the
  // lock was free, and counts the level.
  void Lock();
  // Releases one level taken by this thread.
  void Unlock();

  // Depth of the current holder's recursion; 0 when free.
  int GetLockCount() const { return mLockCount.load(); }
  // Thread number of the last thread that took the free lock; -1 before any.
  int GetOwner() const { return mOwner.load(); }

  TMutex(const TMutex&) = delete;
  TMutex& operator=(const TMutex&) = delete;

 private:
  CRITICAL_SECTION* mSection;
  std::atomic<LONG> mLockCount{0};
  std::atomic<LONG> mOwner{-1};
};

// Holds one level of a TMutex for the life of the scope.
class TMutexLock {
 public:
  explicit TMutexLock(TMutex& mutex);
  ~TMutexLock();
  // Releases the level early; the destructor then does nothing.
  void Unlock();

  TMutexLock(const TMutexLock&) = delete;
  TMutexLock& operator=(const TMutexLock&) = delete;

 private:
  TMutex& mMutex;
  bool mHeld;
};

// Lets go of every level of a TMutex that the calling thread holds, so another
// thread can take it while this one waits; Relock (or the destructor) takes the
// same number of levels back. A thread that does not hold the lock releases
// and re-takes nothing.
class TMutexUnlocker {
 public:
  explicit TMutexUnlocker(TMutex& mutex);
  ~TMutexUnlocker();
  void Relock();

  TMutexUnlocker(const TMutexUnlocker&) = delete;
  TMutexUnlocker& operator=(const TMutexUnlocker&) = delete;

 private:
  TMutex& mMutex;
  int mReleased;
};

}  // namespace VK50
