// Engine code reading or writing a script's values. Indexing may run one of
// the script's metamethods, which may raise an error or try to yield. Run
// bare from engine code, the error would unwind C++ frames (or, on a state
// with no protected call under it, end the process through Lua's panic) and
// the yield would leave the engine's work half done. These functions run the
// access under a protected call with a yield barrier (LuaCoroutine.h), so it
// always comes back: a failed read answers nil, a failed assignment assigns
// nothing.
//
// The error of a failed access goes to the innermost live
// TLuaScriptErrorScope of the running fiber: the binding the access runs
// under raises it to the script once its own C++ scopes have ended
// (LuaBinding.h does so for every typed binding). An access under no scope,
// from an engine callback say, logs the error.
//
// A scope is named by the function the script called (its closure, or the
// block of its first upvalue) and the Lua thread it runs on, and is cheap to
// make: an access that fails does the checking. A binding left by a Lua
// error skips its scope's destructor and its entry stays behind; before an
// entry is handed an error, the entries of its function and thread are
// counted against that function's activations on the thread's call stack,
// so a leftover entry never takes a later error: an entry whose function no
// longer runs is passed over, and when leftovers and live entries of one
// function cannot be told apart the error is logged rather than given to
// the wrong one. The check reads only threads known to be alive: the
// access's own state and the coroutine whose fiber runs; an entry of any
// other thread takes no error.
//
// Rules for callers: main thread only. A scope lives on the stack of the
// binding that owns it, made by the function the script called (never from
// engine code outside a call); LuaCallRaisingScriptErrors is the way to use
// one.
#pragma once

#include <cstdint>

#include <lua.hpp>

#include "core/foundation/TString.h"

namespace VK50 {

// [value key] -> [value result]: result = value[key], metamethods taking
// part, or nil when one failed. The value must be indexable (a table, or a
// value whose metatable has "__index"), else the failure is Lua's indexing
// error.
void LuaProtectedGet(lua_State* state);
// Pushes value[key] of the value at the index (a pseudo-index too), as
// LuaProtectedGet does.
void LuaProtectedGetField(lua_State* state, int index, const char* key);
// [value key new] -> [value]: value[key] = new, metamethods taking part.
void LuaProtectedSet(lua_State* state);
// Calls fn with the argCount values on top, protected behind a yield
// barrier; false (nothing pushed) after a failure, whose error is handed on
// as above, logged after logPrefix when no scope takes it.
bool LuaProtectedCall(lua_State* state, lua_CFunction fn, int argCount, int resultCount, const char* logPrefix);

// How many accesses have failed so far. Engine code that must not keep what
// it made from a description that did not read compares it before and after
// the reads (the error itself reaches the script as above).
std::uint64_t LuaScriptAccessFailures();

namespace LuaScriptScopes {

// The scopes of one fiber, innermost last. Fixed in size, so that a fiber
// abandoned on a stack overflow leaves nothing on the heap behind. When it
// is full, leftover entries on top are dropped; a scope beyond the capacity
// is counted but not recorded, and a failure then goes to the log rather
// than to an outer scope.
constexpr int kCapacity = 128;

struct TEntry {
  lua_State* thread;
  const void* identity;  // the called closure, the block of its first upvalue, or null for an engine scope
  bool failed;
  TString message;  // the first failure's, when failed
};

struct TStack {
  explicit TStack(lua_State* coroutine) : owner(coroutine) {}
  TStack(const TStack&) = delete;
  TStack& operator=(const TStack&) = delete;

  lua_State* owner;  // the coroutine running on the fiber, or null
  int depth = 0;
  TEntry entries[kCapacity];
};

// The running fiber's scopes. The fiber coroutines (LuaCoroutine.cpp) point
// it at their own while they run and give it back at every switch.
extern TStack* gCurrent;

// Every failed access so far, in any scope or none.
extern std::uint64_t gFailures;

// Drops the leftover entries on top of a full stack.
void Reclaim(TStack& stack, lua_State* state);

// The identity of the function running on the state: its closure.
const void* RunningFunction(lua_State* state);

}  // namespace LuaScriptScopes

class TLuaScriptErrorScope {
 public:
  // Made by the function running on the state, which identity names (see
  // LuaScriptScopes::TEntry).
  TLuaScriptErrorScope(lua_State* state, const void* identity)
      : mStack(LuaScriptScopes::gCurrent), mFailuresAtStart(LuaScriptScopes::gFailures) {
    LuaScriptScopes::TStack& stack = *mStack;
    if (stack.depth >= LuaScriptScopes::kCapacity) LuaScriptScopes::Reclaim(stack, state);
    mIndex = stack.depth++;
    if (mIndex < LuaScriptScopes::kCapacity) {
      LuaScriptScopes::TEntry& entry = stack.entries[mIndex];
      entry.thread = state;
      entry.identity = identity;
      entry.failed = false;
    }
  }
  // Made by engine code outside any binding, which raises no Lua error while
  // the scope lives (so its end always runs): its entry is live until then.
  explicit TLuaScriptErrorScope(lua_State* state) : TLuaScriptErrorScope(state, nullptr) {}
  // Also drops the entries left above it by bindings that were left by an
  // error.
  ~TLuaScriptErrorScope() { mStack->depth = mIndex; }
  TLuaScriptErrorScope(const TLuaScriptErrorScope&) = delete;
  TLuaScriptErrorScope& operator=(const TLuaScriptErrorScope&) = delete;

  // Whether an access failed inside the scope. A scope beyond the capacity
  // has no entry to take its failure (which is logged): any failure since it
  // began counts, so that its binding never goes on with a value not read.
  bool Failed() const {
    return mIndex < LuaScriptScopes::kCapacity ? mStack->entries[mIndex].failed
                                               : LuaScriptScopes::gFailures != mFailuresAtStart;
  }
  // The first failure's message (empty when none).
  TString Message() const {
    if (!Failed()) return TString();
    return mIndex < LuaScriptScopes::kCapacity ? mStack->entries[mIndex].message
                                               : TString("a script value could not be read (its error is in the log)");
  }

 private:
  LuaScriptScopes::TStack* mStack;
  std::uint64_t mFailuresAtStart;
  int mIndex;
};

// Runs body(scope) under a new scope made by the running function, named by
// identity; answers its result count, or raises the first failure of an
// access inside it on the state once the scope has ended.
template <typename Body>
int LuaCallRaisingScriptErrors(lua_State* state, const void* identity, const Body& body) {
  int results = 0;
  bool failed = false;
  {
    TLuaScriptErrorScope scope(state, identity);
    results = body(scope);
    if (scope.Failed()) {
      const TString message = scope.Message();
      lua_pushlstring(state, message.Data(), static_cast<std::size_t>(message.ByteLength()));
      failed = true;
    }
  }
  if (failed) return lua_error(state);
  return results;
}

// The same from a raw binding, whose running closure names the scope.
template <typename Body>
int LuaCallRaisingScriptErrors(lua_State* state, const Body& body) {
  return LuaCallRaisingScriptErrors(state, LuaScriptScopes::RunningFunction(state), body);
}

}  // namespace VK50

namespace VK50 {

// The engine's own globals: names the engine, its Lua library or the game's
// scripts define as plain globals, and which a script may leave out (a hook
// it does not use, an optional setting) or the engine sets for the scripts
// (its functions, "thisItem"). Read and written raw on the globals table,
// so that a metatable on the globals (strict globals, which raise on a name
// never assigned) takes no part: a name left out reads as nil, and the
// engine's own assignment always lands.
//
// Pushes globals[name], raw.
void LuaRawGetGlobal(lua_State* state, const char* name);
// [new] -> []: globals[name] = new, raw.
void LuaRawSetGlobal(lua_State* state, const char* name);

// The engine's own tables: metatables it builds, tables it has just made and
// not yet handed to a script, the registry. No script's metamethod is on
// them, so these go raw. Pushes table[key] of the table at the index.
void LuaRawGetField(lua_State* state, int index, const char* key);
// [new] -> []: table[key] = new for the table at the index, raw.
void LuaRawSetField(lua_State* state, int index, const char* key);

// [new] -> []: value[key] = new for the value at the index (a pseudo-index
// too), as LuaProtectedSet does.
void LuaProtectedSetField(lua_State* state, int index, const char* key);
// [key] -> [result]: result = value[key] for the value at the index, as
// LuaProtectedGet does (lua_gettable's shape).
void LuaProtectedGetTable(lua_State* state, int index);
// [key new] -> []: value[key] = new for the value at the index, as
// LuaProtectedSet does (lua_settable's shape).
void LuaProtectedSetTable(lua_State* state, int index);
// lua_next on the table at the index, which runs no metamethod but raises
// when it cannot go on from the key (one the loop removed and the table
// then dropped, or changed on the stack): [key] -> [key value] and true, or
// [] and false at the end and after such a failure (handed on as above).
bool LuaProtectedNext(lua_State* state, int index);

}  // namespace VK50
