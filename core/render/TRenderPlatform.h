// What the renderer and the render view ask of the platform object: the view
// geometry (the logical view size and the letterbox offset of the 1024x768
// device inside it), the device type, the active flag, the millisecond time
// since start, and the two steps around a display-device reset.
//
// The platform object installs its own answers with SetRenderPlatform; until
// then (and in tests that install none) the defaults hold: a 1024x768 view
// without letterbox, device type 0, active, the platform time, nothing done
// when the device is lost, and the asset manager's restore pass when it
// comes back.
//
// Rules: main thread. The installed object stays the caller's and must
// outlive its installation.
#pragma once

#include <cstdint>

namespace VK50 {

class TRenderPlatform {
 public:
  virtual ~TRenderPlatform() = default;

  // The whole back buffer in logical units.
  virtual void GetViewSize(int& width, int& height) const;
  // Position of the logical device area inside the view, in logical units.
  virtual void GetLetterboxOffset(int& x, int& y) const;
  virtual int GetDeviceType() const { return 0; }
  virtual bool GetDeviceFlag() const { return false; }
  virtual bool IsActive() const { return true; }
  // Milliseconds since the platform's start time.
  virtual std::uint32_t GetTime() const;
  // Before a reset, only while active: sound paused and its context suspended.
  virtual void OnDeviceLost() {}
  // After a reset: the asset manager's restore pass, the application's
  // device-restore tasks, sound resumed while active.
  virtual void OnDeviceRestored();
};

TRenderPlatform& GetRenderPlatform();
// Null puts the defaults back.
void SetRenderPlatform(TRenderPlatform* platform);

}  // namespace VK50
