/*
 * Bridges messages to Lua. Push wraps a message pointer in a userdata with the registered
 * metatable and records it in a process-wide held set. That metatable's __gc deletes the message
 * and drops it from the set, and its __index exposes only "type" and "name". Get accepts a value
 * only when its metatable is the registered table itself. TLuaMessageWrapper copies type, name and
 * target from a message userdata at the stack top and hands that Lua value to a TLuaObjectWrapper.
 */
#include "core/gui/TMessage.h"

#include "core/script/LuaScriptAccess.h"
#include "core/script/TLuaObjectWrapper.h"

#include <lua.hpp>

#include <cstring>

namespace VK50 {

TMessage* TMessage::CreateEmpty() { return new TMessage(kGeneric, "", nullptr); }

namespace {

std::set<TMessage*>& HeldMessages() {
  static std::set<TMessage*> held;
  return held;
}

// "__index": the type and name; nil for other keys.
int MessageIndex(lua_State* state) {
  TMessage* message = TLuaMessage::Get(state, 1);
  // A key that is not a string is compared as the empty string and so gives nil.
  const char* key = lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : "";
  if (message != nullptr && std::strcmp(key, "type") == 0) {
    lua_pushnumber(state, message->GetType());
  } else if (message != nullptr && std::strcmp(key, "name") == 0) {
    lua_pushstring(state, message->GetName().Data());
  } else {
    lua_pushnil(state);
  }
  return 1;
}

int MessageCollect(lua_State* state) {
  // The slot is nulled before the delete, so a second collection of the same userdata deletes
  // nothing.
  if (lua_type(state, 1) != LUA_TUSERDATA || lua_objlen(state, 1) < sizeof(TMessage*)) return 0;
  auto** slot = static_cast<TMessage**>(lua_touserdata(state, 1));
  TMessage* message = *slot;
  *slot = nullptr;
  if (message != nullptr) {
    HeldMessages().erase(message);
    delete message;
  }
  return 0;
}

}  // namespace

void TLuaMessage::Push(lua_State* state, TMessage* message) {
  auto** slot = static_cast<TMessage**>(lua_newuserdata(state, sizeof(TMessage*)));
  *slot = message;
  luaL_getmetatable(state, kMetatableName);
  lua_setmetatable(state, -2);
  // A null message still gets a userdata, but null is never put in the held set and the collector
  // skips it.
  if (message != nullptr) HeldMessages().insert(message);
}

TMessage* TLuaMessage::Get(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) < sizeof(TMessage*)) return nullptr;
  if (!lua_getmetatable(state, index)) return nullptr;
  luaL_getmetatable(state, kMetatableName);
  // The registry entry must be a table and the very same object, so userdata of other types with
  // the same size is refused; the pop balances both pushes.
  const bool ours = lua_istable(state, -1) && lua_rawequal(state, -1, -2);
  lua_pop(state, 2);
  if (!ours) return nullptr;
  return *static_cast<TMessage**>(lua_touserdata(state, index));
}

void TLuaMessage::RegisterMetatable(lua_State* state) {
  lua_newtable(state);
  lua_pushcfunction(state, &MessageCollect);
  LuaRawSetField(state, -2, "__gc");
  lua_pushcfunction(state, &MessageIndex);
  LuaRawSetField(state, -2, "__index");
  // Stored in the registry under kMetatableName, where Push and Get look it up.
  LuaRawSetField(state, LUA_REGISTRYINDEX, kMetatableName);
}

const std::set<TMessage*>& TLuaMessage::GetHeld() { return HeldMessages(); }

namespace {

TMessage* InnerMessage(lua_State* state) { return TLuaMessage::Get(state, -1); }

}  // namespace

// When the stack top is not a message userdata, the wrapper keeps the generic type and empty name.
TLuaMessageWrapper::TLuaMessageWrapper(lua_State* state)
    : TMessage(kGeneric, "", nullptr), mInner(InnerMessage(state)) {
  if (mInner != nullptr) {
    SetType(mInner->GetType());
    SetName(mInner->GetName());
    SetTarget(mInner->GetTarget());
  }
  lua_pushvalue(state, -1);
  mObject = std::make_unique<TLuaObjectWrapper>(state);
}

TLuaMessageWrapper::~TLuaMessageWrapper() = default;

lua_State* TLuaMessageWrapper::GetLuaState() const { return mObject->GetLuaState(); }

void TLuaMessageWrapper::PushLuaObject(lua_State* state) const {
  lua_State* own = mObject->GetLuaState();
  mObject->Push();
  // The value is pushed on the stored state and moved across when the caller's state differs;
  // lua_xmove needs both to be threads of one Lua state.
  if (own != state) lua_xmove(own, state, 1);
}

}  // namespace VK50
