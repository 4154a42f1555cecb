// Replays an input script in the running program: a task that, on every
// frame pass, posts the events due by then and answers the checkpoints, then
// moves the fake clock on by one pass (20 ms). A flow that never ends is
// closed a long while after the script's last event.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "InputScript.h"
#include "core/foundation/TTask.h"

namespace demo_play {

class TScriptReplay : public VK50::TTask {
 public:
  static constexpr int kPassMs = 20;
  // Passes after the script's last event before the program is closed:
  // far beyond any animation of the demo.
  static constexpr int kExtraPasses = 3000;

  // look is called at each checkpoint with its name; beforeEvent, when
  // given, before every event that is posted; pass, when given, after every
  // frame pass's events with the script time. timedOut becomes true when the
  // program had to be closed.
  TScriptReplay(std::vector<TScriptEvent> events, std::function<void(const std::string&)> look, bool& timedOut,
                std::function<void()> beforeEvent = nullptr, std::function<void(int)> pass = nullptr);
  bool Run() override;

 private:
  std::vector<TScriptEvent> mEvents;
  std::function<void(const std::string&)> mLook;
  bool& mTimedOut;
  std::function<void()> mBeforeEvent;
  std::function<void(int)> mPass;
  std::size_t mNext = 0;
  int mPasses = 0;
};

}  // namespace demo_play
