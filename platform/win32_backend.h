// The seam between the backend-neutral window core (platform_win32) and the
// code that gives windows a body: a real window on SDL2 (platform_win32_sdl)
// or the deterministic headless backend of the tests (platform_win32_headless).
//
// Selection is made at link time. The core calls Win32CreateBackend() once, on
// the first window call that needs a backend, and deletes the result from an
// atexit handler (so that a real backend can shut its library down in order;
// its destructor must not rely on statics first made after it). Exactly one
// backend library defines that function: the game links the SDL one, the tests
// link the headless one. None gives an undefined symbol, two give a duplicate
// symbol, so a wrong link fails loudly. Because the core's archive is scanned
// after the backend's, a backend library must force its factory to be pulled in: its CMakeLists passes the link option
// "-Wl,--undefined=Win32CreateBackend" among its DEPS (it propagates to every
// executable that links the backend).
//
// Threads: windows are used from the thread that created them (the engine's
// main thread). The core calls the backend only from that thread, and the
// backend calls its Win32CoreSink only from that thread too (inside PumpEvents
// or inside another backend call). Nothing here is safe to call from other threads.
//
// Calls arrive as the engine changes its window: SetFrame after every
// SetWindowPos and whenever a style change switches between captioned and
// borderless; SetVisible when WS_VISIBLE changes; SetForeground, Minimise and
// Restore when the core's foreground or minimised state changes on the engine's
// request (never to echo a Native* report).
//
// Coordinates: every rectangle is in screen pixels, right and bottom exclusive.
// Text crossing this seam (titles, clipboard) is UTF-8; the core converts to and
// from the engine's UTF-16.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win32_instances.h"
#include "platform/win32_present.h"
#include "platform/win32_window.h"

// Shapes of the system cursors the engine loads with LoadCursorW. A backend that
// lacks a shape (SDL2 has no help cursor) shows the closest one it has.
enum class Win32CursorShape { Arrow, SizeNS, Hand, Help, No, SizeWE };

// How the core wants the native window framed. The core derives it from the
// window style: WS_POPUP (the engine's full-screen style 0x90000000) is
// Borderless, a style with WS_CAPTION (the windowed style 0x10CA0000 and the
// creation style 0x06CF0000) is Captioned.
enum class Win32FrameKind { Captioned, Borderless };

struct Win32DisplayInfo {
  int screenWidth = 0;   // GetSystemMetrics(SM_CXSCREEN)
  int screenHeight = 0;  // GetSystemMetrics(SM_CYSCREEN)
  RECT workArea{};       // SystemParametersInfoW(SPI_GETWORKAREA): the screen less panels and task bars
};

// Sizes of window decoration, read by GetSystemMetrics and AdjustWindowRectEx.
// The core has defaults (caption 23, fixed frame 3, sizing frame 4, border 1,
// padded border 4) that a backend may replace with what its window manager uses.
struct Win32FrameMetrics {
  int captionHeight = 23;  // SM_CYCAPTION
  int fixedFrameX = 3;     // SM_CXFIXEDFRAME (= SM_CXDLGFRAME)
  int fixedFrameY = 3;     // SM_CYFIXEDFRAME
  int sizeFrameX = 4;      // SM_CXSIZEFRAME (= SM_CXFRAME)
  int sizeFrameY = 4;      // SM_CYSIZEFRAME
  int borderX = 1;         // SM_CXBORDER
  int borderY = 1;         // SM_CYBORDER
  int paddedBorder = 4;    // SM_CXPADDEDBORDER, added to the sizing frame
};

// What the core offers a backend. Native events enter the core only through here.
class Win32CoreSink {
 public:
  // Queues an input message (keys, characters, mouse) for the window's thread,
  // as PostMessageW does, marked as coming from the native side. Key messages
  // update GetKeyState when they are retrieved, as on Windows. When the backend
  // answers true to ProducesCharacters(), TranslateMessage makes no WM_CHAR from
  // key messages queued here: the backend queues the WM_CHAR messages itself.
  virtual void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // Calls the window procedure at once, as SendMessageW does. For messages with
  // no state in the core (WM_CLOSE for the window manager's close, WM_SYSCOMMAND,
  // WM_ENTERSIZEMOVE ...). Activation must go through the calls below instead,
  // so that the core's state and its WM_ACTIVATE rules stay consistent.
  virtual LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

  // The native window gained input focus / lost it. The core updates the
  // foreground window and sends WM_ACTIVATE (WA_ACTIVE, or WA_INACTIVE with the
  // minimised flag in the high word). No-op when the state already matches, so
  // echoes of the core's own requests are harmless.
  virtual void NativeFocusGained(HWND hwnd) = 0;
  virtual void NativeFocusLost(HWND hwnd) = 0;
  // The window was minimised / restored by the user or the window manager.
  // Minimising sends WM_ACTIVATE(WA_INACTIVE, minimised); restoring sends
  // WM_ACTIVATE(WA_ACTIVE) and makes the window the foreground one.
  virtual void NativeMinimised(HWND hwnd) = 0;
  virtual void NativeRestored(HWND hwnd) = 0;
  // Part of the window became visible on the screen (it must be drawn again).
  // A window the core holds minimised is on the screen after all: the window
  // system ignored the minimise request. It is then restored as by
  // NativeRestored, and so is one that gains the focus while minimised.
  virtual void NativeExposed(HWND hwnd) = 0;
  // The user moved the window; the outer rectangle the core reports from now on.
  virtual void NativeMoved(HWND hwnd, const RECT& outer) = 0;
  // The pointer left the window. Queues WM_MOUSELEAVE only when TrackMouseEvent
  // armed it, then disarms (tracking is one-shot, as on Windows).
  virtual void NativeMouseLeft(HWND hwnd) = 0;
  // Sets the down state of one virtual key behind GetKeyState, for the keys a
  // message cannot carry (left/right Shift, Control and Alt: VK_LSHIFT ... VK_RMENU)
  // or state that changed while the window had no focus.
  virtual void NativeKeyState(int virtualKey, bool down) = 0;
  // The native side asks the program to end without asking the player
  // (SIGINT, SIGTERM): the window is destroyed as DestroyWindow does, so its
  // WM_DESTROY ends the message loop and the program shuts down as usual.
  virtual void NativeQuit(HWND hwnd) = 0;

 protected:
  ~Win32CoreSink() = default;
};

// What a backend implements. Every call names the core's window handle; the
// backend keeps its own native object per handle.
class Win32Backend {
 public:
  virtual ~Win32Backend() = default;

  // Called once, right after construction, before any other call.
  virtual void Attach(Win32CoreSink& sink) = 0;

  // Creates the native window, hidden, at the outer rectangle, with the frame
  // kind and title given. False makes CreateWindowExW fail.
  virtual bool CreateNativeWindow(HWND hwnd, const RECT& outer, const RECT& client, Win32FrameKind frame,
                                  const std::string& titleUtf8) = 0;
  virtual void DestroyNativeWindow(HWND hwnd) = 0;

  virtual void SetVisible(HWND hwnd, bool visible) = 0;
  virtual void Minimise(HWND hwnd) = 0;
  virtual void Restore(HWND hwnd) = 0;
  // Raises the window and gives it input focus. Also how a second instance's
  // raise request arrives (the core turns that request into Restore and
  // SetForeground on the owning thread; nothing else is needed from a backend).
  virtual void SetForeground(HWND hwnd) = 0;
  // Frame and placement. 'client' is the drawable area in screen pixels (what an
  // SDL window's position and size describe); 'outer' includes the decoration
  // the core's frame metrics give. A Borderless window whose client rectangle
  // covers the whole screen is the engine's full screen; a backend may use its
  // desktop full-screen mode for it.
  virtual void SetFrame(HWND hwnd, Win32FrameKind frame, const RECT& outer, const RECT& client, bool topmost) = 0;
  virtual void SetTitle(HWND hwnd, const std::string& titleUtf8) = 0;

  // The display: read whenever the engine asks (GetSystemMetrics,
  // SystemParametersInfoW), so it may change between calls.
  virtual Win32DisplayInfo QueryDisplay() = 0;
  // Replaces the core's default frame metrics when it answers true.
  virtual bool QueryFrameMetrics(Win32FrameMetrics& metrics) = 0;

  // Turns waiting native events into messages through the sink. Called by
  // PeekMessageW when the queue holds nothing posted; must not block.
  virtual void PumpEvents() = 0;
  // True when the backend queues WM_CHAR itself (from native text input); then
  // TranslateMessage ignores the key messages the backend posted.
  virtual bool ProducesCharacters() const = 0;

  // Cursor visibility follows ShowCursor's count (visible while it is >= 0).
  virtual void SetCursorVisible(bool visible) = 0;
  virtual void SetCursorShape(Win32CursorShape shape) = 0;

  // The system clipboard as UTF-8 text. Set answers false when the text could
  // not be placed; Get answers false when the clipboard holds no text.
  virtual bool SetClipboardText(const std::string& utf8) = 0;
  virtual bool GetClipboardText(std::string& utf8) = 0;

  // Shows one frame (see win32_present.h); the pixels are valid during the call only.
  virtual void Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels) = 0;
  // The frame to present is the one last presented, width x height (see
  // Win32KeepPresentedFrame): true when the window still shows it, after
  // waiting for the present's turn. False (the default) makes the caller
  // present the pixels.
  virtual bool KeepFrame(HWND hwnd, int width, int height) {
    (void)hwnd, (void)width, (void)height;
    return false;
  }
  // The frame differs from the one last presented only within `rows` (see
  // Win32PresentChangedRows): true when the window still showed that frame
  // and now shows this one, after waiting for the present's turn. False (the
  // default) makes the caller present the whole frame.
  virtual bool PresentChangedRows(HWND hwnd, const std::uint32_t* pixels, int width, int height, int pitchPixels,
                                  const Win32Rows* rows, int count) {
    (void)hwnd, (void)pixels, (void)width, (void)height, (void)pitchPixels, (void)rows, (void)count;
    return false;
  }

  // Shows a modal message (MessageBoxW) until the player closes it; false
  // (the default) when there is no display to show it on.
  virtual bool ShowMessage(const std::string& titleUtf8, const std::string& textUtf8, UINT icon) {
    (void)titleUtf8;
    (void)textUtf8;
    (void)icon;
    return false;
  }

  // Other instances of the game as this backend sees them; null (the default)
  // leaves them to the core's own lock files and sockets. Asked on every
  // CreateMutexW with a name, so the answer may change between tests.
  virtual Win32OtherInstances* OtherInstances() { return nullptr; }
};

// Defined by exactly one backend library (see the top of this file).
extern "C" Win32Backend* Win32CreateBackend();
