/*
 * Replays parsed events one frame pass at a time. Each Run posts the events due by that pass's
 * script time and answers checkpoints through the look callback. It closes a program that runs too
 * long, then moves the fake clock on.
 */
#include "ScriptReplay.h"

#include "core/app/TMainWindow.h"
#include "platform/posix/test_clock.h"
#include "platform/win32.h"
#include "platform/win32/headless/test_api.h"

namespace demo_play {

TScriptReplay::TScriptReplay(std::vector<TScriptEvent> events, std::function<void(const std::string&)> look,
                             bool& timedOut, std::function<void()> beforeEvent, std::function<void(int)> pass)
    : mEvents(std::move(events)),
      mLook(std::move(look)),
      mTimedOut(timedOut),
      mBeforeEvent(std::move(beforeEvent)),
      mPass(std::move(pass)) {}

bool TScriptReplay::Run() {
  HWND hwnd = VK50::TMainWindow::GetInstance()->GetWindow();
  if (mPasses == 0) headless::FocusGained(hwnd);
  // The pass with mPasses at 3 runs at 60 ms and posts every event with a time up to 60.
  const int now = mPasses * kPassMs;
  while (mNext < mEvents.size() && mEvents[mNext].time <= now) {
    const TScriptEvent& event = mEvents[mNext++];
    if (event.verb == "look") {
      mLook(event.name);
    } else {
      if (mBeforeEvent) mBeforeEvent();
      PostScriptEvent(hwnd, event);
    }
  }
  if (mPass) mPass(now);
  ++mPasses;
  const int last = mEvents.empty() ? 0 : mEvents.back().time;
  // With the last event at 1000 ms, this fires once, after the 3050th pass.
  if (mPasses == last / kPassMs + kExtraPasses) {
    mTimedOut = true;
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  platform_test::AdvanceFakeClock(kPassMs);
  return true;
}

}  // namespace demo_play
