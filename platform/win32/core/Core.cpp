// The core's shared state, the backend and the sink through which the backend
// reports native events.
#include "platform/win32/core/Core.h"

#include "platform/posix/Text.h"

#include <cstdlib>

#include "platform/win32/core/CoreInspect.h"

namespace win32_core {

namespace {

class CoreSink final : public Win32CoreSink {
 public:
  void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    Post(hwnd, message, wParam, lParam, kFromBackend);
  }

  LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    return SendMessageW(hwnd, message, wParam, lParam);
  }

  void NativeFocusGained(HWND hwnd) override {
    // A window that holds the focus is on the screen: one still minimised
    // here asked to be minimised and the window system did not do it.
    if (ShowsWhileMinimised(hwnd)) {
      Restore(hwnd, true);
      return;
    }
    Activate(hwnd, true);
  }

  void NativeExposed(HWND hwnd) override {
    if (ShowsWhileMinimised(hwnd)) Restore(hwnd, true);
  }

  void NativeFocusLost(HWND hwnd) override {
    std::shared_ptr<Window> window = FindWindowObject(hwnd);
    if (window) Deactivate(hwnd, window->minimised);
  }

  void NativeMinimised(HWND hwnd) override { Minimise(hwnd, true); }
  void NativeRestored(HWND hwnd) override { Restore(hwnd, true); }

  void NativeMoved(HWND hwnd, const RECT& outer) override {
    std::shared_ptr<Window> window = FindWindowObject(hwnd);
    if (!window) return;
    window->rect = outer;
  }

  void NativeMouseLeft(HWND hwnd) override {
    std::shared_ptr<Window> window = FindWindowObject(hwnd);
    if (!window || !window->leaveArmed) return;
    window->leaveArmed = false;
    Post(hwnd, WM_MOUSELEAVE, 0, 0, kFromBackend);
  }

  void NativeKeyState(int virtualKey, bool down) override { SetKey(virtualKey, down); }

  void NativeQuit(HWND hwnd) override { DestroyWindow(hwnd); }

 private:
  // The window is minimised in the core's state while the native side shows
  // it: a minimise request that was ignored (no window manager, or one that
  // does not iconify). The native report ends that state.
  static bool ShowsWhileMinimised(HWND hwnd) {
    std::shared_ptr<Window> window = FindWindowObject(hwnd);
    return window && !window->destroying && window->minimised;
  }
};

}  // namespace

// Never destroyed: the instance listener thread and late DestroyWindow calls
// from static destructors may still reach them while the process exits.
WindowTable& TheWindows() {
  static WindowTable* table = new WindowTable;
  return *table;
}

InputState& TheInput() {
  static InputState* input = new InputState;
  return *input;
}

CursorState& TheCursor() {
  static CursorState* cursor = new CursorState;
  return *cursor;
}

ClipboardStore& TheClipboard() {
  static ClipboardStore* store = new ClipboardStore;
  return *store;
}

HWND NewHandle() {
  WindowTable& table = TheWindows();
  std::lock_guard<std::mutex> guard(table.lock);
  const HWND handle = reinterpret_cast<HWND>(table.nextHandle);
  table.nextHandle += 4;
  return handle;
}

namespace {

struct BackendSlot {
  std::mutex lock;
  std::unique_ptr<Win32Backend> backend;
};

BackendSlot& TheBackendSlot() {
  static BackendSlot* slot = new BackendSlot;
  return *slot;
}

}  // namespace

Win32CoreSink& Sink() {
  static CoreSink sink;
  return sink;
}

Win32Backend& Backend() {
  BackendSlot& slot = TheBackendSlot();
  {
    std::lock_guard<std::mutex> guard(slot.lock);
    if (slot.backend) return *slot.backend;
  }
  // Made outside the lock: Attach may already call into the core.
  std::unique_ptr<Win32Backend> made(Win32CreateBackend());
  made->Attach(Sink());
  std::lock_guard<std::mutex> guard(slot.lock);
  if (!slot.backend) {
    slot.backend = std::move(made);
    // The backend goes before the process does, so that a real one can give
    // the display back (full-screen modes, cursor) in an orderly way.
    std::atexit([] {
      std::unique_ptr<Win32Backend> backend;
      {
        std::lock_guard<std::mutex> exitGuard(TheBackendSlot().lock);
        backend = std::move(TheBackendSlot().backend);
      }
    });
  }
  return *slot.backend;
}

Win32Backend* BackendIfCreated() {
  BackendSlot& slot = TheBackendSlot();
  std::lock_guard<std::mutex> guard(slot.lock);
  return slot.backend.get();
}

namespace {

// Ends the queue with its thread, as Windows does: posts are dropped and
// senders still waiting get 0 instead of waiting forever.
struct QueueOfThread {
  std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
  ~QueueOfThread() {
    std::deque<std::shared_ptr<SentMessage>> waiting;
    {
      std::lock_guard<std::mutex> guard(queue->lock);
      queue->dead = true;
      queue->posted.clear();
      waiting.swap(queue->sent);
    }
    for (const auto& sent : waiting) CompleteSent(*sent, 0);
  }
};

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
  thread_local QueueOfThread own;
  return own.queue;
}

void CompleteSent(SentMessage& sent, LRESULT result) {
  ThreadQueue& sender = *sent.replyTo;
  {
    std::lock_guard<std::mutex> guard(sender.lock);
    sent.result = result;
    sent.done = true;
  }
  sender.changed.notify_all();
}

std::shared_ptr<Window> FindWindowObject(HWND hwnd) {
  WindowTable& table = TheWindows();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.windows.find(hwnd);
  if (it == table.windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return it->second;
}

std::vector<std::shared_ptr<Window>> AllWindows() {
  WindowTable& table = TheWindows();
  std::lock_guard<std::mutex> guard(table.lock);
  std::vector<std::shared_ptr<Window>> all;
  for (auto& entry : table.windows) all.push_back(entry.second);
  return all;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::u16string WideString(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

std::string ToUtf8(const std::u16string& text) { return platform_posix::ToUtf8(text); }

std::u16string ToUtf16(const std::string& text) { return platform_posix::ToUtf16(text); }

WindowSnapshot Inspect(HWND hwnd) {
  WindowSnapshot snapshot;
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window) return snapshot;
  snapshot.exists = true;
  snapshot.className = window->className;
  snapshot.title = window->title;
  snapshot.style = window->style;
  snapshot.exStyle = window->exStyle;
  snapshot.rect = window->rect;
  snapshot.client = ClientFromOuter(window->rect, window->style, window->exStyle);
  snapshot.topmost = window->topmost;
  snapshot.visible = (window->style & WS_VISIBLE) != 0;
  snapshot.minimised = window->minimised;
  snapshot.leaveArmed = window->leaveArmed;
  std::lock_guard<std::mutex> guard(TheWindows().lock);
  snapshot.foreground = TheWindows().foreground == hwnd;
  return snapshot;
}

bool ScreenSaverActive() {
  std::lock_guard<std::mutex> guard(TheWindows().lock);
  return TheWindows().screenSaverActive;
}

void ResetCore() {
  std::vector<std::shared_ptr<Window>> windows;
  {
    WindowTable& table = TheWindows();
    std::lock_guard<std::mutex> guard(table.lock);
    for (auto& entry : table.windows) windows.push_back(entry.second);
    table.windows.clear();
    table.classes.clear();
    table.foreground = nullptr;
    table.screenSaverActive = false;
  }
  {
    std::lock_guard<std::mutex> guard(TheInput().lock);
    TheInput().keys.fill(0);
  }
  {
    std::lock_guard<std::mutex> guard(TheCursor().lock);
    TheCursor().showCount = 0;
    TheCursor().cursor = nullptr;
  }
  Win32Backend* backend = BackendIfCreated();
  for (auto& window : windows) {
    UnpublishWindow(window->handle);
    if (backend) backend->DestroyNativeWindow(window->handle);
  }
  if (backend) {
    backend->SetCursorVisible(true);
    backend->SetCursorShape(Win32CursorShape::Arrow);
  }
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    queue->posted.clear();
    queue->quit = false;
    queue->quitCode = 0;
  }
  ResetClipboard();
  ResetInstances();
}

}  // namespace win32_core
