// The small stack functions every Lua binding body uses to read its
// arguments and push its results, and the check that turns argument 1 into
// the engine object it stands for.
//
// Rules for callers:
// - CheckObjectArg raises a Lua error for anything that is not an engine
//   object: call it before the binding makes any C++ object that owns
//   something (the error skips destructors).
// - Engine objects reach Lua as pointer boxes made by LuaUtils::NewUserData
//   (LuaUtils.h), or as tables whose "__object" field holds one or a light
//   userdata. Only userdata whose metatable the engine set are accepted.
#pragma once

#include <cstdint>

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/foundation/TypeIdentity.h"

namespace VK50 {

// The block of a pointer box: the object, and the type identity it was
// boxed as (null when none was given).
struct TLuaObjectBox {
  void* object;
  TTypeIdentity type;
};

namespace LuaUtils {

// A string's bytes; a number converted to text in its slot (as Lua does);
// anything else the empty text.
TString ToString(lua_State* state, int index);
// The text up to its first NUL.
void PushString(lua_State* state, TString text);
void PushUnsigned(lua_State* state, std::uint32_t value);
void PushFloat(lua_State* state, float value);

// The engine object argument 1 stands for: a pointer box gives the pointer
// it holds; a table gives its raw "__object" field, a light userdata's
// pointer or the block address of an engine-made full userdata. Anything
// else raises a Lua error.
void* CheckObjectArg(lua_State* state);
// The same for pointer boxes made with this type identity only (argument 1
// or the table's "__object"), answering the object the box holds; a light
// userdata, whose kind cannot be known, is refused.
void* CheckObjectArg(lua_State* state, TTypeIdentity type);

// Whether the userdata at the index carries a metatable the engine set.
bool IsEngineUserdata(lua_State* state, int index);
// Marks the metatable on top of the stack as the engine's (stack unchanged).
void MarkEngineMetatable(lua_State* state);

}  // namespace LuaUtils

// The index as a position that stays put while values are pushed; a
// pseudo-index (the registry, the globals) as it is.
int LuaAbsIndex(lua_State* state, int index);
// The text of a string, or of a number (converted in a copy, its slot left
// as it is), at the index; anything else the empty text.
TString LuaTextAt(lua_State* state, int index);

// Pushes a new table {x = x, y = y} (assigned in that order).
void LuaPushVec2(lua_State* state, std::int32_t x, std::int32_t y);

}  // namespace VK50
