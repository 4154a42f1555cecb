// The application record: the way every subsystem reaches the platform, and
// the task list run once after every Direct3D device restore. Its
// construction is the engine's initialisation (settings, command line, GUI
// script, folders, file layer, strings, fonts, log, loader); its destruction
// the engine's teardown in reverse. One instance, made by the start-up's core
// objects. Main thread only.
#pragma once

#include "core/foundation/TTaskList.h"

namespace VK50 {

class TPlatform;

class TApplication {
 public:
  explicit TApplication(TPlatform* platform);
  // Deletes the window manager, the loader, the renderer, the sound manager,
  // the string table, the asset manager and the platform, in that order.
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  static TApplication* GetInstance() { return sInstance; }
  // The platform while the application exists, else null.
  static TPlatform* GetPlatform() { return sInstance != nullptr ? sInstance->mPlatform : nullptr; }
  TTaskList& GetDeviceRestoreTasks() { return mDeviceRestoreTasks; }

 private:
  static TApplication* sInstance;
  TPlatform* mPlatform;
  TTaskList mDeviceRestoreTasks;
};

}  // namespace VK50
