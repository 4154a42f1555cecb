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

  void NativeFocusGained(HWND hwnd) override { Activate(hwnd, true); }

  void NativeFocusLost(HWND hwnd) override {
    std::shared_ptr<Window> window = FindWindowObject(hwnd);
    if (window) Deactivate(hwnd, window->minimised);
  }

  void NativeMinimised(HWND hwnd) override { Minimise(hwnd, true); }
  void NativeRestored(HWND hwnd) override { Restore(hwnd, true); }

  void NativeMoved(HWND hwnd, const RECT& outer) override {
    std::shared_ptr<Window> window = FindWindowObject(hwnd);
    if (!window || window->remote) return;
    window->rect = outer;
  }

  void NativeMouseLeft(HWND hwnd) override {
    std::shared_ptr<Window> window = FindWindowObject(hwnd);
    if (!window || window->remote || !window->leaveArmed) return;
    window->leaveArmed = false;
    Post(hwnd, WM_MOUSELEAVE, 0, 0, kFromBackend);
  }

  void NativeKeyState(int virtualKey, bool down) override { SetKey(virtualKey, down); }
};

}  // namespace

Core& TheCore() {
  // Never destroyed: the instance listener thread and late DestroyWindow calls
  // from static destructors may still reach it while the process exits.
  static Core* core = new Core;
  return *core;
}

Win32CoreSink& Sink() {
  static CoreSink sink;
  return sink;
}

Win32Backend& Backend() {
  Core& core = TheCore();
  {
    std::lock_guard<std::mutex> guard(core.lock);
    if (core.backend) return *core.backend;
  }
  // Made outside the lock: Attach may already call into the core.
  std::unique_ptr<Win32Backend> made(Win32CreateBackend());
  made->Attach(Sink());
  std::lock_guard<std::mutex> guard(core.lock);
  if (!core.backend) {
    core.backend = std::move(made);
    // The backend goes before the process does, so that a real one can give
    // the display back (full-screen modes, cursor) in an orderly way.
    std::atexit([] {
      std::unique_ptr<Win32Backend> backend;
      {
        std::lock_guard<std::mutex> exitGuard(TheCore().lock);
        backend = std::move(TheCore().backend);
      }
    });
  }
  return *core.backend;
}

Win32Backend* BackendIfCreated() {
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  return core.backend.get();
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
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  auto it = core.windows.find(hwnd);
  if (it == core.windows.end()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return it->second;
}

std::vector<std::shared_ptr<Window>> AllWindows() {
  Core& core = TheCore();
  std::lock_guard<std::mutex> guard(core.lock);
  std::vector<std::shared_ptr<Window>> all;
  for (auto& entry : core.windows) all.push_back(entry.second);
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
  if (!window || window->remote) return snapshot;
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
  std::lock_guard<std::mutex> guard(TheCore().lock);
  snapshot.foreground = TheCore().foreground == hwnd;
  return snapshot;
}

bool ScreenSaverActive() {
  std::lock_guard<std::mutex> guard(TheCore().lock);
  return TheCore().screenSaverActive;
}

void ResetCore() {
  Core& core = TheCore();
  std::vector<std::shared_ptr<Window>> windows;
  {
    std::lock_guard<std::mutex> guard(core.lock);
    for (auto& entry : core.windows) windows.push_back(entry.second);
    core.windows.clear();
    core.classes.clear();
    core.foreground = nullptr;
    core.keys.fill(0);
    core.cursorCount = 0;
    core.cursor = nullptr;
    core.screenSaverActive = false;
  }
  Win32Backend* backend = BackendIfCreated();
  for (auto& window : windows) {
    UnpublishWindow(window->handle);
    if (backend && !window->remote) backend->DestroyNativeWindow(window->handle);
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
