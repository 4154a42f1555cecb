// State shared by the headless backend and its test API. Main thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/win32_backend.h"
#include "platform/win32/headless/test_api.h"

namespace headless {

struct HeadlessState {
  Win32CoreSink* sink = nullptr;
  Win32DisplayInfo display{1920, 1080, RECT{0, 0, 1920, 1040}};
  Win32FrameMetrics metrics;
  std::string clipboard;
  bool clipboardHasText = false;
  bool cursorVisible = true;
  Frame lastFrame;
  std::vector<std::string> calls;
  // Keys the keystroke helper holds down, so that a key queued after Alt is a
  // system key even before the loop has retrieved the Alt press.
  std::array<bool, 256> held{};
};

HeadlessState& State();
// Defaults again; the sink stays attached.
void ResetState();

}  // namespace headless
