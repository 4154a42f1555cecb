// The GUI script: the Lua state in which the screens and dialogs run and
// window descriptions are read. This is the part the application shell and
// the window tree rely on; the window functions, the window-type registry
// and the message wait come with the GUI script's bindings.
//
// Rules: main thread only; owned by the window manager (RegisterBindings).
#pragma once

#include <cstdint>
#include <vector>

#include "core/foundation/TString.h"
#include "core/script/TScript.h"

namespace VK50 {

class TMessage;
class TWindow;

class TWindowScript : public TScript {
 public:
  TWindowScript() { RegisterWaitFunctions(); }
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

  // Message wait and deferred commands (TWindowScriptWait.cpp), up to the
  // end mark below.
  //
  // The script's coroutine spends its time suspended in the Lua
  // "HandleGetMessage" (called by the GUI library's WaitForMessage). A
  // message or a button command for the script resumes it there at once; one
  // that arrives while the coroutine runs or waits elsewhere (Yield) goes to
  // the Lua queues gMessageQueue and gCommandQueue, which WaitForMessage
  // drains. A function the engine runs in the script while it is suspended
  // becomes a command. A function left in gDeferredCommand when the
  // coroutine yields runs outside the coroutine, which goes on with its
  // result.

  // Where the coroutine is: kWaitNotStarted until the first Resume,
  // kWaitRunning while it runs or waits elsewhere (Yield), kWaitForMessage
  // while suspended in "HandleGetMessage", kWaitEnded once a delivery ended
  // it.
  enum TWaitState : std::int32_t { kWaitEnded = 0, kWaitNotStarted = 1, kWaitRunning = 2, kWaitForMessage = 3 };

  // Registers "HandleGetMessage" (the constructor does).
  void RegisterWaitFunctions();
  // Lua "HandleGetMessage" ([delay in ms]): schedules the task delay ms from
  // now (unscheduled without exactly one argument), yields gYieldResult and
  // returns the (message, command) the coroutine is resumed with. Reaches
  // its script through "_SCRIPT".
  static int HandleGetMessage(lua_State* state);

  // Takes over a message (deleted, or handed to Lua) and a button command
  // for the script's message loop and answers true; answers false, leaving
  // the message to the caller, while the message userdata's metatable is
  // not registered. The command, when not null, is a TLuaObjectWrapper
  // holding the Lua function (not taken over). A null message stands for a
  // kCommandOnly message without name.
  bool DeliverMessage(void* command, TMessage* message);
  // Resumes the coroutine, then runs a deferred command outside it and
  // resumes it with the command's result.
  int Resume(int argCount) override;
  // A function the engine runs while the script waits: handed at once to
  // the waiting "HandleGetMessage", or queued in gCommandQueue. Always
  // taken.
  bool InjectFunction() override;

  TWaitState GetWaitState() const { return mWaitState; }
  std::int32_t GetYieldDepth() const { return mYieldDepth; }

 private:
  // Pushes a message for Lua on the state: the Lua value of a wrapper
  // (the wrapper is deleted), else a message userdata owning the message.
  static void PushMessage(lua_State* state, TMessage* message);
  // Appends the value on top of the script's main state to a Lua queue:
  // stores it (popped) in the global temporary and runs the text, which
  // moves it into the queue; errors are dropped.
  void QueueTop(const char* temporary, const char* text, const char* chunkName);

  TWaitState mWaitState = kWaitNotStarted;
  // Call levels of the coroutine when it last yielded; -1 before.
  std::int32_t mYieldDepth = -1;

  // End of the message wait.

  bool mStringsLoaded = false;
  std::vector<TWindow*> mWindowStack;
};

}  // namespace VK50
