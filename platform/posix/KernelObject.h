// The object behind a HANDLE made by the layer (threads, semaphores, files,
// and any other waitable object a backend adds). CloseHandle and
// WaitForSingleObject look the handle up in a table of live objects, so a
// stale, null or foreign handle fails cleanly instead of touching freed memory.
//
// Rules: create objects with new and register them with MakeHandle; the table
// owns them from then on. CloseHandle removes the handle at once, but the
// object lives on until the last call that holds it (a wait on another
// thread, say) has returned, as a kernel object outlives its handle while in
// use. Wait may be called from any thread.
#pragma once

#include <memory>

#include "platform/win32_system.h"

namespace platform_posix {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED. The base is not waitable.
  virtual DWORD Wait(DWORD milliseconds);
};

// Registers a new object and answers its handle.
HANDLE MakeHandle(KernelObject* object);

// The live object behind a handle, held for as long as the answer is kept
// (so a CloseHandle on another thread cannot free it meanwhile), or nullptr
// with ERROR_INVALID_HANDLE set.
std::shared_ptr<KernelObject> HoldHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> HoldHandleAs(HANDLE handle) {
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(HoldHandle(handle));
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace platform_posix
