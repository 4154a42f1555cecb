// A window core stand-in that records what the backend tells it, one line per
// call, in a form a test can compare: "post 0x100 0x41 0x1e0001".
#pragma once

#include "platform/win32_backend.h"

#include <cstdio>
#include <string>
#include <vector>

namespace sdltest {

// Every call from the backend becomes one string appended to mCalls, in call order. Nothing is
// forwarded, so a test compares the whole sequence.
class RecordingSink final : public Win32CoreSink {
 public:
  // Public, so a test can clear the list between steps or compare it directly against an expected
  // vector.
  std::vector<std::string> mCalls;

  void PostInput(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
    Add("post", message, wParam, lParam);
  }
  // Each sent message is answered 0, so the backend sees every send as handled with the result 0.
  LRESULT Send(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
    Add("send", message, wParam, lParam);
    return 0;
  }
  void NativeFocusGained(HWND) override { mCalls.push_back("focus gained"); }
  void NativeFocusLost(HWND) override { mCalls.push_back("focus lost"); }
  void NativeMinimised(HWND) override { mCalls.push_back("minimised"); }
  void NativeRestored(HWND) override { mCalls.push_back("restored"); }
  void NativeExposed(HWND) override { mCalls.push_back("exposed"); }
  // Prints the outer rectangle as left top right bottom, not as a size: {0,0,640,480} gives "moved
  // 0 0 640 480".
  void NativeMoved(HWND, const RECT& outer) override {
    char text[96];
    std::snprintf(text, sizeof text, "moved %ld %ld %ld %ld", static_cast<long>(outer.left),
                  static_cast<long>(outer.top), static_cast<long>(outer.right), static_cast<long>(outer.bottom));
    mCalls.push_back(text);
  }
  void NativeMouseLeft(HWND) override { mCalls.push_back("mouse left"); }
  void NativeQuit(HWND) override { mCalls.push_back("quit"); }
  void NativeKeyState(int virtualKey, bool down) override {
    char text[64];
    // For virtualKey 0x41 and down, this gives "key state 0x41 down".
    std::snprintf(text, sizeof text, "key state 0x%x %s", virtualKey, down ? "down" : "up");
    mCalls.push_back(text);
  }

  // Static, so tests can build expected lines in exactly the recorded format. wParam and lParam
  // are widened to unsigned long long and printed in hex. Text past 95 characters is cut off by
  // snprintf.
  static std::string Message(const char* how, UINT message, WPARAM wParam, LPARAM lParam) {
    char text[96];
    std::snprintf(text, sizeof text, "%s 0x%x 0x%llx 0x%llx", how, message, static_cast<unsigned long long>(wParam),
                  static_cast<unsigned long long>(lParam));
    return text;
  }

 private:
  void Add(const char* how, UINT message, WPARAM wParam, LPARAM lParam) {
    mCalls.push_back(Message(how, message, wParam, lParam));
  }
};

}  // namespace sdltest
