#include "core/foundation/TQvSemaphore.h"

namespace VK50 {

TQvSemaphore::TQvSemaphore() : m_handle(new HANDLE(CreateSemaphoreW(nullptr, 0, 0x7fffffff, nullptr))) {}

TQvSemaphore::~TQvSemaphore() {
  if (*m_handle != nullptr) CloseHandle(*m_handle);
  delete m_handle;
}

void TQvSemaphore::Wait() { WaitForSingleObject(*m_handle, INFINITE); }

void TQvSemaphore::Post() { ReleaseSemaphore(*m_handle, 1, nullptr); }

}  // namespace VK50
