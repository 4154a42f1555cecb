// The message queue as the engine's loop sees it: exact delivery of injected
// messages, WM_QUIT, character translation with auto-repeat, the default
// procedure's Alt keys, and messages from other threads.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "tests/platform/win32/core/TestWindow.h"

namespace {

struct Injected {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

TEST_F(Win32Test, InjectedMessagesArriveInOrderWithExactWords) {
  Consumed() = {WM_CLOSE};  // the default would destroy the window
  const Injected cases[] = {
      {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0},
      {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0},
      {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0},
      {WM_CLOSE, 0, 0},
      {WM_SYSCOMMAND, SC_KEYMENU, 0},
      {WM_SYSCOMMAND, SC_KEYMENU, 32},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(10, 20)},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, 240), MAKELPARAM(10, 20)},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(10, 20)},
      {WM_MOUSEMOVE, 0, MAKELPARAM(-5, -7)},
      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4)},
      {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 4)},
      {WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(3, 4)},
      {WM_MOUSELEAVE, 0, 0},
      {WM_POWERBROADCAST, PBT_APMSUSPEND, 0},
      {WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0},
      {WM_ENTERSIZEMOVE, 0, 0},
      {WM_EXITSIZEMOVE, 0, 0},
      {WM_DESTROY, 0, 0},
  };
  for (const Injected& c : cases) headless::Post(mHwnd, c.message, c.wParam, c.lParam);
  const headless::PumpResult pumped = headless::Pump();
  EXPECT_FALSE(pumped.quit);
  ASSERT_EQ(Log().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Log()[i].hwnd, mHwnd);
    EXPECT_EQ(Log()[i].message, cases[i].message);
    EXPECT_EQ(Log()[i].wParam, cases[i].wParam);
    EXPECT_EQ(Log()[i].lParam, cases[i].lParam);
  }
  // The words decode as the window procedure will read them.
  EXPECT_EQ(HIWORD(Log()[2].wParam), 1);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Log()[7].wParam), 240);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Log()[8].wParam), -120);
  EXPECT_EQ(GET_X_LPARAM(Log()[9].lParam), -5);
  EXPECT_EQ(GET_Y_LPARAM(Log()[9].lParam), -7);
  EXPECT_TRUE(IsWindow(mHwnd));
}

TEST_F(Win32Test, QuitArrivesAfterPostedMessagesWithItsExitCode) {
  PostMessageW(mHwnd, WM_USER, 1, 0);
  PostQuitMessage(18);
  PostMessageW(nullptr, WM_USER + 1, 2, 0);  // a thread message
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));  // still there after a peek
  const headless::PumpResult pumped = headless::Pump();
  EXPECT_EQ(pumped.dispatched, 2);
  EXPECT_TRUE(pumped.quit);
  EXPECT_EQ(pumped.exitCode, 18);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // WM_QUIT comes once
}

TEST_F(Win32Test, SendMessageRunsTheProcedureAtOnce) {
  EXPECT_EQ(SendMessageW(mHwnd, WM_ERASEBKGND, 0, 0), 1);  // the default's answer comes back
  SendMessageW(mHwnd, WM_DESTROY, 0, 0);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].message, static_cast<UINT>(WM_ERASEBKGND));
  EXPECT_EQ(Log()[1].message, static_cast<UINT>(WM_DESTROY));
  EXPECT_TRUE(IsWindow(mHwnd));  // a sent WM_DESTROY is only a message; DestroyWindow ends the window
  EXPECT_EQ(headless::Pump().dispatched, 0);

  std::thread([&] { EXPECT_FALSE(DestroyWindow(mHwnd)); }).join();  // not the owner
  EXPECT_TRUE(IsWindow(mHwnd));
}

struct KeyCase {
  const char* name;
  std::vector<int> modifiers;  // pressed before, released after
  int vk;
  std::vector<std::pair<UINT, WPARAM>> expected;  // messages about vk, and characters
};

TEST_F(Win32Test, KeystrokesBecomeKeyAndCharacterMessages) {
  const KeyCase cases[] = {
      {"Enter", {}, VK_RETURN, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN}}},
      {"Tab", {}, VK_TAB, {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9}, {WM_KEYUP, VK_TAB}}},
      {"Backspace", {}, VK_BACK, {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}, {WM_KEYUP, VK_BACK}}},
      {"Escape", {}, VK_ESCAPE, {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27}, {WM_KEYUP, VK_ESCAPE}}},
      {"a", {}, 'A', {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}},
      {"Shift+A", {VK_SHIFT}, 'A', {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'}}},
      {"Left shift+1", {VK_LSHIFT}, '1', {{WM_KEYDOWN, '1'}, {WM_CHAR, '!'}, {WM_KEYUP, '1'}}},
      {"Caps lock", {VK_CAPITAL}, 'Q', {{WM_KEYDOWN, 'Q'}, {WM_CHAR, 'Q'}, {WM_KEYUP, 'Q'}}},
      {"Ctrl+A", {VK_CONTROL}, 'A', {{WM_KEYDOWN, 'A'}, {WM_CHAR, 1}, {WM_KEYUP, 'A'}}},
      {"Ctrl+V", {VK_CONTROL}, 'V', {{WM_KEYDOWN, 'V'}, {WM_CHAR, 22}, {WM_KEYUP, 'V'}}},
      {"Ctrl+Z", {VK_CONTROL}, 'Z', {{WM_KEYDOWN, 'Z'}, {WM_CHAR, 26}, {WM_KEYUP, 'Z'}}},
      {"Ctrl+1", {VK_CONTROL}, '1', {{WM_KEYDOWN, '1'}, {WM_KEYUP, '1'}}},
      {"Ctrl+Alt+A", {VK_CONTROL, VK_MENU}, 'A', {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}},
      {"Quote", {VK_SHIFT}, VK_OEM_7, {{WM_KEYDOWN, VK_OEM_7}, {WM_CHAR, '"'}, {WM_KEYUP, VK_OEM_7}}},
      {"Keypad 7", {}, VK_NUMPAD7, {{WM_KEYDOWN, VK_NUMPAD7}, {WM_CHAR, '7'}, {WM_KEYUP, VK_NUMPAD7}}},
      {"F5", {}, VK_F5, {{WM_KEYDOWN, VK_F5}, {WM_KEYUP, VK_F5}}},
      {"Home", {}, VK_HOME, {{WM_KEYDOWN, VK_HOME}, {WM_KEYUP, VK_HOME}}},
      {"Alt+X", {VK_MENU}, 'X', {{WM_SYSKEYDOWN, 'X'}, {WM_SYSCHAR, 'x'}, {WM_SYSKEYUP, 'X'}}},
      {"Alt+Enter", {VK_MENU}, VK_RETURN, {{WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSCHAR, 13}, {WM_SYSKEYUP, VK_RETURN}}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Log().clear();
    for (int m : c.modifiers) headless::KeyDown(mHwnd, m);
    headless::Keystroke(mHwnd, c.vk);
    for (int m : c.modifiers) headless::KeyUp(mHwnd, m);
    if (c.vk == 'Q') headless::Keystroke(mHwnd, VK_CAPITAL);  // caps lock back off
    headless::Pump();
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Received& r : Log()) {
      const bool character = r.message == WM_CHAR || r.message == WM_SYSCHAR;
      if (character || static_cast<int>(r.wParam) == c.vk) got.emplace_back(r.message, r.wParam);
    }
    EXPECT_EQ(got, c.expected);
    for (int m : c.modifiers) EXPECT_GE(GetKeyState(m), 0) << "modifier still down";
  }
}

TEST_F(Win32Test, AutoRepeatRepeatsKeyDownAndCharacterWithThePreviousStateBit) {
  headless::KeyDown(mHwnd, 'K', 2);
  headless::KeyUp(mHwnd, 'K');
  headless::Pump();
  ASSERT_EQ(Log().size(), 7u);
  const UINT expected[] = {WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_KEYUP};
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(Log()[i].message, expected[i]) << i;
  const auto bit = [](LPARAM lParam, int n) { return (static_cast<DWORD>(lParam) >> n) & 1; };
  EXPECT_EQ(bit(Log()[0].lParam, 30), 0u);
  EXPECT_EQ(bit(Log()[2].lParam, 30), 1u);
  EXPECT_EQ(bit(Log()[4].lParam, 30), 1u);
  EXPECT_EQ(bit(Log()[6].lParam, 30), 1u);
  EXPECT_EQ(bit(Log()[6].lParam, 31), 1u);
  EXPECT_EQ(Log()[5].wParam, static_cast<WPARAM>('k'));
}

TEST_F(Win32Test, KeyStateFollowsRetrievedMessagesAndToggles) {
  headless::KeyDown(mHwnd, VK_RSHIFT);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);  // not retrieved yet
  headless::Pump();
  EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);  // either side counts for the neutral key
  headless::KeyUp(mHwnd, VK_RSHIFT);
  headless::Pump();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);

  const SHORT before = GetKeyState(VK_CAPITAL);
  headless::KeyDown(mHwnd, VK_CAPITAL, 3);  // repeats do not toggle again
  headless::KeyUp(mHwnd, VK_CAPITAL);
  headless::Pump();
  EXPECT_EQ((GetKeyState(VK_CAPITAL) ^ before) & 1, 1);

  headless::SetKeyState(VK_CONTROL, true);
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  headless::SetKeyState(VK_CONTROL, false);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);

  // Both Shift keys down, the left one released: a real keyboard reports the
  // sided state beside a key-up of the neutral code. Shift stays down.
  headless::SetKeyState(VK_RSHIFT, true);
  headless::SetKeyState(VK_LSHIFT, true);
  headless::Post(mHwnd, WM_KEYDOWN, VK_SHIFT, 1);
  headless::Pump();
  headless::SetKeyState(VK_LSHIFT, false);
  headless::Post(mHwnd, WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u));
  headless::Pump();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
  EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
  headless::SetKeyState(VK_RSHIFT, false);
  headless::Post(mHwnd, WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u));
  headless::Pump();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Win32Test, AltSpaceAsksForTheWindowMenuAndAltF4ClosesUnlessConsumed) {
  headless::KeyDown(mHwnd, VK_MENU);
  headless::Keystroke(mHwnd, VK_SPACE);
  headless::KeyUp(mHwnd, VK_MENU);
  headless::Pump();
  std::vector<Received> commands = Only(WM_SYSCOMMAND);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(SC_KEYMENU));
  EXPECT_EQ(commands[0].lParam, 32);

  // A procedure that handles WM_SYSKEYDOWN itself never sees WM_CLOSE.
  Consumed() = {WM_SYSKEYDOWN};
  Log().clear();
  headless::KeyDown(mHwnd, VK_MENU);
  headless::Keystroke(mHwnd, VK_F4);
  headless::KeyUp(mHwnd, VK_MENU);
  headless::Pump();
  EXPECT_TRUE(Only(WM_CLOSE).empty());
  EXPECT_TRUE(IsWindow(mHwnd));

  // Passed on, Alt+F4 becomes SC_CLOSE, WM_CLOSE and the window's end.
  Consumed().clear();
  Log().clear();
  headless::KeyDown(mHwnd, VK_MENU);
  headless::Keystroke(mHwnd, VK_F4);
  headless::KeyUp(mHwnd, VK_MENU);
  headless::Pump();
  EXPECT_EQ(Only(WM_CLOSE).size(), 1u);
  EXPECT_EQ(Only(WM_DESTROY).size(), 1u);
  EXPECT_FALSE(IsWindow(mHwnd));
}

TEST_F(Win32Test, OtherThreadsPostAndSendToTheOwner) {
  std::thread poster([&] { PostMessageW(mHwnd, WM_USER, 7, 9); });
  poster.join();
  headless::Pump();
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].wParam, 7u);

  // The sender waits until the owner looks at its queue; the procedure runs on the owner.
  Log().clear();
  std::atomic<bool> sending{false};
  std::future<LRESULT> result = std::async(std::launch::async, [&] {
    sending = true;
    return SendMessageW(mHwnd, WM_ERASEBKGND, 0, 0);
  });
  while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) headless::Pump();
  EXPECT_TRUE(sending);
  EXPECT_EQ(result.get(), 1);
  EXPECT_EQ(Only(WM_ERASEBKGND).size(), 1u);
}

// A window whose procedure touches no shared state, so that windows of several
// threads can run it at once: WM_USER answers wParam + 1.
LRESULT EchoProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  return message == WM_USER ? static_cast<LRESULT>(wParam + 1) : 0;
}

HWND MakeEchoWindow() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = EchoProc;
  wc.lpszClassName = u"EchoWinClass";
  RegisterClassExW(&wc);  // fails harmlessly when already registered
  return CreateWindowExW(0, u"EchoWinClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Ends the run when a test that could deadlock has not finished long after it
// should have; a hung test would otherwise hide every later result.
class HangGuard {
 public:
  HangGuard()
      : mThread([this] {
          std::unique_lock<std::mutex> guard(mLock);
          if (!mChanged.wait_for(guard, std::chrono::seconds(60), [this] { return mDone; })) {
            std::fprintf(stderr, "deadlocked\n");
            std::_Exit(1);
          }
        }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> guard(mLock);
      mDone = true;
    }
    mChanged.notify_all();
    mThread.join();
  }

 private:
  std::mutex mLock;
  std::condition_variable mChanged;
  bool mDone = false;
  std::thread mThread;
};

TEST_F(Win32Test, ThreadsSendingToEachOthersWindowsBothGetTheirAnswers) {
  HangGuard guard;
  const HWND mine = MakeEchoWindow();
  ASSERT_NE(mine, nullptr);
  std::promise<HWND> theirs;
  std::atomic<bool> theyHaveTheirs{false};
  std::atomic<bool> iHaveMine{false};
  std::future<LRESULT> theirAnswer = std::async(std::launch::async, [&] {
    theirs.set_value(MakeEchoWindow());
    // Sent while this thread's own window is being sent to: each thread must
    // run the other's call while it waits for its own.
    const LRESULT result = SendMessageW(mine, WM_USER, 10, 0);
    theyHaveTheirs = true;
    MSG msg;
    while (!iHaveMine) {
      PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
      std::this_thread::yield();
    }
    return result;
  });
  const HWND other = theirs.get_future().get();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(SendMessageW(other, WM_USER, 20, 0), 21);
  iHaveMine = true;
  // Their call may still wait when ours was answered first, as on Windows.
  MSG msg;
  while (!theyHaveTheirs) {
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    std::this_thread::yield();
  }
  EXPECT_EQ(theirAnswer.get(), 11);
}

TEST_F(Win32Test, WindowOfAnEndedThreadAnswersNothingAndTakesNoPosts) {
  HangGuard guard;
  std::promise<HWND> made;
  std::promise<void> go;
  std::thread owner([&] {
    made.set_value(MakeEchoWindow());
    go.get_future().wait();  // ends while the send below may already wait for it
  });
  const HWND orphan = made.get_future().get();
  ASSERT_NE(orphan, nullptr);
  std::future<LRESULT> pending = std::async(std::launch::async, [&] { return SendMessageW(orphan, WM_USER, 1, 0); });
  go.set_value();
  owner.join();
  EXPECT_EQ(pending.get(), 0);
  EXPECT_EQ(SendMessageW(orphan, WM_USER, 1, 0), 0);
  EXPECT_FALSE(PostMessageW(orphan, WM_USER, 1, 0));
}

}  // namespace
