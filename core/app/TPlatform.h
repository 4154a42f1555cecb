// The process-wide platform object: the fixed 1024x768 device, the view
// geometry, the folder roots, the product name and version, the locale, the
// start time and frame delta, the active flag, the frame task list, the core
// managers, and the Win32 services that scripts and the game use (clipboard,
// links, the screen saver, time and random numbers).
//
// Rules:
// - One instance, made by the start-up's core objects and deleted by the
//   application's teardown; reach it through TApplication::GetPlatform().
// - While it exists it is the file layer's platform information (device type
//   0, no high resolution, locale "en", the render view's width) and hears
//   every setting write ("windowtitle" re-titles the host window).
// - Main thread only, except the platform-information answers, which the
//   loader thread reads; they never change while the platform exists.
#pragma once

#include <cstdint>

#include "core/foundation/PlatformInfo.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TMersenneTwister.h"
#include "core/foundation/TString.h"
#include "core/foundation/TTaskList.h"
#include "core/gui/TInputEvent.h"
#include "core/gui/TModalWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/render/TAssetManager.h"
#include "core/render/TRenderPlatform.h"
#include "core/render/TRenderView.h"
#include "core/script/TScriptPlatform.h"
#include "core/text/TFontManager.h"
#include "core/text/TStringTable.h"
#include "platform/d3d9.h"
#include "platform/win32.h"

namespace VK50 {

class TPlatform;

// The platform's services as the scripts' platform functions reach them.
class TPlatformScriptServices : public TScriptPlatform {
 public:
  explicit TPlatformScriptServices(TPlatform& platform) : mPlatform(platform) {}
  std::uint32_t GetTime() override;
  int RandRange(int low, int high) override;
  float RandFloat() override;
  TString GetLocale() override;
  bool SetClipboardText(TString text) override;
  void OpenURL(TString url) override;
  bool SetScreenSaver(TString path) override;
  TString ResolvePath(TString name) override;

 private:
  TPlatform& mPlatform;
};

class TPlatform : public TFontManager, public TPlatformInfo, public TRenderPlatform {
 public:
  static constexpr int kDeviceWidth = 1024;
  static constexpr int kDeviceHeight = 768;

  // Folder roots, version strings, locale, command line, start time; then
  // installs itself as platform information and as the settings hook.
  TPlatform(TWindowManager* windowManager, TAssetManager* assetManager, TStringTable* stringTable);
  // Removes both installations, closes the log file, deletes the tasks left
  // in the frame task list.
  ~TPlatform() override;
  TPlatform(const TPlatform&) = delete;
  TPlatform& operator=(const TPlatform&) = delete;

  int GetDeviceType() const override { return mDeviceType; }
  bool GetDeviceFlag() const override { return mDeviceFlag; }
  void GetViewSize(int& width, int& height) const override {
    width = mViewWidth;
    height = mViewHeight;
  }
  void GetLetterboxOffset(int& x, int& y) const override {
    x = mLetterboxX;
    y = mLetterboxY;
  }
  bool IsHighResolution() const override { return mDeviceFlag; }
  TString GetLocale() const override { return TString(mLocale.Data()); }
  int GetBackBufferWidth() const override;

  // Display and activity.
  void SetDisplayMode(bool fullScreen, bool letterbox);
  // View size and letterbox offsets from the current mode and back buffer.
  void UpdateViewGeometry();
  bool AspectDiffers() const;
  void SetActive(bool active);
  bool IsActive() const override { return mActive; }
  void OnDeviceLost() override;
  void OnDeviceRestored() override;
  // A refusal by the game's hook sends the host window WM_DESTROY.
  void SendEventToGame(TInputEvent& event);
  void StartGame();

  // Services.
  // Milliseconds since the start time (wraps with timeGetTime).
  std::uint32_t GetTime() const override;
  int RandRange(int low, int high);
  float RandFloat();
  bool SetClipboardText(const TString& text);
  TString GetClipboardText();
  // Opens http and https links only (anything else is refused and logged);
  // answers whether the link was handed to the shell.
  bool OpenURL(const TString& url);
  // Writes the screen-saver registry values for a real path.
  bool SetScreenSaver(const TString& path);
  // The script's "InstallScreenSaver": only a file of the game's assets (a
  // plain asset name resolving to a file on disk), never a folder-root name,
  // a "::" raw path or a name that climbs out with "..".
  bool InstallScreenSaver(const TString& name);
  static void OnSettingChanged(const TString& value, const TString& key);

  // Accessors.
  TWindowManager* GetWindowManager() const { return mWindowManager; }
  void ClearWindowManager() { mWindowManager = nullptr; }
  TAssetManager* GetAssetManager() const { return mAssetManager; }
  TStringTable* GetStringTable() const { return mStringTable; }
  TScriptPlatform* GetScriptServices() { return &mScriptServices; }
  TTaskList& GetTaskList() { return mTaskList; }
  void AddTask(TTask* task) { mTaskList.AddTask(task); }
  TMersenneTwister& GetRandom() { return mRandom; }
  const TString& GetCommandLine() const { return mCommandLine; }
  const TString& GetUserFolder() const { return mUserFolder; }
  const TString& GetCommonFolder() const { return mCommonFolder; }
  const TString& GetDesktopFolder() const { return mDesktopFolder; }
  const TString& GetTempFolder() const { return mTempFolder; }
  const TString& GetDocumentsFolder() const { return mDocumentsFolder; }
  const TString& GetProductName() const { return mProductName; }
  const TString& GetProductVersion() const { return mProductVersion; }
  float GetFrameDelta() const { return mFrameDelta; }
  void SetFrameDelta(float seconds) { mFrameDelta = seconds; }
  int GetDeviceWidth() const { return mDeviceWidth; }
  int GetDeviceHeight() const { return mDeviceHeight; }
  int GetViewWidth() const { return mViewWidth; }
  int GetViewHeight() const { return mViewHeight; }
  int GetLetterboxX() const { return mLetterboxX; }
  int GetLetterboxY() const { return mLetterboxY; }
  bool IsFullScreen() const;
  bool IsLetterbox() const;

  // The user folder as the constructor makes it: the application-data
  // folder, the publisher and the game name, created; empty without one.
  static TString MakeUserFolder();

 private:
  void MakeFolderRoots();
  void ReadVersionStrings();

  TString mCommandLine;
  TString mUserFolder;
  TString mCommonFolder;
  TString mDesktopFolder;
  TString mTempFolder;
  TString mDocumentsFolder;
  TMersenneTwister mRandom;
  TTaskList mTaskList;
  TWindowManager* mWindowManager;
  TAssetManager* mAssetManager;
  TStringTable* mStringTable;
  TString mProductName;
  TString mProductVersion;
  std::uint32_t mStartTime = 0;
  bool mActive = false;
  int mDeviceType = 0;
  bool mDeviceFlag = false;
  int mDeviceWidth = kDeviceWidth;
  int mDeviceHeight = kDeviceHeight;
  int mViewWidth = kDeviceWidth;
  int mViewHeight = kDeviceHeight;
  int mLetterboxX = 0;
  int mLetterboxY = 0;
  TString mLocale;
  float mFrameDelta = 0;
  TPlatformScriptServices mScriptServices{*this};
};

// The computer identifier: empty on this platform.
TString GetComputerId();

// The display set-up the game's settings use: renderer, screen window, the
// mode, renderer options, the clip rectangle and the text drawing context.
void ApplyDisplaySettings(bool fullScreen, bool letterbox);

}  // namespace VK50
