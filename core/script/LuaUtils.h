// Tools for exposing engine objects to Lua with hidden per-object data: the
// named metatables "LuaUtils:ReadOnly", "LuaUtils:Constants" and
// "LuaUtils:WeakValuesMeta" in the registry, a private field table per
// object kept at registry[object], an __index function for method tables,
// pointer boxes, and readers of {x, y, z} tables into vectors.
//
// Rules for callers:
// - "object" is a table or userdata on top of the stack as each function
//   says; the functions run on the given state.
// - An object indexed through the read-only or constants metatable must have
//   its object table (CreateObjectTable; MakeReadOnly makes it). After
//   ClearObjectTable, which keeps the metatable, the object must not be
//   indexed again; ReleaseObject clears both.
// - RegisterWeakValuesMeta runs once per state before any of the others.
#pragma once

#include <lua.hpp>

#include "core/foundation/TString.h"
#include "core/foundation/TVec.h"
#include "core/foundation/TypeIdentity.h"

namespace VK50 {

class TLuaTable;

namespace LuaUtils {

// Creates (or refreshes) the three named metatables. Stack unchanged.
void RegisterWeakValuesMeta(lua_State* state);
void RegisterReadOnlyMeta(lua_State* state);
void RegisterConstantsMeta(lua_State* state);

// Object on top; it stays there.
int CreateObjectTable(lua_State* state);
void MakeReadOnly(lua_State* state);
void ReleaseObject(lua_State* state);
void ClearObjectTable(lua_State* state);
// Object at -2, key on top: the key is replaced by registry[object][key].
void GetObjectField(lua_State* state);
// Object at -3, key at -2, value on top: registry[object][key] = value; the
// key and value are popped and the object table is left above the object.
void SetObjectField(lua_State* state);

// Pushes a pointer box holding the pointer, with registry[metatableName] as
// its metatable when the name is not empty, else the engine's plain box
// metatable. The type identity is what LuaUtils::CheckObjectArg checks.
void NewUserData(lua_State* state, void* pointer, TString metatableName, TTypeIdentity type = nullptr);

// __index for method tables: a closure whose upvalue 1 is the method table M.
int IndexWithMethods(lua_State* state);

void GetVec3(TVec3& vector, const TLuaTable& table);
void GetVec3Zeroed(const TLuaTable* table, TVec3& vector);
bool TryGetVec3(const TLuaTable* table, TVec3& vector);
void GetVec3Fields(const TLuaTable& table, TVec3& vector);
void GetVec2Fields(const TLuaTable& table, TVec2& vector);
// Reads Lua argument 2 as {x, y, z}, missing fields 0.
void GetVec3Arg(lua_State* state, TVec3& vector);

}  // namespace LuaUtils
}  // namespace VK50
