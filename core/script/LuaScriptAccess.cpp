#include "core/script/LuaScriptAccess.h"

#include "core/foundation/Log.h"
#include "core/script/LuaCoroutine.h"
#include "core/script/LuaStack.h"
#include "core/script/ScriptValueLog.h"

namespace VK50 {

namespace {

TString ErrorText(lua_State* state) {
  const int type = lua_type(state, -1);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) return LuaTextAt(state, -1);
  return TString("(error object is a ") + lua_typename(state, type) + " value)";
}

// Whether the function running at the level of the thread is the one the
// identity names.
bool RunsAt(lua_State* thread, int level, const void* identity) {
  lua_Debug frame;
  if (lua_getstack(thread, level, &frame) == 0 || !lua_checkstack(thread, 2)) return false;
  lua_getinfo(thread, "f", &frame);
  bool same = lua_topointer(thread, -1) == identity;
  if (!same && lua_iscfunction(thread, -1) && lua_getupvalue(thread, -1, 1) != nullptr) {
    same = lua_touserdata(thread, -1) == identity;
    lua_pop(thread, 1);
  }
  lua_pop(thread, 1);
  return same;
}

enum class TEntryState { kLive, kLeftover, kUnknown };

// The entry at the index against its thread's call stack (alive): as many
// activations of its function as entries of it means all of them live; none
// means a leftover; fewer, that some of them are leftovers, which ones no
// longer shows.
// A scope being made passes its state as making: its own function, running
// there, has no entry yet.
TEntryState StateOf(const LuaScriptScopes::TStack& stack, int index, lua_State* making = nullptr) {
  const LuaScriptScopes::TEntry& entry = stack.entries[index];
  // An engine scope raises nothing while it lives, so its destructor runs.
  if (entry.identity == nullptr) return TEntryState::kLive;
  int running = 0;
  lua_Debug frame;
  for (int level = entry.thread == making ? 1 : 0; lua_getstack(entry.thread, level, &frame) != 0; ++level) {
    if (RunsAt(entry.thread, level, entry.identity)) ++running;
  }
  if (running == 0) return TEntryState::kLeftover;
  int entries = 0;
  for (int each = 0; each < stack.depth && each < LuaScriptScopes::kCapacity; ++each) {
    const LuaScriptScopes::TEntry& other = stack.entries[each];
    if (other.thread == entry.thread && other.identity == entry.identity) ++entries;
  }
  return entries <= running ? TEntryState::kLive : TEntryState::kUnknown;
}

bool IsAlive(const LuaScriptScopes::TStack& stack, const LuaScriptScopes::TEntry& entry, lua_State* state) {
  return entry.thread == state || entry.thread == stack.owner;
}

// The error value on top (popped) goes to the innermost scope of the running
// fiber whose activation still runs, which keeps the first; without one it
// is logged.
void HandOn(lua_State* state, const char* logPrefix) {
  ++LuaScriptScopes::gFailures;
  const TString message = ErrorText(state);
  lua_pop(state, 1);
  LuaScriptScopes::TStack& stack = *LuaScriptScopes::gCurrent;
  // Beyond the capacity the innermost scope has no entry: none below it may
  // take its error.
  for (int index = stack.depth - 1; index >= 0 && stack.depth <= LuaScriptScopes::kCapacity; --index) {
    LuaScriptScopes::TEntry& entry = stack.entries[index];
    if (!IsAlive(stack, entry, state)) continue;
    const TEntryState entryState = StateOf(stack, index);
    if (entryState == TEntryState::kLeftover) continue;
    if (entryState == TEntryState::kUnknown) break;
    if (!entry.failed) {
      entry.failed = true;
      entry.message = message;
    }
    return;
  }
  Log(TString(logPrefix) + MessageForLog(message));
}

int GetBody(lua_State* state) {
  lua_gettable(state, 1);
  return 1;
}

int SetBody(lua_State* state) {
  lua_settable(state, 1);
  return 0;
}

bool HasMetaEvent(lua_State* state, int index, const char* event) {
  if (!luaL_getmetafield(state, index, event)) return false;
  lua_pop(state, 1);
  return true;
}

}  // namespace

bool LuaProtectedCall(lua_State* state, lua_CFunction fn, int argCount, int resultCount, const char* logPrefix) {
  lua_pushcfunction(state, fn);
  lua_insert(state, -argCount - 1);
  int status = 0;
  {
    TLuaYieldBarrier barrier(state);
    status = lua_pcall(state, argCount, resultCount, 0);
  }
  if (status == 0) return true;
  HandOn(state, logPrefix);
  return false;
}

void LuaProtectedGet(lua_State* state) {
  if (lua_istable(state, -2) && !HasMetaEvent(state, -2, "__index")) {
    lua_rawget(state, -2);
    return;
  }
  lua_pushvalue(state, -2);
  lua_insert(state, -2);
  if (!LuaProtectedCall(state, &GetBody, 2, 1, "ERROR: a metamethod raised while reading a script value: ")) {
    lua_pushnil(state);
  }
}

void LuaProtectedGetField(lua_State* state, int index, const char* key) {
  lua_pushvalue(state, index);
  lua_pushstring(state, key);
  LuaProtectedGet(state);
  lua_remove(state, -2);
}

void LuaProtectedSet(lua_State* state) {
  if (lua_istable(state, -3) && !HasMetaEvent(state, -3, "__newindex")) {
    lua_rawset(state, -3);
    return;
  }
  lua_pushvalue(state, -3);
  lua_insert(state, -3);
  LuaProtectedCall(state, &SetBody, 3, 0, "ERROR: a metamethod raised while assigning to a script value: ");
}

std::uint64_t LuaScriptAccessFailures() { return LuaScriptScopes::gFailures; }

namespace LuaScriptScopes {

std::uint64_t gFailures = 0;

TStack* gCurrent = [] {
  static auto* main = new TStack(nullptr);
  return main;
}();

void Reclaim(TStack& stack, lua_State* state) {
  while (stack.depth > 0 && stack.depth <= kCapacity && IsAlive(stack, stack.entries[stack.depth - 1], state) &&
         StateOf(stack, stack.depth - 1, state) == TEntryState::kLeftover) {
    --stack.depth;
  }
}

const void* RunningFunction(lua_State* state) {
  lua_Debug frame;
  if (lua_getstack(state, 0, &frame) == 0 || !lua_checkstack(state, 1)) return nullptr;
  lua_getinfo(state, "f", &frame);
  const void* function = lua_topointer(state, -1);
  lua_pop(state, 1);
  return function;
}

}  // namespace LuaScriptScopes

}  // namespace VK50

namespace VK50 {

namespace {


int NextBody(lua_State* state) { return lua_next(state, 1) != 0 ? 2 : 0; }

}  // namespace

void LuaRawGetField(lua_State* state, int index, const char* key) {
  index = LuaAbsIndex(state, index);
  lua_pushstring(state, key);
  lua_rawget(state, index);
}

void LuaRawSetField(lua_State* state, int index, const char* key) {
  index = LuaAbsIndex(state, index);
  lua_pushstring(state, key);
  lua_insert(state, -2);
  lua_rawset(state, index);
}

void LuaRawGetGlobal(lua_State* state, const char* name) { LuaRawGetField(state, LUA_GLOBALSINDEX, name); }

void LuaRawSetGlobal(lua_State* state, const char* name) { LuaRawSetField(state, LUA_GLOBALSINDEX, name); }

void LuaProtectedSetField(lua_State* state, int index, const char* key) {
  index = LuaAbsIndex(state, index);
  lua_pushvalue(state, index);
  lua_pushstring(state, key);
  lua_pushvalue(state, -3);
  LuaProtectedSet(state);
  lua_pop(state, 2);
}

void LuaProtectedGetTable(lua_State* state, int index) {
  index = LuaAbsIndex(state, index);
  lua_pushvalue(state, index);
  lua_insert(state, -2);
  LuaProtectedGet(state);
  lua_remove(state, -2);
}

void LuaProtectedSetTable(lua_State* state, int index) {
  index = LuaAbsIndex(state, index);
  lua_pushvalue(state, index);
  lua_insert(state, -3);
  LuaProtectedSet(state);
  lua_pop(state, 1);
}

bool LuaProtectedNext(lua_State* state, int index) {
  index = LuaAbsIndex(state, index);
  const int below = lua_gettop(state) - 1;
  lua_pushvalue(state, index);
  lua_insert(state, -2);
  if (!LuaProtectedCall(state, &NextBody, 2, LUA_MULTRET, "ERROR: a table could not be walked: ")) return false;
  return lua_gettop(state) > below;
}

}  // namespace VK50
