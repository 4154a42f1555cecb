// The host window: the one Win32 window of the process, its display mode, its
// pause bits, the frame, and the start-up and shutdown of the host around the
// core objects. One instance, reached through GetInstance(); made by
// RunEngine, which runs Create, the message loop and Shutdown.
//
// Rules:
// - Main thread only; the window procedure runs on it too.
// - Frames update and draw only while the platform is active, which it is
//   between a Resume that found the pause bits exactly kPauseActive and the
//   next Suspend.
// - Every event the game's hook refuses ends the program: the window is sent
//   WM_DESTROY, which posts the quit message.
#pragma once

#include <cstdint>

#include "core/app/TMainLoop.h"
#include "core/foundation/TString.h"
#include "platform/win32.h"

namespace VK50 {

class TWin32Input;
class TWindowManager;
class TAssetManager;
class TStringTable;
class TPlatform;
class TApplication;
class TSoundManager;

struct TDisplayMode {
  int width = 1;
  int height = 1;
  bool fullScreen = true;
  bool letterbox = true;
};

struct TCoreObjects {
  TWindowManager* windowManager = nullptr;
  TAssetManager* assetManager = nullptr;
  TStringTable* stringTable = nullptr;
  TPlatform* platform = nullptr;
  TApplication* application = nullptr;
  TSoundManager* soundManager = nullptr;
};

// Builds the six core objects in their order: window manager, string table,
// asset manager, platform, application, sound manager.
void CreateCoreObjects(TCoreObjects& objects);

class TMainWindow {
 public:
  static constexpr std::uint32_t kPauseActive = 1;
  static constexpr std::uint32_t kPauseMinimised = 2;
  static constexpr std::uint32_t kPauseSuspended = 4;
  static constexpr std::uint32_t kPauseMoving = 8;
  static constexpr const char16_t* kClassName = u"BrackwellSDKWinClass";

  TMainWindow(HINSTANCE instance, const TString& commandLine);
  // Deletes the main loop, the input tracker and the core-object record.
  ~TMainWindow();
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  static TMainWindow* GetInstance() { return sInstance; }

  // Window class, window, render view, input tracker, core objects, game
  // start, main loop, distributor stub. False: start-up failed, skip the loop.
  bool Create();
  // The host teardown; tolerates objects that were never made.
  void Shutdown();

  // One frame: delta, sound events, update, clear and draw.
  void Tick();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Resume();
  void Suspend();
  void OnClose();
  // A stop signal: the game's part of a quit (its progress saved), then the
  // host closes without asking.
  void OnStopRequest();
  // A stop request whose game part could not keep the progress: the
  // process ends with a failing status.
  bool StopLostProgress() const { return mStopLostProgress; }
  void OnRestore();
  // Applies the mode (possibly forcing full screen into the request); always true.
  bool ApplyDisplayMode(TDisplayMode& request);
  // Whether the current flag now equals the request.
  bool SetFullScreen(bool fullScreen);
  bool SetLetterbox(bool letterbox);

  HWND GetWindow() const { return mWindow; }
  HINSTANCE GetModuleInstance() const { return mInstance; }
  const TString& GetCommandLine() const { return mCommandLine; }
  const TDisplayMode& GetDisplayMode() const { return mDisplayMode; }
  std::uint32_t GetPauseBits() const { return mPauseBits; }
  float GetFrameDelta() const { return mFrameDelta; }
  TMainLoop* GetMainLoop() const { return mMainLoop; }
  TWin32Input* GetInput() const { return mInput; }
  TCoreObjects* GetCoreObjects() const { return mCoreObjects; }
  // Sends WM_DESTROY to the host window (the quit path).
  void Destroy();

 private:
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  static TMainWindow* sInstance;
  static int sFrameParity;

  TMainLoop* mMainLoop = nullptr;
  TCoreObjects* mCoreObjects = nullptr;
  TWin32Input* mInput = nullptr;
  std::uint32_t mLastTick = 0;
  float mFrameDelta = 0;
  TDisplayMode mDisplayMode;
  bool mModeApplied = false;
  HINSTANCE mInstance;
  HWND mWindow = nullptr;
  TString mCommandLine;
  std::uint32_t mPauseBits = 0;
  bool mTimerPeriodSet = false;
  bool mClassRegistered = false;
  bool mStopLostProgress = false;
};

// Single-instance guard, host window, message loop, shutdown. Answers 0, or 1
// when start-up failed (the log lines held so far then go to stderr, and to
// "logfile.txt" when the user folder is known).
int RunEngine(const TString& commandLine, HINSTANCE instance);

}  // namespace VK50
