// Lua binary chunks without debug information. Lua 5.1's lua_dump always
// writes the source name, line numbers and the names of locals and upvalues;
// StripLuaChunk rewrites a dumped chunk without them, as "luac -s" would, so
// that precompiled script code carries nothing but what runs.
//
// Rules: the chunk must carry this Lua's own header (the one lua_dump
// writes: 64-bit size_t, 4-byte int and instruction, 8-byte number), which is
// the only one the runtime loads. Any thread; no state is needed.
#pragma once

#include <string>

#include <lua.hpp>

namespace VK50 {

// The dumped chunk rewritten without debug information; false (stripped
// empty) when the bytes are not a well-formed chunk of this Lua's format.
bool StripLuaChunk(const std::string& chunk, std::string& stripped);

// The function on top of the state as a stripped binary chunk; false when it
// is not a Lua function.
bool DumpStrippedFunction(lua_State* state, std::string& chunk);

}  // namespace VK50
