#include "platform/posix/KernelObject.h"

#include <mutex>
#include <unordered_set>

namespace platform_posix {
namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_set<KernelObject*>& Table() {
  static auto* table = new std::unordered_set<KernelObject*>;  // lives as long as the process
  return *table;
}

thread_local DWORD lastError = 0;

}  // namespace

DWORD KernelObject::Wait(DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}

HANDLE MakeHandle(KernelObject* object) {
  std::lock_guard<std::mutex> guard(TableLock());
  Table().insert(object);
  return object;
}

KernelObject* LookUpHandle(HANDLE handle) {
  std::lock_guard<std::mutex> guard(TableLock());
  auto* object = static_cast<KernelObject*>(handle);
  if (handle == nullptr || Table().count(object) == 0) {
    lastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return object;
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
  KernelObject* object = nullptr;
  {
    std::lock_guard<std::mutex> guard(platform_posix::TableLock());
    auto it = platform_posix::Table().find(static_cast<KernelObject*>(handle));
    if (it == platform_posix::Table().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    object = *it;
    platform_posix::Table().erase(it);
  }
  delete object;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  KernelObject* object = platform_posix::LookUpHandle(handle);
  if (object == nullptr) return WAIT_FAILED;
  return object->Wait(milliseconds);
}
