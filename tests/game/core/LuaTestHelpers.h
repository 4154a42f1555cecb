// Running Lua text in a test and reading a boolean back; the stack is left as
// it was found.
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

inline void RunLuaText(lua_State* state, const std::string& text) {
  const int top = lua_gettop(state);
  EXPECT_EQ(luaL_dostring(state, text.c_str()), 0) << lua_tostring(state, -1);
  lua_settop(state, top);
}

inline bool LuaBoolOf(lua_State* state, const std::string& expression) {
  const int top = lua_gettop(state);
  EXPECT_EQ(luaL_dostring(state, ("return " + expression).c_str()), 0) << lua_tostring(state, -1);
  const bool value = lua_toboolean(state, -1) != 0;
  lua_settop(state, top);
  return value;
}
