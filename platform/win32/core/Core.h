// Internals of the backend-neutral window core: the window table, the per-thread
// message queues, the input state, the cursor, the clipboard and the backend.
// Only the core's own files and the backends' test APIs include this; the
// engine goes through platform/win32.h.
//
// Locking: each concern below has its own state and its own lock (windows and
// classes, input state, cursor, clipboard with its memory blocks, backend).
// No code holds two of them at once, and none is held while a window procedure
// or the backend runs, since both call back into the core. A window's own
// fields are touched only by the thread that owns the window.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32_backend.h"
#include "platform/win32_window.h"

namespace win32_core {

// MSG::lPrivate mark of messages that came from the backend.
constexpr DWORD kFromBackend = 1;

struct ThreadQueue;

// A SendMessageW from another thread, waiting for the owner to run it. 'result'
// and 'done' are guarded by the sender's queue lock ('replyTo'), whose condition
// the sender waits on, so that it can run the calls sent to its own windows
// meanwhile.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::shared_ptr<ThreadQueue> replyTo;
  LRESULT result = 0;
  bool done = false;
};

struct ThreadQueue {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
  // The owning thread has ended: nothing will be retrieved or run any more.
  bool dead = false;
};

struct WindowClass {
  std::u16string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
};

// Set up completely before the handle is published; afterwards only the owning
// thread changes it, except 'destroying', which other threads may read.
struct Window {
  HWND handle = nullptr;
  std::thread::id owner;
  std::shared_ptr<ThreadQueue> queue;
  std::u16string className;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // outer rectangle, screen pixels
  bool topmost = false;
  bool minimised = false;
  bool leaveArmed = false;
  std::atomic<bool> destroying{false};
  std::u16string title;
};

struct GlobalBlock {
  std::vector<std::uint8_t> bytes;
  int locks = 0;
};

struct ClipboardState {
  bool open = false;
  HWND owner = nullptr;
  bool changed = false;  // emptied or written since it was opened
  bool loaded = false;   // the system text was read into 'formats'
  std::map<UINT, HGLOBAL> formats;
};

// Windows of this process and the registered classes.
struct WindowTable {
  std::mutex lock;
  std::map<HWND, std::shared_ptr<Window>> windows;
  std::vector<WindowClass> classes;
  std::uintptr_t nextHandle = 0x10000;
  ATOM nextAtom = 0xC000;
  HWND foreground = nullptr;
  bool screenSaverActive = false;
};
WindowTable& TheWindows();
// A handle no window of this process or of another has (remote windows share the numbering).
HWND NewHandle();

// GetKeyState: bit 0x8000 down, bit 1 toggled.
struct InputState {
  std::mutex lock;
  std::array<std::uint16_t, 256> keys{};
};
InputState& TheInput();

struct CursorState {
  std::mutex lock;
  int showCount = 0;
  HCURSOR cursor = nullptr;  // null until the first LoadCursorW/SetCursor: the arrow is assumed
};
CursorState& TheCursor();

// Movable memory blocks and the clipboard, which owns the blocks put on it.
struct ClipboardStore {
  std::mutex lock;
  std::map<HGLOBAL, std::unique_ptr<GlobalBlock>> blocks;
  ClipboardState clipboard;
};
ClipboardStore& TheClipboard();

// The backend, created on first use.
Win32Backend& Backend();
// The backend if one was made already, else null (PeekMessageW need not make one).
Win32Backend* BackendIfCreated();
Win32CoreSink& Sink();

// The calling thread's queue. When the thread ends, the queue is marked dead
// and the SendMessageW calls still waiting on it answer 0.
std::shared_ptr<ThreadQueue> CurrentQueue();
// Answers one waiting SendMessageW call and wakes its sender.
void CompleteSent(SentMessage& sent, LRESULT result);
// The window behind a handle, or null for an unknown one (sets the last error).
std::shared_ptr<Window> FindWindowObject(HWND hwnd);
std::vector<std::shared_ptr<Window>> AllWindows();

// Queues a message; 'mark' goes to MSG::lPrivate. False for an unknown window.
bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD mark);
LRESULT CallProc(const Window& window, UINT message, WPARAM wParam, LPARAM lParam);

// Activation. 'fromNative' skips asking the backend for what it just reported.
void Activate(HWND hwnd, bool fromNative);
void Deactivate(HWND hwnd, bool minimisedFlag);
void Minimise(HWND hwnd, bool fromNative);
void Restore(HWND hwnd, bool fromNative);

// Frame geometry from the window style and the frame metrics.
Win32FrameKind FrameKindOf(DWORD style);
Win32FrameMetrics FrameMetrics();
RECT ClientFromOuter(const RECT& outer, DWORD style, DWORD exStyle);

// Key-state update for a retrieved key message.
void NoteKeyMessage(const MSG& msg);
void SetKey(int virtualKey, bool down);

// Windows of other instances (found through the instance lock), kept in their
// own table: the calls that may reach one (IsIconic, SetForegroundWindow,
// ShowWindow) ask here first and travel to that process.
bool IsRemoteWindow(HWND hwnd);
BOOL RemoteIsIconic(HWND hwnd);
BOOL RemoteSetForeground(HWND hwnd);
BOOL RemoteShowWindow(HWND hwnd, int cmd);
HWND FindRemoteWindow(const std::u16string& className, const std::u16string* title);
// The core's own way to other instances: lock files and unix sockets.
Win32OtherInstances& TheSocketInstances();
// Raise requests from a second process, applied on the thread that owns the window.
void ApplyRemoteRequests();
// Keeps what other processes may ask about a window up to date.
void PublishWindow(const Window& window);
void UnpublishWindow(HWND hwnd);

// Clipboard and instance state dropped between tests.
void ResetClipboard();
void ResetInstances();

// UTF conversions; invalid sequences become U+FFFD.
std::string ToUtf8(const std::u16string& text);
std::u16string ToUtf16(const std::string& text);
std::u16string WideString(LPCWSTR text);  // null gives the empty text

// ASCII case-insensitive equality, as Windows compares class names.
bool SameName(const std::u16string& a, const std::u16string& b);

}  // namespace win32_core
