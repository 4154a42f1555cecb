// The single-instance guard as the engine calls it: CreateMutexW, ReleaseMutex,
// and the windows of other instances that FindWindowW finds. Other processes
// are reached through the Win32OtherInstances seam: the backend's, when it
// supplies one, else the core's lock files and sockets. Their windows live in a
// table of their own, apart from this process's windows.
#include <atomic>
#include <map>
#include <mutex>

#include "platform/posix/KernelObject.h"
#include "platform/win32/core/Core.h"

using namespace win32_core;

namespace {

class NamedMutex final : public platform_posix::KernelObject {
 public:
  NamedMutex(std::unique_ptr<Win32InstanceLock> held, bool owned) : mHeld(std::move(held)), mOwned(owned) {}

  bool Release() { return mOwned.exchange(false); }

 private:
  std::unique_ptr<Win32InstanceLock> mHeld;
  std::atomic<bool> mOwned;
};

struct RemoteEntry {
  Win32OtherInstances* instances = nullptr;  // the seam the window was found through
  Win32RemoteWindow window;
};

struct RemoteTable {
  std::mutex lock;
  std::map<HWND, RemoteEntry> windows;
};

RemoteTable& TheRemoteTable() {
  static RemoteTable* table = new RemoteTable;
  return *table;
}

Win32OtherInstances& Instances() {
  Win32OtherInstances* supplied = Backend().OtherInstances();
  return supplied != nullptr ? *supplied : TheSocketInstances();
}

// The handle of a window of another process; the same window keeps its handle.
HWND RemoteHandle(Win32OtherInstances& instances, const Win32RemoteWindow& window) {
  RemoteTable& table = TheRemoteTable();
  {
    std::lock_guard<std::mutex> guard(table.lock);
    for (const auto& [handle, entry] : table.windows) {
      if (entry.instances == &instances && entry.window.process == window.process && entry.window.id == window.id)
        return handle;
    }
  }
  const HWND handle = NewHandle();
  std::lock_guard<std::mutex> guard(table.lock);
  table.windows[handle] = RemoteEntry{&instances, window};
  return handle;
}

bool FindRemote(HWND hwnd, RemoteEntry& found) {
  RemoteTable& table = TheRemoteTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.windows.find(hwnd);
  if (it == table.windows.end()) return false;
  found = it->second;
  return true;
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  const std::u16string wide = WideString(name);
  if (wide.empty()) {
    SetLastError(ERROR_SUCCESS);
    return platform_posix::MakeHandle(new NamedMutex(nullptr, initialOwner != 0));
  }
  DWORD error = ERROR_SUCCESS;
  std::unique_ptr<Win32InstanceLock> held = Instances().TakeLock(ToUtf8(wide), error);
  if (held == nullptr && error != ERROR_ALREADY_EXISTS) {
    SetLastError(error);
    return nullptr;
  }
  // Held elsewhere: a handle that holds nothing, as Windows answers the existing mutex.
  const bool owned = held != nullptr && initialOwner != 0;
  HANDLE handle = platform_posix::MakeHandle(new NamedMutex(std::move(held), owned));
  SetLastError(error);
  return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
  const auto object = platform_posix::HoldHandleAs<NamedMutex>(mutex);
  if (object == nullptr) return FALSE;
  if (!object->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

namespace win32_core {

bool IsRemoteWindow(HWND hwnd) {
  RemoteEntry entry;
  return FindRemote(hwnd, entry);
}

HWND FindRemoteWindow(const std::u16string& className, const std::u16string* title) {
  Win32OtherInstances& instances = Instances();
  Win32RemoteWindow found;
  if (!instances.FindWindow(className, title, found)) return nullptr;
  return RemoteHandle(instances, found);
}

BOOL RemoteIsIconic(HWND hwnd) {
  RemoteEntry entry;
  return FindRemote(hwnd, entry) ? entry.instances->IsIconic(entry.window) : FALSE;
}

BOOL RemoteSetForeground(HWND hwnd) {
  RemoteEntry entry;
  return FindRemote(hwnd, entry) ? entry.instances->SetForeground(entry.window) : FALSE;
}

BOOL RemoteShowWindow(HWND hwnd, int cmd) {
  RemoteEntry entry;
  return FindRemote(hwnd, entry) ? entry.instances->Show(entry.window, cmd) : FALSE;
}

void ResetInstances() {
  {
    RemoteTable& table = TheRemoteTable();
    std::lock_guard<std::mutex> guard(table.lock);
    table.windows.clear();
  }
  TheSocketInstances().Forget();
  if (Win32OtherInstances* supplied = Backend().OtherInstances()) supplied->Forget();
}

}  // namespace win32_core
