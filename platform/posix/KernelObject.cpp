/*
 * Keeps each live handle in one process-wide table, keyed by the object's address, which is also
 * the handle value. MakeHandle stores the owning shared_ptr, HoldHandle copies it out under the
 * lock so the caller keeps the object alive, and CloseHandle takes the entry out and drops the
 * table's reference only after the lock is released. The last error is kept per thread.
 */
#include "platform/posix/KernelObject.h"

#include <mutex>
#include <unordered_map>

namespace platform_posix {
namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// Handle value -> the owning reference. Lives as long as the process.
std::unordered_map<KernelObject*, std::shared_ptr<KernelObject>>& Table() {
  // Allocated once and never freed, so handles closed while the process exits still find the
  // table.
  static auto* table = new std::unordered_map<KernelObject*, std::shared_ptr<KernelObject>>;
  return *table;
}

// One value per thread, so one thread's failure does not overwrite another thread's error code.
thread_local DWORD lastError = 0;

}  // namespace

// Objects that do not override Wait report the handle as not waitable.
DWORD KernelObject::Wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

HANDLE MakeHandle(KernelObject* object) {
  std::shared_ptr<KernelObject> owner(object);
  std::lock_guard<std::mutex> guard(TableLock());
  Table().emplace(object, std::move(owner));
  return object;
}

std::shared_ptr<KernelObject> HoldHandle(HANDLE handle) {
  std::lock_guard<std::mutex> guard(TableLock());
  const auto found = Table().find(static_cast<KernelObject*>(handle));
  // The error is written straight to the thread's slot, under the table lock.
  if (handle == nullptr || found == Table().end()) {
    lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return found->second;
}

}  // namespace platform_posix

using platform_posix::KernelObject;

DWORD GetLastError() {
  return platform_posix::lastError;
}

void SetLastError(DWORD error) {
  platform_posix::lastError = error;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> guard(platform_posix::TableLock());
    auto it = platform_posix::Table().find(static_cast<KernelObject*>(handle));
    if (it == platform_posix::Table().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Moving the reference out keeps the object alive past erase, so the destructor runs after the
    // lock is released.
    object = std::move(it->second);
    platform_posix::Table().erase(it);
  }
  // Destroyed here unless a call on another thread still holds it; then the
  // last holder destroys it, outside the table lock either way.
  object.reset();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const std::shared_ptr<KernelObject> object = platform_posix::HoldHandle(handle);
  if (object == nullptr) return WAIT_FAILED;
  return object->Wait(milliseconds);
}
