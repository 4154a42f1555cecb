#include "InputScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/app/TMainWindow.h"
#include "platform/posix/test_clock.h"
#include "platform/win32/headless/test_api.h"

namespace demo_play {

std::vector<TScriptEvent> ParseInputScript(const std::string& text, std::string& error) {
  std::vector<TScriptEvent> events;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TScriptEvent event;
    bool ok = static_cast<bool>(fields >> event.time >> event.verb);
    if (event.verb == "move" || event.verb == "down" || event.verb == "up") {
      ok = ok && static_cast<bool>(fields >> event.a >> event.b);
    } else if (event.verb == "key" || event.verb == "char") {
      ok = ok && static_cast<bool>(fields >> event.a);
    } else if (event.verb == "look") {
      ok = ok && static_cast<bool>(fields >> event.name);
    } else {
      ok = false;
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": " + line;
      return {};
    }
    events.push_back(event);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const TScriptEvent& x, const TScriptEvent& y) { return x.time < y.time; });
  return events;
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void PostScriptEvent(HWND hwnd, const TScriptEvent& event) {
  const LPARAM point = MAKELPARAM(event.a, event.b);
  if (event.verb == "move") {
    headless::Post(hwnd, WM_MOUSEMOVE, 0, point);
  } else if (event.verb == "down") {
    headless::Post(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, point);
  } else if (event.verb == "up") {
    headless::Post(hwnd, WM_LBUTTONUP, 0, point);
  } else if (event.verb == "key") {
    headless::Keystroke(hwnd, event.a);
  } else if (event.verb == "char") {
    headless::Post(hwnd, WM_CHAR, static_cast<WPARAM>(event.a), 1);
  }
}

TReplayTask::TReplayTask(std::vector<TScriptEvent> events, std::function<void(const std::string&)> look,
                         std::function<void()> beforeEvent, int extraPasses, bool& timedOut)
    : mEvents(std::move(events)),
      mLook(std::move(look)),
      mBeforeEvent(std::move(beforeEvent)),
      mExtraPasses(extraPasses),
      mTimedOut(timedOut) {}

bool TReplayTask::Run() {
  HWND hwnd = VK50::TMainWindow::GetInstance()->GetWindow();
  if (mPasses == 0) headless::FocusGained(hwnd);
  const int now = mPasses * kPassMs;
  while (mNext < mEvents.size() && mEvents[mNext].time <= now) {
    const TScriptEvent& event = mEvents[mNext++];
    if (event.verb == "look") {
      if (mLook) mLook(event.name);
    } else {
      if (mBeforeEvent) mBeforeEvent();
      PostScriptEvent(hwnd, event);
    }
  }
  ++mPasses;
  const int last = mEvents.empty() ? 0 : mEvents.back().time;
  if (mPasses == last / kPassMs + mExtraPasses) {
    mTimedOut = true;
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  platform_test::AdvanceFakeClock(kPassMs);
  return true;
}

}  // namespace demo_play
