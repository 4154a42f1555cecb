// Small Lua stack helpers shared by the box2d module's field, body and
// fixture objects. Main thread only.
#pragma once

#include <box2d/box2d.h>

#include <lua.hpp>

// Pushes a new table {x = x, y = y}; answers 1 (the count of results).
int PushVec2Table(lua_State* state, const b2Vec2& vector);
// Pushes registry[key]; false (and nothing pushed) when it is not a table.
bool PushRegistryTable(lua_State* state, const char* key);
// Stores the functions in the table on top of the stack.
void SetFunctions(lua_State* state, const luaL_Reg* functions);
// The metatable of the name whose "__index" looks up the methods (a table
// also kept at registry[methodsKey], which holds each object's property
// table under the object) and whose "__metatable" is true or the metatable
// itself. Stack unchanged.
void RegisterMethodsMetatable(lua_State* state, const char* name, const char* methodsKey, const luaL_Reg* methods,
                              bool hideMetatable);
