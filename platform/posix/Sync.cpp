// Critical sections (a recursive mutex placed in the caller's structure) and
// counting semaphores.
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/posix/KernelObject.h"
#include "platform/posix/WaitUntil.h"

namespace platform_posix {
namespace {

// The recursive mutex is built inside the caller's CRITICAL_SECTION storage, so it must fit that
// storage's size and alignment. These checks stop the build otherwise.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

// Reaches the mutex that InitializeCriticalSection constructed in opaque. std::launder is needed
// because the pointer comes from the byte storage rather than from the new-expression. The result
// is valid only between initialize and delete.
std::recursive_mutex& MutexOf(LPCRITICAL_SECTION section) {
  return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->opaque));
}

class SemaphoreObject : public KernelObject {
 public:
  SemaphoreObject(LONG initial, LONG maximum) : mCount(initial), mMaximum(maximum) {}

  // Blocks until the count is positive or the time-out passes, then takes one unit under the same
  // lock, so two waiters cannot both take the last unit.
  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> hold(mLock);
    if (!WaitUntil(mChanged, hold, milliseconds, [this] { return mCount > 0; })) return WAIT_TIMEOUT;
    --mCount;
    return WAIT_OBJECT_0;
  }

  bool Release(LONG amount, LONG* previous) {
    {
      std::lock_guard<std::mutex> hold(mLock);
      // The check is written as amount > maximum - count so it cannot overflow LONG. With maximum
      // 3 and count 2, releasing 2 fails and the count stays 2.
      if (amount <= 0 || amount > mMaximum - mCount) return false;
      if (previous != nullptr) *previous = mCount;
      mCount += amount;
    }
    // Every waiter is woken because one release may free several units.
    mChanged.notify_all();
    return true;
  }

 private:
  std::mutex mLock;
  std::condition_variable mChanged;
  LONG mCount;
  LONG mMaximum;
};

}  // namespace
}  // namespace platform_posix

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  // Constructs the mutex in place. The caller owns the storage, and every other call on the
  // section needs this first.
  new (section->opaque) std::recursive_mutex;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
  InitializeCriticalSection(section);
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  platform_posix::MutexOf(section).lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return platform_posix::MutexOf(section).try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  platform_posix::MutexOf(section).unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  // Only runs the destructor. The storage stays the caller's and needs InitializeCriticalSection
  // again before it is reused.
  platform_posix::MutexOf(section).~recursive_mutex();
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR) {
  // The security attributes and the name are not used.
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform_posix::MakeHandle(new platform_posix::SemaphoreObject(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  const auto object = platform_posix::HoldHandleAs<platform_posix::SemaphoreObject>(semaphore);
  if (object == nullptr) return FALSE;
  if (!object->Release(releaseCount, previousCount)) {
    // A count that is not positive is a bad parameter. Any other refusal means the release would
    // pass the maximum.
    SetLastError(releaseCount <= 0 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  return TRUE;
}
