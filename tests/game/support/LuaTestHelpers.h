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

// The expression's value through Lua's tostring; "<none>" when it gives none.
inline std::string LuaTextOf(lua_State* state, const std::string& expression) {
  const int top = lua_gettop(state);
  EXPECT_EQ(luaL_dostring(state, ("return tostring(" + expression + ")").c_str()), 0) << lua_tostring(state, -1);
  std::string text = lua_tostring(state, -1) != nullptr ? lua_tostring(state, -1) : "<none>";
  lua_settop(state, top);
  return text;
}

inline bool LuaBoolOf(lua_State* state, const std::string& expression) {
  const int top = lua_gettop(state);
  EXPECT_EQ(luaL_dostring(state, ("return " + expression).c_str()), 0) << lua_tostring(state, -1);
  const bool value = lua_toboolean(state, -1) != 0;
  lua_settop(state, top);
  return value;
}
