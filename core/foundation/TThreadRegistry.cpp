#include "core/foundation/TThreadRegistry.h"

TThreadRegistry::TIdBlock::TIdBlock(int room) : capacity(room), ids(new std::atomic<DWORD>[room]) {}

TThreadRegistry& TThreadRegistry::Instance() {
  // Never deleted: threads still running during static destruction may ask.
  static TThreadRegistry* const registry = new TThreadRegistry;
  return *registry;
}

TThreadRegistry::TThreadRegistry() { InitializeCriticalSectionAndSpinCount(&m_section, 100); }

int TThreadRegistry::Find(DWORD id) const {
  // The acquire load pairs with the release store in AppendLocked: every
  // entry below the count, and every block link it needs, is visible.
  const int count = m_count.load(std::memory_order_acquire);
  int base = 0;
  for (const TIdBlock* block = &m_first; block != nullptr && base < count;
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
  if (m_lastUsed == m_last->capacity) {
    TIdBlock* grown = new TIdBlock(m_last->capacity * 2);
    m_last->next.store(grown, std::memory_order_release);
    m_last = grown;
    m_lastUsed = 0;
  }
  m_last->ids[m_lastUsed++].store(id, std::memory_order_relaxed);
  const int index = m_count.load(std::memory_order_relaxed);
  m_count.store(index + 1, std::memory_order_release);
  return index;
}

int TThreadRegistry::GetCurrentIndex() {
  const DWORD id = GetCurrentThreadId();
  const int found = Find(id);
  if (found >= 0) return found;
  // Only this thread can add its own id, so it cannot have appeared meanwhile.
  EnterCriticalSection(&m_section);
  const int index = AppendLocked(id);
  LeaveCriticalSection(&m_section);
  return index;
}

void TThreadRegistry::RegisterCurrent() { GetCurrentIndex(); }

void TThreadRegistry::SetMainThread() { InterlockedExchange(&m_mainIndex, GetCurrentIndex()); }

int TThreadRegistry::GetMainIndex() const { return InterlockedCompareExchange(&m_mainIndex, 0, 0); }
