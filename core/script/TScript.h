// Script objects: every engine call into Lua goes through one. A TScript owns
// a Lua state (or, as a TLuaThread, a coroutine of another script's state)
// and is a timed task: while a coroutine it started is suspended in a yield,
// the task is due on every pass and resumes it until it ends.
//
// Errors: runtime errors of protected calls go to the global "_ALERT", which
// logs "Lua error: %s"; DoLuaString also reports compile errors and calls
// the scripts' "LuaErrorMessage" hook (protected). A coroutine that fails
// while being resumed is logged once.
//
// Rules for callers:
// - Main thread only; all Lua runs there (coroutines on fibers of it).
// - The owner adds the script to a task list and deletes it; the task never
//   removes itself. GetAliveFlag lets holders learn, after a call that may
//   have destroyed the script, whether it still exists.
// - Wrappers attached to a script (AddWrapper) are deleted at its next
//   RunFunction or Resume, and when it is destroyed.
// - Subclasses may take functions offered while suspended (InjectFunction)
//   and replace Resume; the window system's script does both.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/foundation/TTask.h"
#include "core/script/TLuaObjectWrapper.h"

namespace VK50 {

class TLuaThread;
class TScriptCode;
struct TLuaFiberThread;

// C stack of a child coroutine, nominal (the fiber layer rounds it up).
inline constexpr int kScriptCoroutineStack = 50000;

class TScript : public TAnimTask {
 public:
  // Null makes a new Lua state with "_SCRIPT" naming this script.
  explicit TScript(lua_State* state = nullptr);
  ~TScript() override;
  TScript(const TScript&) = delete;
  TScript& operator=(const TScript&) = delete;

  // The task's step: TScript::Update.
  bool Animate() override;
  // Resumes the coroutine; unschedules the task once it no longer yields.
  virtual bool Update();
  // Offered, while suspended, a function on top of the current state that
  // takes no arguments. Either take it (pop it) and answer true, or pop it
  // and answer false; the base does the latter.
  virtual bool InjectFunction();
  // Resumes the child, or this script's own coroutine, with argCount values
  // from the top of its stack; answers the Lua status.
  virtual int Resume(int argCount);
  virtual bool IsThread() const { return false; }

  // A coroutine of this script's own state with its own C stack of the
  // given size, or a plain Lua coroutine for a negative size.
  TLuaThread* NewThread(int stackSize);

  // The state of the end of the child chain.
  lua_State* GetState() const;
  TScript* GetChild() const { return mChild; }
  bool IsSuspended() const;

  void AddWrapper(TLuaObjectWrapper* wrapper);
  // Deletes the wrappers attached to the root script of the current state.
  void ReleaseWrappers();

  double PopNumber();
  TString PopString();
  // The top value as a boolean by PopBool's rule (popped).
  bool PopBool();
  // The value on top as by the free GetFloat4Args.
  void GetFloat4Args(float& a, float& b, float& c, float& d);
  // Globals of the current state, by the names the engine looks up (its
  // hooks and the settings the game's scripts define), read and written raw
  // as LuaRawGetGlobal does: a metatable of the globals takes no part.
  double GetGlobalNumber(const char* name);
  TString GetGlobalString(const char* name);
  // New wrappers (the caller deletes them) or null for another type.
  TLuaTable* GetGlobalTable(const char* name);
  TLuaFunction* GetGlobalFunction(const char* name);
  void SetGlobalNumber(const char* name, double value);
  void SetGlobalString(const char* name, const TString& value);

  // Runs the function lying below its argCount arguments on the current
  // state with "_ALERT" as message handler; resultCount -1 keeps all
  // results. A single function result starts as a child coroutine.
  int RunFunction(int argCount, int resultCount);

  // The compiled code of a script file: the live asset registered under the
  // name, else the file compiled in a state of its own (package path P, the
  // default one when empty) and registered under the name without options.
  // Empty for an empty name or a file that does not compile; error, when
  // given, then receives Lua's message. Any thread.
  static std::shared_ptr<TScriptCode> LoadScriptCode(const TString& name, const TString& packagePath,
                                                     TString* error);
  // Runs a script file from its compiled code on the current state. False
  // for a missing file (silently), for code that does not compile (reported
  // through "_ALERT", called protected) and for a failed run (logged).
  bool RunFile(const TString& name);

  const TString& GetPackagePath() const { return mPackagePath; }
  // Sets "package.path" (through the Lua API, the text unchanged).
  void SetPackagePath(const TString& path);
  bool IsPackagePathSet() const { return mPackagePathSet; }

  std::shared_ptr<bool> GetAliveFlag() const { return mAlive; }

  // The live script named by the value on top of the stack (popped): a light
  // userdata, or the block of a full userdata, holding a script's address.
  // Null for anything else, so a script that overwrites "_SCRIPT" cannot
  // make the engine use a stray pointer.
  static TScript* FromTop(lua_State* state);
  int GetCreatorThread() const { return mCreatorThread; }

 protected:
  struct TNewThread {
    lua_State* state;
    TLuaFiberThread* fiber;
  };
  explicit TScript(const TNewThread& thread);
  // Creates a coroutine of the parent (pushed on it) for a TLuaThread.
  static TNewThread MakeThread(lua_State* parent, int stackSize);

  void RegisterBaseFunctions();
  // Deletes this script's own attached wrappers.
  void DeleteWrappers();
  // The script at the end of the child chain.
  const TScript* CurrentScript() const;

  lua_State* mState;
  TScript* mChild = nullptr;
  std::int32_t mCreatorThread;
  std::vector<TLuaObjectWrapper*> mWrappers;
  TString mPackagePath;
  bool mPackagePathSet = false;
  std::shared_ptr<bool> mAlive;
  // Set when mState is a coroutine with its own C stack.
  TLuaFiberThread* mFiber;
};

class TLuaThread : public TScript {
 public:
  // A coroutine of the parent state: with its own C stack of stackSize
  // bytes, or a plain coroutine for a negative size.
  TLuaThread(lua_State* parent, int stackSize);
  ~TLuaThread() override;

  bool IsThread() const override { return true; }

 private:
  // Keeps the coroutine in the parent's registry while the script lives.
  TLuaObjectWrapper* mAnchor = nullptr;
};

// Compiles and runs a text of Lua on the script's current state; a length of
// -1 means the whole text, resultCount 0 none (results stay on the state
// otherwise). Answers the Lua status; a failure leaves the stack as it was.
int DoLuaString(TScript* script, const char* text, int length = -1, int resultCount = 0);

// DoLuaString's report of a failed chunk whose error value is on top of the
// state (a string or a number; anything else is not reported): logs
// "DoLuaString Lua Error: <error>\n\twhen <stage> <chunk>" and hands
// "Lua Error: <error>\n\twhen <stage>" to the "LuaErrorMessage" hook,
// protected. The error value stays on the state.
void ReportLuaChunkError(lua_State* state, const char* stage, const TString& chunk);

// The value on top of the state as a boolean (popped): nil is false, a
// boolean its value, a number true when not 0; any other value logs "PopBool
// used on <value>" (LuaValueForLog: its type and a short prefix) and reads
// false.
bool PopBool(lua_State* state);

// With a value on top: a table's entries 1 to 4 as numbers (numeric strings
// converted, anything else 0), or four zeros for any other value; the value
// is popped.
void GetFloat4Args(lua_State* state, float& a, float& b, float& c, float& d);

// "?.lua;scripts/?.lua;../?.lua;../../?.lua"
TString GetDefaultPackagePath();

// Where scripts read the setting "nojit" (plain coroutines without C stacks
// when set). The application installs the settings map's GetSettingBool;
// without a reader the setting counts as unset. Installing a reader forgets
// the value read so far.
using TScriptSettingReader = bool (*)(const TString& key);
void SetScriptSettingReader(TScriptSettingReader reader);
// The setting, read once and kept.
bool IsNoJitSet();

}  // namespace VK50
