// A window whose procedure records every message it receives, for tests that
// check what the layer delivers. The procedure hands everything to
// DefWindowProcW unless the test marks the message as consumed.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

struct Received {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

// Messages the procedure answers 0 for without calling DefWindowProcW.
inline std::set<UINT>& Consumed() {
  static std::set<UINT> consumed;
  return consumed;
}

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Log().push_back(Received{hwnd, message, wParam, lParam});
  if (Consumed().count(message)) return 0;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

inline constexpr char16_t kTestClass[] = u"RecorderWinClass";

inline HWND MakeWindow(DWORD style = 0x06CF0000, const char16_t* title = u"Test") {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = kTestClass;
  RegisterClassExW(&wc);  // fails harmlessly when already registered
  return CreateWindowExW(0, kTestClass, title, style, 0, 0, 1024, 768, nullptr, nullptr, nullptr, nullptr);
}

// Only the messages of one kind, in arrival order.
inline std::vector<Received> Only(UINT message) {
  std::vector<Received> out;
  for (const Received& r : Log()) {
    if (r.message == message) out.push_back(r);
  }
  return out;
}

class Win32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    Log().clear();
    Consumed().clear();
    mHwnd = MakeWindow();
    ASSERT_NE(mHwnd, nullptr);
  }
  void TearDown() override { headless::Reset(); }

  HWND mHwnd = nullptr;
};
