/*
 * Stack helpers shared by the field, body and fixture registration code. Every table access here
 * is raw, so metamethods of the target tables are never invoked.
 */
#include "game/physics/PhysicsLua.h"

#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaUtils.h"
#include "core/script/TLuaObjectWrapper.h"

int PushVec2Table(lua_State* state, const b2Vec2& vector) {
  lua_createtable(state, 0, 2);
  lua_pushnumber(state, static_cast<lua_Number>(vector.x));
  VK50::LuaRawSetField(state, -2, "x");
  lua_pushnumber(state, static_cast<lua_Number>(vector.y));
  VK50::LuaRawSetField(state, -2, "y");
  return 1;
}

// A missing key reads as nil, which is popped before answering false.
bool PushRegistryTable(lua_State* state, const char* key) {
  VK50::LuaRawGetField(state, LUA_REGISTRYINDEX, key);
  if (lua_istable(state, -1)) return true;
  lua_pop(state, 1);
  return false;
}

void SetFunctions(lua_State* state, const luaL_Reg* functions) {
  for (; functions->name != nullptr; ++functions) {
    lua_pushcfunction(state, functions->func);
    VK50::LuaRawSetField(state, -2, functions->name);
  }
}

void RegisterMethodsMetatable(lua_State* state, const char* name, const char* methodsKey, const luaL_Reg* methods,
                              bool hideMetatable) {
  VK50::TLuaStackGuard guard(state);
  // When the name is already registered, luaL_newmetatable pushes the existing metatable, so a
  // second call refills it.
  luaL_newmetatable(state, name);
  lua_newtable(state);
  SetFunctions(state, methods);
  lua_pushvalue(state, -1);
  VK50::LuaRawSetField(state, LUA_REGISTRYINDEX, methodsKey);
  // The closure takes the methods table as its upvalue and pops it.
  lua_pushcclosure(state, VK50::LuaUtils::IndexWithMethods, 1);
  VK50::LuaRawSetField(state, -2, "__index");
  if (hideMetatable) {
    lua_pushboolean(state, 1);
  } else {
    // With the closure consumed, index -1 is the metatable itself, which getmetatable then
    // answers.
    lua_pushvalue(state, -1);
  }
  VK50::LuaRawSetField(state, -2, "__metatable");
}
