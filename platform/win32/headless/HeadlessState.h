// State shared by the headless backend and its test API. Main thread only,
// except the simulated other instance, which guards itself.
#pragma once

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32_backend.h"
#include "platform/win32/headless/test_api.h"

namespace headless {

struct HeadlessState {
  Win32CoreSink* sink = nullptr;
  Win32DisplayInfo display{1920, 1080, RECT{0, 0, 1920, 1040}};
  Win32FrameMetrics metrics;
  std::string clipboard;
  bool clipboardHasText = false;
  bool cursorVisible = true;
  Frame lastFrame;
  std::vector<std::string> calls;
  // Keys the keystroke helper holds down, so that a key queued after Alt is a
  // system key even before the loop has retrieved the Alt press.
  std::array<bool, 256> held{};
};

// The other instance of the game, simulated (see SimulateOtherInstance).
class SimulatedInstances final : public Win32OtherInstances {
 public:
  void Start(const std::u16string& className, bool iconic);
  SimulatedInstance Snapshot();
  bool Active();
  void Stop();

  std::unique_ptr<Win32InstanceLock> TakeLock(const std::string& utf8Name, DWORD& error) override;
  bool FindWindow(const std::u16string& className, const std::u16string* title, Win32RemoteWindow& found) override;
  BOOL IsIconic(const Win32RemoteWindow& window) override;
  BOOL SetForeground(const Win32RemoteWindow& window) override;
  BOOL Show(const Win32RemoteWindow& window, int cmd) override;
  void Forget() override {}

 private:
  std::mutex mLock;
  SimulatedInstance mState;
};

HeadlessState& State();
SimulatedInstances& Simulated();
// Defaults again; the sink stays attached.
void ResetState();

}  // namespace headless
