#include "core/gui/TMessage.h"

#include "core/script/TLuaObjectWrapper.h"

#include <lua.hpp>

namespace VK50 {

TMessage* TMessage::CreateEmpty() { return new TMessage(kGeneric, "", nullptr); }

void TLuaMessage::Push(lua_State* state, TMessage* message) {
  auto** slot = static_cast<TMessage**>(lua_newuserdata(state, sizeof(TMessage*)));
  *slot = message;
  luaL_getmetatable(state, kMetatableName);
  lua_setmetatable(state, -2);
}

TMessage* TLuaMessage::Get(lua_State* state, int index) {
  if (lua_islightuserdata(state, index)) return static_cast<TMessage*>(lua_touserdata(state, index));
  if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) < sizeof(TMessage*)) return nullptr;
  return *static_cast<TMessage**>(lua_touserdata(state, index));
}

namespace {

TMessage* InnerMessage(lua_State* state) { return TLuaMessage::Get(state, -1); }

}  // namespace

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

void TLuaMessageWrapper::PushLuaObject(lua_State* state) const {
  lua_State* own = mObject->GetLuaState();
  mObject->Push();
  if (own != state) lua_xmove(own, state, 1);
}

}  // namespace VK50
