/*
 * Runs the host window: the window procedure turns Win32 messages into input calls, pause-bit
 * changes and quit requests. Tick, called through the main loop's Idle, measures the frame,
 * dispatches sound events on every second frame, and then updates and draws through the window
 * manager. Activation, power and move or size messages set the pause bits that gate Resume, which
 * alone makes the platform active and restarts the loop; Suspend undoes both. ApplyDisplayMode
 * sizes the window and the render view, then tells the platform and, after the first call, the
 * game. Every quit goes through Destroy's WM_DESTROY, whose handler posts the quit message the
 * pump waits for.
 */
#include "core/app/TMainWindow.h"

#include "core/app/GameHooks.h"
#include "core/app/StepRecorder.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/app/TWin32Input.h"
#include "core/render/TLoader.h"
#include "core/sound/TSoundManager.h"

namespace VK50 {

namespace {

constexpr DWORD kFullScreenStyle = 0x90000000u;  // WS_POPUP | WS_VISIBLE
constexpr DWORD kWindowedStyle = 0x10CA0000u;    // WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX

// Builds an event of the given type and code and hands it to the platform, which ends the program
// if the game refuses it; with no platform the event is dropped.
void SendToGame(int type, int code) {
  TInputEvent event;
  event.type = type;
  event.code = code;
  if (TPlatform* platform = TApplication::GetPlatform()) platform->SendEventToGame(event);
}

}  // namespace

TMainWindow* TMainWindow::sInstance = nullptr;
int TMainWindow::sFrameParity = 0;

TMainWindow::TMainWindow(HINSTANCE instance, const TString& commandLine)
    : mInstance(instance), mCommandLine(commandLine) {
  // The most recently constructed window becomes the instance; the destructor clears the pointer
  // only if it still points here.
  sInstance = this;
}

TMainWindow::~TMainWindow() {
  delete mMainLoop;
  delete mInput;
  delete mCoreObjects;
  if (sInstance == this) sInstance = nullptr;
}

void TMainWindow::Destroy() {
  // SendMessageW runs the handler before it returns, so the quit message is already posted when
  // Destroy returns; with no window nothing happens.
  if (mWindow != nullptr) SendMessageW(mWindow, WM_DESTROY, 0, 0);
}

void TMainWindow::Tick() {
  // Unsigned difference: stays right across the 32-bit wrap of the clock.
  const DWORD now = timeGetTime();
  // Example: last tick 4984 and now 5000 give 0.016 s; across the wrap, last 0xFFFFFFF0 and now
  // 0x10 still give 0.032 s.
  float delta = static_cast<float>(now - mLastTick) / 1000.0f;
  // A 3000 ms stall counts as 1 s, so one long hitch never moves the game by more than a second.
  if (delta >= 1.0f) delta = 1.0f;
  mLastTick = now;
  mFrameDelta = delta;

  // The counter alternates between 0 and 1, so sound events go out on every second frame,
  // including frames that return early below.
  if (sFrameParity == 1) {
    if (TSoundManager* sound = TSoundManager::GetInstance()) sound->DispatchEvents();
    sFrameParity = 0;
  } else {
    ++sFrameParity;
  }

  TPlatform* platform = TApplication::GetPlatform();
  if (platform == nullptr) return;
  TWindowManager* windowManager = platform->GetWindowManager();
  if (!platform->IsActive()) return;
  TDx9View* view = TDx9View::Exists() ? TDx9View::GetInstance() : nullptr;
  // While the device waits for its reset, a frame only retries the reset.
  if (view != nullptr && view->IsResetPending()) {
    view->CheckDevice();
    return;
  }
  // Only frames that reach the update store the delta in the platform; frames skipped for
  // inactivity or a pending reset do not.
  platform->SetFrameDelta(delta);
  if (windowManager != nullptr) {
    RecordStep("TWindowManager::Update");
    windowManager->Update();
  }
  // Checked again after the update, so a frame during which the platform became inactive draws
  // nothing.
  if (!platform->IsActive()) return;
  // A failing device check skips the draw; while a reset is pending, later frames only retry the
  // reset.
  if (view != nullptr && FAILED(view->CheckDevice())) return;
  if (windowManager != nullptr) {
    RecordStep("TWindowManager::Render");
    windowManager->Render();
  }
}

LRESULT TMainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TMainWindow* host = sInstance;
  // Messages that arrive before the input tracker exists, such as those sent during window
  // creation, get default handling.
  if (host == nullptr || host->mInput == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return host->HandleMessage(hwnd, message, wParam, lParam);
}

LRESULT TMainWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TWin32Input& input = *mInput;
  // Decoded for every message but used only by the mouse cases; the values stay signed, so
  // positions left of or above the client area are negative.
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_DESTROY:
      // PumpMessages returns when it takes the posted WM_QUIT.
      PostQuitMessage(18);
      return 0;
    case WM_ACTIVATE:
      // The high word of wParam is nonzero when the window is minimised; any activation of a
      // window that is not minimised counts as a restore.
      if (LOWORD(wParam) != WA_INACTIVE) {
        mPauseBits |= kPauseActive;
        if (HIWORD(wParam) == 0) OnRestore();
        Resume();
      } else {
        mPauseBits &= ~kPauseActive;
        // Losing activation while minimised adds the minimised bit, which only OnRestore clears,
        // so Resume stays blocked until an activation that is not minimised.
        if (HIWORD(wParam) != 0) mPauseBits |= kPauseMinimised;
        Suspend();
      }
      return 0;
    case WM_ERASEBKGND:
      // Returning 0 reports the background as not erased, and nothing paints it here.
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      input.OnKeyDown(static_cast<int>(wParam));
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      input.OnKeyUp(static_cast<int>(wParam));
      return 0;
    case WM_CHAR:
      // A zero character code is dropped.
      if (wParam != 0) input.OnChar(static_cast<int>(wParam));
      return 0;
    case WM_SYSCOMMAND:
      // Alt alone must not open the system menu; Alt+Space still does.
      if ((wParam & 0xFFF0) == SC_KEYMENU && lParam != 32) return 0;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_MOUSEMOVE:
      input.OnMouseMove(x, y);
      return 0;
    // A quick second press arrives as a double click (the class asks for
    // them); it is a press like any other, or its release would come alone.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      input.OnLeftButtonDown(x, y);
      return 0;
    case WM_LBUTTONUP:
      input.OnLeftButtonUp(x, y);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      input.OnRightButtonDown(x, y);
      return 0;
    case WM_RBUTTONUP:
      input.OnRightButtonUp(x, y);
      return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      input.OnMiddleButtonDown(x, y);
      return 0;
    case WM_MBUTTONUP:
      input.OnMiddleButtonUp(x, y);
      return 0;
    case WM_MOUSEWHEEL:
      // The signed wheel delta is passed on unscaled.
      input.OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    case WM_MOUSELEAVE:
      input.OnMouseLeave();
      return 0;
    case WM_POWERBROADCAST:
      // Sleep and wake use their own bit, so waking resumes the game only if the window is also
      // active, not minimised and not being moved.
      if (wParam == PBT_APMSUSPEND) {
        mPauseBits |= kPauseSuspended;
        Suspend();
      } else if (wParam == PBT_APMRESUMEAUTOMATIC) {
        mPauseBits &= ~kPauseSuspended;
        Resume();
      }
      // Power messages still reach the default handler, and its answer is returned to the system.
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_ENTERSIZEMOVE:
      // Dragging or sizing the window pauses frames until the modal move or size loop ends.
      mPauseBits |= kPauseMoving;
      Suspend();
      return 0;
    case WM_EXITSIZEMOVE:
      mPauseBits &= ~kPauseMoving;
      Resume();
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void TMainWindow::Resume() {
  // Runs only when the bits are exactly kPauseActive. For example, bits 9 (active and moving) wait
  // until WM_EXITSIZEMOVE clears the moving bit, and bits 0 never resume.
  if (mPauseBits != kPauseActive) return;
  // The platform becomes active even when no main loop exists; only the clock reset and loop
  // restart need one.
  if (TPlatform* platform = TApplication::GetPlatform()) platform->SetActive(true);
  if (mMainLoop != nullptr) {
    // The pause must not count as frame time.
    mLastTick = timeGetTime();
    mMainLoop->Activate();
  }
}

void TMainWindow::Suspend() {
  // Suspend has no guard, so each pausing message repeats it; SetActive ignores a platform that is
  // already inactive.
  if (mMainLoop != nullptr) mMainLoop->Deactivate();
  if (TPlatform* platform = TApplication::GetPlatform()) platform->SetActive(false);
  // A paused full-screen window is minimised; the later restoring WM_ACTIVATE re-applies the mode
  // through OnRestore.
  if (mDisplayMode.fullScreen && mWindow != nullptr) ShowWindow(mWindow, SW_MINIMIZE);
}

void TMainWindow::OnClose() {
  // A default-constructed event carries the close request to the game.
  TInputEvent event;
  // The game asks the player itself; only a refusal ends the program.
  if (!CallGameEvent(event)) Destroy();
}

void TMainWindow::OnStopRequest() {
  // The window is destroyed whatever the stop hook answers; a false answer only marks the run as
  // having lost progress.
  if (!CallGameStop()) mStopLostProgress = true;
  Destroy();
}

void TMainWindow::OnRestore() {
  mPauseBits &= ~kPauseMinimised;
  // Only a full-screen mode is re-applied, and only after a first apply; a copy is passed because
  // ApplyDisplayMode may change its request.
  if (mModeApplied && mDisplayMode.fullScreen) {
    TDisplayMode mode = mDisplayMode;
    ApplyDisplayMode(mode);
  }
}

bool TMainWindow::ApplyDisplayMode(TDisplayMode& request) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // Whether the request differed before any forcing; after the loop it is compared again.
  const bool firstDifference = request.fullScreen != mDisplayMode.fullScreen;
  int width = 0;
  int height = 0;
  for (;;) {
    // Full screen always takes the desktop size and ignores the requested width and height.
    width = request.fullScreen ? screenWidth : request.width;
    height = request.fullScreen ? screenHeight : request.height;
    // Centres the client area: a 1024×768 window on a 1920×1080 screen starts at 448, 156.
    const int left = (screenWidth - width) / 2;
    const int top = (screenHeight - height) / 2;
    SetWindowLongW(mWindow, GWL_STYLE, static_cast<LONG>(request.fullScreen ? kFullScreenStyle : kWindowedStyle));
    if (request.fullScreen) {
      SetWindowPos(mWindow, HWND_TOPMOST, left, top, width, height, SWP_SHOWWINDOW);
      break;
    }
    RECT outer{left, top, left + width, top + height};
    // Grows the client rectangle by the frame and caption of the style just set, so the outer
    // window size is what gets compared with the work area.
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(mWindow, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(mWindow, GWL_EXSTYLE)));
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    if (outer.right - outer.left > workArea.right - workArea.left ||
        outer.bottom - outer.top > workArea.bottom - workArea.top) {
      // A windowed mode that does not fit becomes full screen.
      request.fullScreen = true;
      // The second pass takes the full-screen branch and leaves, so the loop runs at most twice.
      continue;
    }
    SetWindowPos(mWindow, HWND_NOTOPMOST, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_SHOWWINDOW);
    break;
  }
  const bool finalDifference = request.fullScreen != mDisplayMode.fullScreen;
  TDx9View* view = TDx9View::GetInstance();
  // The device is checked and presented again on the first apply, on a full-screen change, or on a
  // size change; a letterbox-only change keeps it.
  const bool rebuild = !mModeApplied || finalDifference || view->GetWidth() != width || view->GetHeight() != height;
  // Stored before the platform is told, because UpdateViewGeometry reads the mode back from this
  // window.
  mDisplayMode = request;
  view->SetSize(width, height);
  if (rebuild) {
    view->CheckDevice();
    view->Present();
  }
  if (TPlatform* platform = TApplication::GetPlatform()) platform->UpdateViewGeometry();
  SetForegroundWindow(mWindow);

  // The first apply sends the game nothing.
  if (!mModeApplied) {
    mModeApplied = true;
    return true;
  }
  // A full-screen change sends type 13 with the new flag. A request that wanted a change but was
  // forced back sends type 18. Every apply after the first ends with type 11.
  if (finalDifference) {
    SendToGame(13, request.fullScreen ? 1 : 0);
  } else if (firstDifference) {
    SendToGame(18, 1);
  }
  SendToGame(11, 0);
  return true;
}

bool TMainWindow::SetFullScreen(bool fullScreen) {
  TDisplayMode mode = mDisplayMode;
  if (mode.fullScreen != fullScreen) {
    // The loader is told only when the flag actually changes, yet EndDisplayChange below runs
    // every time.
    TLoader::NoteDisplayChange();
  }
  mode.fullScreen = fullScreen;
  ApplyDisplayMode(mode);
  TLoader::EndDisplayChange();
  // False when a windowed request did not fit and full screen was forced.
  return mDisplayMode.fullScreen == fullScreen;
}

bool TMainWindow::SetLetterbox(bool letterbox) {
  TDisplayMode mode = mDisplayMode;
  // Letterbox does not change the window size; ApplyDisplayMode still runs so that the platform
  // recomputes its view geometry from the new flag.
  if (mode.letterbox != letterbox) {
    TLoader::NoteDisplayChange();
  }
  mode.letterbox = letterbox;
  ApplyDisplayMode(mode);
  TLoader::EndDisplayChange();
  // ApplyDisplayMode stores the letterbox flag unchanged, so this answers true.
  return mDisplayMode.letterbox == letterbox;
}

}  // namespace VK50
