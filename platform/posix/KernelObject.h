// The object behind a HANDLE made by the layer (threads, semaphores, files,
// and any other waitable object a backend adds). CloseHandle and
// WaitForSingleObject look the handle up in a table of live objects, so a
// stale, null or foreign handle fails cleanly instead of touching freed memory.
//
// Rules: create objects with new and register them with MakeHandle; the table
// owns them from then on and deletes them on CloseHandle. Wait may be called
// from any thread while the handle is open.
#pragma once

#include "platform/win32/system.h"

namespace platform_posix {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED. The base is not waitable.
  virtual DWORD Wait(DWORD milliseconds);
};

// Registers a new object and answers its handle.
HANDLE MakeHandle(KernelObject* object);
// The live object behind a handle, or nullptr (with ERROR_INVALID_HANDLE set).
// The pointer stays valid until the handle is closed.
KernelObject* LookUpHandle(HANDLE handle);

template <typename T>
T* LookUpHandleAs(HANDLE handle) {
  T* object = dynamic_cast<T*>(LookUpHandle(handle));
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace platform_posix
