// TLoader, as far as a display-device reset needs it while the loader is a
// stand-in: loading is paused between BeginDeviceReset and EndDeviceReset.
// Main thread.
#pragma once

#include <atomic>

namespace VK50 {

class TLoader {
 public:
  TLoader();
  ~TLoader();
  static TLoader* GetInstance();
  static void BeginDeviceReset();
  static void EndDeviceReset();
  bool IsLoadingAllowed() const { return mLoadingAllowed.load(); }

 private:
  std::atomic<bool> mLoadingAllowed{true};
};

}  // namespace VK50
