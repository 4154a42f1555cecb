
#include <algorithm>
#include <vector>

#include "core/foundation/Log.h"
#include "core/script/LuaCoroutine.h"
#include "core/script/LuaScriptAccess.h"
#include "platform/fiber.h"

namespace VK50 {

namespace {

// The scopes alive, oldest first, each with the fiber it was made on. Kept
// by value: a scope whose binding was left by a Lua error (which skips its
// destructor) leaves an entry, never a dangling pointer; the next scope of
// that fiber to end drops it.
struct TScopeEntry {
  LPVOID fiber;
  std::uint64_t id;
  bool failed;
  TString message;
};

std::vector<TScopeEntry>& Scopes() {
  static auto* scopes = new std::vector<TScopeEntry>;
  return *scopes;
}

std::uint64_t sNextScopeId = 0;

TScopeEntry* FindScope(std::uint64_t id) {
  for (TScopeEntry& entry : Scopes())
    if (entry.id == id) return &entry;
  return nullptr;
}

TString ErrorText(lua_State* state) {
  const int type = lua_type(state, -1);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    std::size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    return TString(text, static_cast<int>(length));
  }
  return TString("(error object is a ") + lua_typename(state, type) + " value)";
}

// The error value on top (popped) goes to the innermost scope of the running
// fiber, which keeps the first; without one it is logged.
void HandOn(lua_State* state, const char* logPrefix) {
  const TString message = ErrorText(state);
  lua_pop(state, 1);
  const LPVOID fiber = GetCurrentFiber();
  std::vector<TScopeEntry>& scopes = Scopes();
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    if (it->fiber != fiber) continue;
    if (!it->failed) {
      it->failed = true;
      it->message = message;
    }
    return;
  }
  Log(TString(logPrefix) + message);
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

TLuaScriptErrorScope::TLuaScriptErrorScope() : mId(++sNextScopeId) {
  Scopes().push_back({GetCurrentFiber(), mId, false, TString()});
}

TLuaScriptErrorScope::~TLuaScriptErrorScope() {
  // This scope, and the scopes of its fiber made after it: those can only be
  // entries left behind by a Lua error.
  std::vector<TScopeEntry>& scopes = Scopes();
  const LPVOID fiber = GetCurrentFiber();
  const std::uint64_t id = mId;
  scopes.erase(std::remove_if(scopes.begin(), scopes.end(),
                              [fiber, id](const TScopeEntry& entry) {
                                return entry.id == id || (entry.fiber == fiber && entry.id > id);
                              }),
               scopes.end());
}

bool TLuaScriptErrorScope::Failed() const {
  const TScopeEntry* entry = FindScope(mId);
  return entry != nullptr && entry->failed;
}

TString TLuaScriptErrorScope::Message() const {
  const TScopeEntry* entry = FindScope(mId);
  return entry != nullptr ? entry->message : TString();
}

}  // namespace VK50

namespace VK50 {

namespace {

// The index as a position that stays put while values are pushed.
int StableIndex(lua_State* state, int index) {
  return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(state) + index + 1;
}

int NextBody(lua_State* state) { return lua_next(state, 1) != 0 ? 2 : 0; }

}  // namespace

void LuaRawGetField(lua_State* state, int index, const char* key) {
  index = StableIndex(state, index);
  lua_pushstring(state, key);
  lua_rawget(state, index);
}

void LuaRawSetField(lua_State* state, int index, const char* key) {
  index = StableIndex(state, index);
  lua_pushstring(state, key);
  lua_insert(state, -2);
  lua_rawset(state, index);
}

void LuaRawGetGlobal(lua_State* state, const char* name) { LuaRawGetField(state, LUA_GLOBALSINDEX, name); }

void LuaRawSetGlobal(lua_State* state, const char* name) { LuaRawSetField(state, LUA_GLOBALSINDEX, name); }

void LuaProtectedSetField(lua_State* state, int index, const char* key) {
  index = StableIndex(state, index);
  lua_pushvalue(state, index);
  lua_pushstring(state, key);
  lua_pushvalue(state, -3);
  LuaProtectedSet(state);
  lua_pop(state, 2);
}

void LuaProtectedGetTable(lua_State* state, int index) {
  index = StableIndex(state, index);
  lua_pushvalue(state, index);
  lua_insert(state, -2);
  LuaProtectedGet(state);
  lua_remove(state, -2);
}

void LuaProtectedSetTable(lua_State* state, int index) {
  index = StableIndex(state, index);
  lua_pushvalue(state, index);
  lua_insert(state, -3);
  LuaProtectedSet(state);
  lua_pop(state, 1);
}

bool LuaProtectedNext(lua_State* state, int index) {
  index = StableIndex(state, index);
  const int below = lua_gettop(state) - 1;
  lua_pushvalue(state, index);
  lua_insert(state, -2);
  if (!LuaProtectedCall(state, &NextBody, 2, LUA_MULTRET, "ERROR: a table could not be walked: ")) return false;
  return lua_gettop(state) > below;
}

}  // namespace VK50
