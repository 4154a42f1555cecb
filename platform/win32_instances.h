// The seam between the window core and the other running instances of the
// game, as the single-instance guard meets them. CreateMutexW with a name
// takes a lock another process may hold; FindWindowW then also looks among the
// windows of the processes found holding our locks, and IsIconic,
// SetForegroundWindow and ShowWindow on such a window become requests to its
// process. The core's own implementation works with lock files and a unix
// socket per lock (platform/win32/core/SocketInstances.cpp); a backend may
// supply another through Win32Backend::OtherInstances() (the headless backend's
// simulated instance).
//
// Rules for implementations: calls may come from any thread, so each guards
// its own state. A window of another process is named by the process (a text
// the implementation chooses) and the id that process gave it; the core keeps
// its own handle for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32_window.h"

// A named lock taken; destroying it lets the lock go.
class Win32InstanceLock {
 public:
  virtual ~Win32InstanceLock() = default;
};

struct Win32RemoteWindow {
  std::string process;
  std::uint64_t id = 0;
};

class Win32OtherInstances {
 public:
  virtual ~Win32OtherInstances() = default;

  // Takes the lock with this (UTF-8) name. Answers the held lock with error
  // ERROR_SUCCESS; null with ERROR_ALREADY_EXISTS when another holder keeps it
  // (its process is asked by FindWindow from then on); null with another error
  // when no lock can be made here, so that the program runs without a guard.
  virtual std::unique_ptr<Win32InstanceLock> TakeLock(const std::string& utf8Name, DWORD& error) = 0;

  // A window of a process found holding one of our locks, by class (empty:
  // any) and title (null: any). False when none matches.
  virtual bool FindWindow(const std::u16string& className, const std::u16string* title,
                          Win32RemoteWindow& found) = 0;
  virtual BOOL IsIconic(const Win32RemoteWindow& window) = 0;
  virtual BOOL SetForeground(const Win32RemoteWindow& window) = 0;
  virtual BOOL Show(const Win32RemoteWindow& window, int cmd) = 0;

  // Forgets the processes found so far and their pending requests (between tests).
  virtual void Forget() = 0;
};
