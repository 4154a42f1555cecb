// The simulated other instance: holds every lock asked for and owns one window,
// recording what this process asks of it.
#include "platform/win32/core/Core.h"
#include "platform/win32/headless/HeadlessState.h"

namespace headless {

void SimulatedInstances::Start(const std::u16string& className, bool iconic) {
  std::lock_guard<std::mutex> guard(mLock);
  // Replacing the whole record first drops the calls and the foreground flag left by any earlier
  // simulation.
  mState = SimulatedInstance();
  mState.active = true;
  mState.className = className;
  mState.iconic = iconic;
}

SimulatedInstance SimulatedInstances::Snapshot() {
  std::lock_guard<std::mutex> guard(mLock);
  // Returns a copy taken under the lock, so a test reads the calls and flags without racing the
  // instance.
  return mState;
}

bool SimulatedInstances::Active() {
  std::lock_guard<std::mutex> guard(mLock);
  return mState.active;
}

void SimulatedInstances::Stop() {
  std::lock_guard<std::mutex> guard(mLock);
  mState = SimulatedInstance();
}

std::unique_ptr<Win32InstanceLock> SimulatedInstances::TakeLock(const std::string&, DWORD& error) {
  // The other instance holds every lock, so each attempt reports the name as already taken and
  // returns no lock.
  error = ERROR_ALREADY_EXISTS;
  return nullptr;
}

bool SimulatedInstances::FindWindow(const std::u16string& className, const std::u16string*,
                                    Win32RemoteWindow& found) {
  std::lock_guard<std::mutex> guard(mLock);
  mState.calls.push_back("FindWindowW");
  // An empty class name finds the window whatever its class; any other name must match the one
  // given to Start by win32_core::SameName.
  if (!className.empty() && !win32_core::SameName(className, mState.className)) return false;
  found = Win32RemoteWindow{"simulated", 1};
  return true;
}

BOOL SimulatedInstances::IsIconic(const Win32RemoteWindow&) {
  std::lock_guard<std::mutex> guard(mLock);
  mState.calls.push_back("IsIconic");
  return mState.iconic ? TRUE : FALSE;
}

BOOL SimulatedInstances::SetForeground(const Win32RemoteWindow&) {
  std::lock_guard<std::mutex> guard(mLock);
  mState.calls.emplace_back("SetForegroundWindow");
  mState.foreground = true;
  return TRUE;
}

BOOL SimulatedInstances::Show(const Win32RemoteWindow&, int cmd) {
  std::lock_guard<std::mutex> guard(mLock);
  mState.calls.push_back("ShowWindow " + std::to_string(cmd));
  // Restore and normal show clear the minimised flag and minimise sets it, so a later IsIconic
  // reflects what the caller asked for; other commands are only recorded.
  if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) mState.iconic = false;
  if (cmd == SW_MINIMIZE) mState.iconic = true;
  return TRUE;
}

}  // namespace headless
