// Lua text the generators write and Lua values they read back.
// Main thread only.
#pragma once

#include <lua.hpp>

#include <string>

#include "core/foundation/TString.h"

// The text as a Lua string literal in double quotes (escaped, so that any
// text reads back as itself).
std::string QuoteLua(const VK50::TString& text);
// The same in single quotes.
std::string QuoteLuaSingle(const VK50::TString& text);
// The text as a table key: bare when it is a Lua name, else ["..."].
std::string LuaTableKey(const VK50::TString& text);
// The value at the index as text: strings, and numbers in Lua's form; empty
// for every other type. The value on the stack is left as it was (a number
// is not turned into a string in place, which would upset a traversal).
VK50::TString LuaValueText(lua_State* state, int index);
// LuaValueText of table[index] for the table at the stack index; empty when
// that value is not a table.
VK50::TString LuaIndexText(lua_State* state, int table, int index);
