#include "core/foundation/TThread.h"

#include <exception>

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TThreadRegistry.h"

namespace VK50 {

TThread::TThread() : mData(new TThreadData) { mData->owner = this; }

TThread::~TThread() {
  mData->stopRequested = true;
  if (mData->thread != nullptr) {
    WaitForSingleObject(mData->thread, INFINITE);
    CloseHandle(mData->thread);
  }
  delete mData;
}

void TThread::RequestStop() { mData->stopRequested = true; }

bool TThread::IsStopRequested() const { return mData->stopRequested; }

bool TThread::Start(int priority) {
  if (mData->thread != nullptr) return false;  // one thread per object
  // The starting thread takes its number before the new one can: the thread
  // that starts the first worker (the main thread) is numbered first even
  // when it has not asked for its number yet.
  TThreadRegistry::Instance().RegisterCurrent();
  // Suspended first, so the priority is in place before the body runs.
  mData->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadEntry, mData, CREATE_SUSPENDED, nullptr));
  if (mData->thread == nullptr) return false;
  if (priority != 0) {
    const int level = priority == -1 ? THREAD_PRIORITY_BELOW_NORMAL
                      : priority == 1 ? THREAD_PRIORITY_ABOVE_NORMAL
                                      : THREAD_PRIORITY_LOWEST;
    SetThreadPriority(mData->thread, level);
  }
  ResumeThread(mData->thread);
  return true;
}

void TThread::Join() {
  if (mData->thread == nullptr) return;
  mData->stopRequested = true;
  WaitForSingleObject(mData->thread, INFINITE);
}

unsigned ThreadEntry(void* argument) {
  TThreadData* data = static_cast<TThreadData*>(argument);
  const bool ran = RunCatchingExceptions("a worker thread ended on an exception", [data] {
    TThreadRegistry::Instance().RegisterCurrent();
    data->owner->Run(data);
  });
  return ran ? 0 : 1;
}

void LogCaughtException(const char* what) noexcept {
  const char* message = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
  }
  try {
    Log(FormatString("ERROR: %s: %s", what, message));
  } catch (...) {
  }
}

}  // namespace VK50
