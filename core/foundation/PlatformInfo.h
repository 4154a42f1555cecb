// What the file layer asks of the platform to pick asset variants: the device
// type, the high-resolution flag, the language and the back buffer's width.
// The platform object answers them once it exists; until then no source is
// set and variant lookups try only the plain path.
//
// Rules:
// - A source is installed before other threads resolve names and stays
//   alive until it is removed (SetPlatformInfo(nullptr)); its answers must not
//   change while it is installed: the loader thread reads them without a lock.
// - Installing or removing a source drops the file layer's variant suffix
//   list, which the next variant lookup builds again from the new source.
#pragma once

#include "core/foundation/TString.h"

namespace VK50 {

class TPlatformInfo {
 public:
  virtual ~TPlatformInfo() = default;
  // 0 on this platform; 2 and 3 or more select tablet and phone variants.
  virtual int GetDeviceType() const = 0;
  virtual bool IsHighResolution() const = 0;
  // The language of localised variants, such as "en" or "de".
  virtual TString GetLocale() const = 0;
  // Width of the render view's back buffer in pixels.
  virtual int GetBackBufferWidth() const = 0;
};

// Fixed answers, for tests and for a platform that never changes them.
class TFixedPlatformInfo : public TPlatformInfo {
 public:
  TFixedPlatformInfo(int deviceType, bool highResolution, const TString& locale, int backBufferWidth)
      : mDeviceType(deviceType), mHighResolution(highResolution), mLocale(locale),
        mBackBufferWidth(backBufferWidth) {}
  int GetDeviceType() const override { return mDeviceType; }
  bool IsHighResolution() const override { return mHighResolution; }
  // A copy for the caller: the text handle is read from several threads.
  TString GetLocale() const override { return TString(mLocale.Data()); }
  int GetBackBufferWidth() const override { return mBackBufferWidth; }

 private:
  int mDeviceType;
  bool mHighResolution;
  TString mLocale;
  int mBackBufferWidth;
};

// Null removes the source (the platform no longer exists).
void SetPlatformInfo(const TPlatformInfo* source);
const TPlatformInfo* GetPlatformInfo();

}  // namespace VK50
