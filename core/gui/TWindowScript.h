// The GUI script: the one Lua state in which the screens, dialogs and the
// game's flow run. Its constructor registers the GUI functions as Lua
// globals, the engine's window types, the message metatable, runs the
// embedded GUI library and sets the device constants; window descriptions
// become windows through its window-type registry and current-window stack.
//
// Rules:
// - Main thread only; one per process, owned by the window manager
//   (RegisterBindings) and deleted at its shutdown.
// - The services it is given (platform, string table) must outlive it; a
//   null service leaves its Lua functions unregistered (platform) or answers
//   the label itself (string table).
// - No binding raises a Lua error: a missing window, a wrong window kind or
//   an empty modal stack makes a binding do nothing and answer its default.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/script/TScript.h"

namespace VK50 {

class TAssetLoader;
class TLuaTable;
class TMessage;
class TScriptPlatform;
class TStringTable;
class TWindow;

// Makes a new window of a script type, not yet initialised (or null).
using TWindowCreator = TWindow* (*)();

// What the GUI script reaches outside the window system.
struct TWindowScriptServices {
  TScriptPlatform* platform = nullptr;
  TStringTable* strings = nullptr;
  int deviceWidth = 1024;
  int deviceHeight = 768;
  int deviceType = 0;
};

class TWindowScript : public TScript {
 public:
  explicit TWindowScript(const TWindowScriptServices& services = TWindowScriptServices());
  // Deletes the movie placeholder, collects garbage (message userdata delete
  // their messages), deletes the loaders, then the Lua state.
  ~TWindowScript() override;

  // The script lua keyframes run in: the GUI script alive now, or null.
  static TWindowScript* GetCurrent() { return sCurrent; }

  // Runs a text of Lua in the script's current state; errors are logged.
  void RunString(const TString& lua);
  // The label-translation flag: text windows translate their labels while
  // it is on (the string table has loaded).
  void SetStringsLoaded(bool loaded) { mStringsLoaded = loaded; }
  bool AreStringsLoaded() const { return mStringsLoaded; }
  void SetStringTable(TStringTable* strings) { mServices.strings = strings; }
  TStringTable* GetStringTable() const { return mServices.strings; }

  // The current-window stack of the Lua window functions becomes just the
  // window (a single null entry when it is null).
  void SetWindowStack(TWindow* window) { mWindowStack.assign(1, window); }
  const std::vector<TWindow*>& GetWindowStack() const { return mWindowStack; }
  void PushWindow(TWindow* window) { mWindowStack.push_back(window); }
  // Pops the last entry unless it is the only one.
  void PopWindow() {
    if (mWindowStack.size() > 1) mWindowStack.pop_back();
  }
  // Entries naming a window being deleted become null (the bindings then
  // find no current window) rather than dangle.
  void ForgetWindow(const TWindow* window) {
    for (TWindow*& entry : mWindowStack)
      if (entry == window) entry = nullptr;
    for (TWindow*& entry : mMadeWindows)
      if (entry == window) entry = nullptr;
  }
  // The last entry of the stack, or null.
  TWindow* GetCurrentWindow() const { return mWindowStack.empty() ? nullptr : mWindowStack.back(); }

  // 1 when no loader is waited for, else the mean progress of the waited
  // loaders.
  float GetLoadProgress();

  // Defines the type's Lua constructor (a global function of the type's
  // name that marks its table and answers a function running DoWindow on
  // it) and stores the creator; a second registration replaces both.
  void RegisterWindowType(const TString& name, TWindowCreator creator);
  bool HasWindowType(const TString& name) const;
  // Creates the window the table (on the state's stack at tableIndex) names
  // by "typename" under the current window; nothing for an unknown type or
  // an empty window stack.
  void GenericCreate(lua_State* state, int tableIndex);
  // Adds the created window to the current window, initialises it from the
  // table and makes it the current window; a window its parent refuses is
  // replaced by a plain window and false is answered.
  bool AddWindow(TWindow* window, lua_State* state, int tableIndex);
  // The current window's second initialisation from the table.
  void PostCreate(lua_State* state, int tableIndex);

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
  // for the script's message loop; answers true. The command, when not
  // null, is a TLuaObjectWrapper holding the Lua function (not taken over).
  // A null message stands for a kCommandOnly message without name.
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

  // End of the message wait.

 private:
  struct TMoviePlaceholder {};

  // The GUI functions, in their registration order.
  void RegisterBindings();
  void RegisterEngineWindowTypes();
  void SetDeviceConstants();
  // Loads a text with itself as the chunk name and runs it unprotected by a
  // handler; failures are not reported.
  void RunQuietly(const TString& text);
  // The window of that name under the top modal window; null with an empty
  // modal stack.
  static TWindow* FindNamed(const TString& name);
  // The window of that name at or below the current window; null for an
  // empty name (a missing argument names no window, not an unnamed one).
  TWindow* FindUnderCurrent(const TString& name) const;
  // Moves the value on top of the state onto the script's own state and
  // answers that state. Wrappers the engine keeps are made there: a binding
  // may run on a coroutine, which is collected once it has ended.
  lua_State* MoveTopToMain(lua_State* state);

  // Bindings (TWindowScriptBindings.cpp).
  void LoaderReset();
  void Load(TString group, TString tableName);
  void Unload(TString group, TString tableName);
  TString GetLabel(TString name);
  void RegisterHotkey(TString hotKey, TString buttonName);
  void SetLabel(TString name, TString label);
  void SetBitmap(TString name, TString image, float scale);
  void SetWindowPosition(TString name, int x, int y);
  void PlaySound(TString name);
  void SetWindowName(TString name);
  void DoSelectLayer(int layer);
  bool SetWindowVisible(TString name, bool visible);
  bool GetButtonToggleState(TString name);
  void SetButtonToggleState(TString name, bool on);
  void LuaPopWindow();
  void RealSetFocus(TString name);
  void UpdateWindow();
  TString PushModal(TString name);
  void ClearModalChildren();
  int GetWindowDepth();
  void DoPopModal(TString name);
  TString GetString(TString id, TString p1, TString p2, TString p3, TString p4, TString p5);
  bool StartMovie(TString movie, bool translate, bool allowInput);
  bool IsMoviePlaying();
  bool IsMovieReady();
  void StopMovie();
  TString GetMovieVariable(TString name, TString defaultValue);
  bool SetMovieVariable(TString name, TString value);
  bool ImageLoaded(TString name);
  void DestroyWindow(TString name);
  // Takes the window from its parent and destroys it (safely, as the window
  // manager does); nothing for a window without a parent, and nothing (but a
  // log line naming the caller) for a window on the modal stack, which would
  // be left holding it.
  void DiscardWindow(TWindow* window, const char* caller);
  // A description being made (the library's DoWindow and MakeDialog): begin
  // answers a mark of the windows made so far; the end after a failure pops
  // the window stack back to the size it had at the beginning and destroys
  // every window made since the mark (each with its children), so the
  // description leaves the stack and the window tree as it found them.
  int BeginDescription();
  void EndDescription(int stackSize, int mark, bool succeeded);
  int WindowStackSize() const { return static_cast<int>(mWindowStack.size()); }
  void DoFitToChildren();
  int LuaPostCreate(lua_State* state);
  int LuaGenericCreate(lua_State* state);
  int LuaSetCommand(lua_State* state);
  int LuaCreateNamedMessage(lua_State* state);
  int LuaCreateCloseMessage(lua_State* state);
  int LuaPostMessage(lua_State* state);
  int LuaPostMessageToParent(lua_State* state);
  int LuaFillRect(lua_State* state);
  // Wraps the message argument for the queue; null (logged) for anything
  // but a message userdata.
  TMessage* WrapMessageArgument(lua_State* state, const char* binding);

  static TWindowScript* sCurrent;

  TWindowScriptServices mServices;

  // Message wait internals (TWindowScriptWait.cpp).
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
  // End of the message wait internals.

  bool mStringsLoaded = false;
  std::vector<TWindow*> mWindowStack;
  // The windows made while descriptions are being made (null once deleted),
  // and how many descriptions are.
  std::vector<TWindow*> mMadeWindows;
  int mOpenDescriptions = 0;
  std::vector<TAssetLoader*> mWaitedLoaders;
  std::map<TString, std::unique_ptr<TAssetLoader>> mLoaders;
  std::map<TString, TWindowCreator> mWindowTypes;
  std::unique_ptr<TMoviePlaceholder> mMoviePlaceholder;
};

// The window manager's script (the GUI script); null without a window
// manager or before it has a script.
TWindowScript* GetGuiScript();

// The GUI script's text and number helpers, shared by its source files.
// "TagHotKey": the hot key's last character, found in the label ignoring
// ASCII case, wrapped in "<u>" and "</u>"; the label unchanged when absent.
TString TagHotKey(const TString& hotKey, const TString& label);
// "StripKeyFromLabel": the label without its first "&" and the key "@"
// followed by the character after it (empty for a character above 127);
// the label and the empty text without an "&".
void StripKeyFromLabel(const TString& label, TString& stripped, TString& key);

}  // namespace VK50
