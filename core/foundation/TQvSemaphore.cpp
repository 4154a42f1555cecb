/*
 * Keeps the Win32 semaphore handle in a heap cell: created at count 0, taken by Wait, raised by
 * Post, closed on destruction unless creation gave null.
 */
#include "core/foundation/TQvSemaphore.h"

namespace VK50 {

TQvSemaphore::TQvSemaphore() : mHandle(new HANDLE(CreateSemaphoreW(nullptr, 0, 0x7fffffff, nullptr))) {}

TQvSemaphore::~TQvSemaphore() {
  if (*mHandle != nullptr) CloseHandle(*mHandle);
  delete mHandle;
}

void TQvSemaphore::Wait() { WaitForSingleObject(*mHandle, INFINITE); }

void TQvSemaphore::Post() { ReleaseSemaphore(*mHandle, 1, nullptr); }

}  // namespace VK50
