#include "core/foundation/TMutex.h"

#include "core/foundation/TThreadRegistry.h"

namespace VK50 {

TMutex::TMutex() : m_section(new CRITICAL_SECTION) { InitializeCriticalSectionAndSpinCount(m_section, 100); }

TMutex::~TMutex() {
  DeleteCriticalSection(m_section);
  delete m_section;
}

void TMutex::Lock() {
  EnterCriticalSection(m_section);
  // The owner is written before the count: a thread that reads a count above
  // 0 and then the owner sees this holder's number (see TMutexUnlocker).
  if (m_lockCount.load() == 0) m_owner.store(TThreadRegistry::Instance().GetCurrentIndex());
  m_lockCount.fetch_add(1);
}

void TMutex::Unlock() {
  m_lockCount.fetch_sub(1);
  LeaveCriticalSection(m_section);
}

}  // namespace VK50

TMutexLock::TMutexLock(VK50::TMutex& mutex) : m_mutex(mutex), m_held(true) { m_mutex.Lock(); }

TMutexLock::~TMutexLock() { Unlock(); }

void TMutexLock::Unlock() {
  if (!m_held) return;
  m_mutex.Unlock();
  m_held = false;
}

TMutexUnlocker::TMutexUnlocker(VK50::TMutex& mutex) : m_mutex(mutex), m_released(0) {
  // The count is read before the owner. The owner keeps the number of the last
  // holder after release, so a thread that held the lock earlier could read
  // its own stale number while another thread is taking the lock; reading the
  // count first means a count above 0 comes with the owner that set it.
  const int count = m_mutex.GetLockCount();
  if (count <= 0 || m_mutex.GetOwner() != TThreadRegistry::Instance().GetCurrentIndex()) return;
  for (int i = 0; i < count; ++i) m_mutex.Unlock();
  m_released = count;
}

TMutexUnlocker::~TMutexUnlocker() { Relock(); }

void TMutexUnlocker::Relock() {
  for (int i = 0; i < m_released; ++i) m_mutex.Lock();
  m_released = 0;
}
