// The GUI script: the Lua state in which the screens and dialogs run and
// window descriptions are read. This is the part the application shell and
// the window tree rely on; the window functions, the window-type registry
// and the message wait come with the GUI script's bindings.
//
// Rules: main thread only; owned by the window manager (RegisterBindings).
#pragma once

#include <vector>

#include "core/foundation/TString.h"
#include "core/script/TScript.h"

namespace VK50 {

class TMessage;
class TWindow;

class TWindowScript : public TScript {
 public:
  TWindowScript() = default;
  // Runs a text of Lua in the script's current state; errors are logged.
  void RunString(const TString& lua);
  // The label-translation flag: text windows translate their labels while
  // it is on (the string table has loaded).
  void SetStringsLoaded(bool loaded) { mStringsLoaded = loaded; }
  bool AreStringsLoaded() const { return mStringsLoaded; }

  // The current-window stack of the Lua window functions becomes just the
  // window (a single null entry when it is null).
  void SetWindowStack(TWindow* window) { mWindowStack.assign(1, window); }
  const std::vector<TWindow*>& GetWindowStack() const { return mWindowStack; }
  void PushWindow(TWindow* window) { mWindowStack.push_back(window); }
  // Pops the last entry unless it is the only one.
  void PopWindow() {
    if (mWindowStack.size() > 1) mWindowStack.pop_back();
  }
  // Takes over a message (with its button command, or null) for the script's
  // message loop; false, leaving the message to the caller, while the script
  // has no message loop.
  bool DeliverMessage(void* command, TMessage* message) {
    (void)command;
    (void)message;
    return false;
  }

 private:
  bool mStringsLoaded = false;
  std::vector<TWindow*> mWindowStack;
};

}  // namespace VK50
