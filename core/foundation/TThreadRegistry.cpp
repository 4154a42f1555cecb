#include "core/foundation/TThreadRegistry.h"

namespace VK50 {

TThreadRegistry::TIdBlock::TIdBlock(int room) : capacity(room), ids(new std::atomic<DWORD>[room]) {}

TThreadRegistry& TThreadRegistry::Instance() {
  // Never deleted: threads still running during static destruction may ask.
  static TThreadRegistry* const registry = new TThreadRegistry;
  return *registry;
}

TThreadRegistry::TThreadRegistry() { InitializeCriticalSectionAndSpinCount(&mSection, 100); }

int TThreadRegistry::Find(DWORD id) const {
  // The acquire load pairs with the release store in AppendLocked: every
  // entry below the count, and every block link it needs, is visible.
  const int count = mCount.load(std::memory_order_acquire);
  int base = 0;
  for (const TIdBlock* block = &mFirst; block != nullptr && base < count;
       block = block->next.load(std::memory_order_acquire)) {
    const int used = count - base < block->capacity ? count - base : block->capacity;
    for (int i = 0; i < used; ++i) {
      if (block->ids[i].load(std::memory_order_relaxed) == id) return base + i;
    }
    base += block->capacity;
  }
  return -1;
}

int TThreadRegistry::AppendLocked(DWORD id) {
  if (mLastUsed == mLast->capacity) {
    TIdBlock* grown = new TIdBlock(mLast->capacity * 2);
    mLast->next.store(grown, std::memory_order_release);
    mLast = grown;
    mLastUsed = 0;
  }
  mLast->ids[mLastUsed++].store(id, std::memory_order_relaxed);
  const int index = mCount.load(std::memory_order_relaxed);
  mCount.store(index + 1, std::memory_order_release);
  return index;
}

int TThreadRegistry::GetCurrentIndex() {
  const DWORD id = GetCurrentThreadId();
  const int found = Find(id);
  if (found >= 0) return found;
  // Only this thread can add its own id, so it cannot have appeared meanwhile.
  EnterCriticalSection(&mSection);
  const int index = AppendLocked(id);
  LeaveCriticalSection(&mSection);
  return index;
}

void TThreadRegistry::RegisterCurrent() { GetCurrentIndex(); }

void TThreadRegistry::SetMainThread() { InterlockedExchange(&mMainIndex, GetCurrentIndex()); }

int TThreadRegistry::GetMainIndex() const { return InterlockedCompareExchange(&mMainIndex, 0, 0); }

}  // namespace VK50
