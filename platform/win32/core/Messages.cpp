// Message queues: posting, sending, retrieval, dispatch and the default window
// procedure.
#include "platform/win32/core/Core.h"

using namespace win32_core;

namespace win32_core {

bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD mark) {
  std::shared_ptr<ThreadQueue> queue;
  if (hwnd == nullptr) {
    queue = CurrentQueue();
  } else {
    std::shared_ptr<Window> window = FindWindowObject(hwnd);
    if (!window) return false;
    queue = window->queue;
  }
  if (!queue) return false;
  MSG msg{};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = timeGetTime();
  msg.lPrivate = mark;
  {
    std::lock_guard<std::mutex> guard(queue->lock);
    if (queue->dead) return false;  // its thread has ended; nobody would retrieve it
    queue->posted.push_back(msg);
  }
  queue->changed.notify_all();
  return true;
}

LRESULT CallProc(const Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window.proc == nullptr) return 0;
  return window.proc(window.handle, message, wParam, lParam);
}

}  // namespace win32_core

namespace {

bool Matches(const MSG& msg, HWND filter, UINT low, UINT high) {
  if (filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) {
    if (msg.hwnd != nullptr) return false;
  } else if (filter != nullptr && msg.hwnd != filter) {
    return false;
  }
  if (low == 0 && high == 0) return true;
  return msg.message >= low && msg.message <= high;
}

// Runs the SendMessageW calls other threads made to this thread's windows.
void RunSentMessages(ThreadQueue& queue) {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard<std::mutex> guard(queue.lock);
      if (queue.sent.empty()) return;
      sent = queue.sent.front();
      queue.sent.pop_front();
    }
    std::shared_ptr<Window> window = FindWindowObject(sent->hwnd);
    CompleteSent(*sent, window ? CallProc(*window, sent->message, sent->wParam, sent->lParam) : 0);
  }
}

bool TakePosted(ThreadQueue& queue, MSG* out, HWND filter, UINT low, UINT high, bool remove) {
  std::lock_guard<std::mutex> guard(queue.lock);
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (!Matches(*it, filter, low, high)) continue;
    *out = *it;
    if (remove) queue.posted.erase(it);
    return true;
  }
  return false;
}

bool TakeQuit(ThreadQueue& queue, MSG* out, HWND filter, UINT low, UINT high, bool remove) {
  std::lock_guard<std::mutex> guard(queue.lock);
  if (!queue.quit) return false;
  MSG quit{};
  quit.message = WM_QUIT;
  quit.wParam = static_cast<WPARAM>(queue.quitCode);
  quit.time = timeGetTime();
  if (filter != nullptr && filter != reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) return false;
  if (!(low == 0 && high == 0) && (WM_QUIT < low || WM_QUIT > high)) return false;
  *out = quit;
  if (remove) queue.quit = false;
  return true;
}

}  // namespace

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  if (msg == nullptr) return FALSE;
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  const bool remove = (removeMsg & PM_REMOVE) != 0;
  RunSentMessages(*queue);
  ApplyRemoteRequests();
  for (int pass = 0; pass < 2; ++pass) {
    if (TakePosted(*queue, msg, hwnd, filterMin, filterMax, remove)) {
      if (remove) NoteKeyMessage(*msg);
      return TRUE;
    }
    if (TakeQuit(*queue, msg, hwnd, filterMin, filterMax, remove)) return TRUE;
    if (pass == 0) {
      // Native events become messages only when nothing else waits, so one
      // pass of the engine's loop sees a consistent batch.
      Win32Backend* backend = BackendIfCreated();
      if (backend == nullptr) break;
      backend->PumpEvents();
      RunSentMessages(*queue);
    }
  }
  return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return 0;
  std::shared_ptr<Window> window = FindWindowObject(msg->hwnd);
  if (!window) return 0;
  return CallProc(*window, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Post(hwnd, message, wParam, lParam, 0) ? TRUE : FALSE;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = FindWindowObject(hwnd);
  if (!window) return 0;
  if (window->owner == std::this_thread::get_id()) return CallProc(*window, message, wParam, lParam);
  // Another thread's window: its owner runs the call the next time it looks at
  // its queue; this thread waits for the result, as on Windows. While it
  // waits it runs what other threads send to its own windows, so that two
  // threads sending to each other's windows do not wait for ever.
  std::shared_ptr<ThreadQueue> own = CurrentQueue();
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->replyTo = own;
  ThreadQueue& target = *window->queue;
  {
    std::lock_guard<std::mutex> guard(target.lock);
    if (target.dead) return 0;  // its thread has ended
    target.sent.push_back(sent);
  }
  target.changed.notify_all();
  std::unique_lock<std::mutex> guard(own->lock);
  for (;;) {
    own->changed.wait(guard, [&] { return sent->done || !own->sent.empty(); });
    if (sent->done) return sent->result;
    guard.unlock();
    RunSentMessages(*own);
    guard.lock();
  }
}

void PostQuitMessage(int exitCode) {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  std::lock_guard<std::mutex> guard(queue->lock);
  queue->quit = true;
  queue->quitCode = exitCode;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_POWERBROADCAST:
      return TRUE;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the window unless the window procedure handled the key.
      if (wParam == VK_F4 && (lParam & (1 << 29)) != 0) SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCHAR:
      // Alt+Space asks for the window menu.
      if (wParam == u' ') SendMessageW(hwnd, WM_SYSCOMMAND, SC_KEYMENU, u' ');
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageW(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        default:
          // The window menu (SC_KEYMENU) and sizing have no counterpart here.
          break;
      }
      return 0;
    default:
      return 0;
  }
}
