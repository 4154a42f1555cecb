#include "core/foundation/TThread.h"

#include "core/foundation/TThreadRegistry.h"

namespace VK50 {

TThread::TThread() : m_data(new TThreadData) { m_data->owner = this; }

TThread::~TThread() {
  m_data->stopRequested = true;
  if (m_data->thread != nullptr) {
    WaitForSingleObject(m_data->thread, INFINITE);
    CloseHandle(m_data->thread);
  }
  delete m_data;
}

void TThread::RequestStop() { m_data->stopRequested = true; }

bool TThread::IsStopRequested() const { return m_data->stopRequested; }

bool TThread::Start(int priority) {
  if (m_data->thread != nullptr) return false;  // one thread per object
  // Suspended first, so the priority is in place before the body runs.
  m_data->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadEntry, m_data, CREATE_SUSPENDED, nullptr));
  if (m_data->thread == nullptr) return false;
  if (priority != 0) {
    const int level = priority == -1 ? THREAD_PRIORITY_BELOW_NORMAL
                      : priority == 1 ? THREAD_PRIORITY_ABOVE_NORMAL
                                      : THREAD_PRIORITY_LOWEST;
    SetThreadPriority(m_data->thread, level);
  }
  ResumeThread(m_data->thread);
  return true;
}

void TThread::Join() {
  if (m_data->thread == nullptr) return;
  m_data->stopRequested = true;
  WaitForSingleObject(m_data->thread, INFINITE);
}

}  // namespace VK50

unsigned ThreadEntry(void* argument) {
  TThreadData* data = static_cast<TThreadData*>(argument);
  TThreadRegistry::Instance().RegisterCurrent();
  data->owner->Run(data);
  return 0;
}
