/*
 * Gives each engine object a hidden field table kept at registry[object], which CreateObjectTable
 * makes with weak values. The read-only and constants metatables send reads there through
 * ReadObjectTable: the first drops writes, the second lets each key be set once. GetObjectField
 * and SetObjectField reach the same table from C++. NewUserData boxes a pointer with its type
 * identity and marks its metatable as the engine's, so CheckObjectArg accepts the box. The vector
 * readers fill TVec3 and TVec2 from x, y and z fields.
 */
#include "core/script/LuaUtils.h"

#include "core/script/LuaScriptAccess.h"
#include "core/script/LuaStack.h"
#include "core/script/TLuaObjectWrapper.h"

namespace VK50 {
namespace LuaUtils {

namespace {

constexpr const char* kReadOnlyMeta = "LuaUtils:ReadOnly";
constexpr const char* kConstantsMeta = "LuaUtils:Constants";
constexpr const char* kWeakValuesMeta = "LuaUtils:WeakValuesMeta";
constexpr const char* kPlainBoxMeta = "LuaUtils:PointerBox";

// Pushes registry[object] for the object at the index (nil when it has none).
void PushObjectTable(lua_State* state, int objectIndex) {
  lua_pushvalue(state, objectIndex);
  lua_rawget(state, LUA_REGISTRYINDEX);
}

// __index of both named metatables: (object, key) -> registry[object][key].
int ReadObjectTable(lua_State* state) {
  PushObjectTable(state, 1);
  lua_pushvalue(state, 2);
  lua_rawget(state, -2);
  return 1;
}

int IgnoreWrite(lua_State*) {
  return 0;
}

// __newindex of the constants: a key can be given a value once.
int WriteConstant(lua_State* state) {
  PushObjectTable(state, 1);
  lua_pushvalue(state, 2);
  lua_rawget(state, -2);
  // A stored false also counts as present, so only a nil slot can be filled.
  if (!lua_isnil(state, -1)) return luaL_error(state, "Key already exists and value is read-only!");
  lua_pop(state, 1);
  lua_pushvalue(state, 2);
  lua_pushvalue(state, 3);
  lua_rawset(state, -3);
  return 0;
}

// Sets the fields of the named metatable; its __metatable is itself.
void RegisterObjectMeta(lua_State* state, const char* name, lua_CFunction newIndex) {
  luaL_newmetatable(state, name);
  lua_pushcfunction(state, ReadObjectTable);
  LuaRawSetField(state, -2, "__index");
  lua_pushcfunction(state, newIndex);
  LuaRawSetField(state, -2, "__newindex");
  // With __metatable set, Lua's getmetatable answers this table and setmetatable from a script
  // raises, so scripts cannot swap the metatable out.
  lua_pushvalue(state, -1);
  LuaRawSetField(state, -2, "__metatable");
  lua_pop(state, 1);
}

}  // namespace

void RegisterReadOnlyMeta(lua_State* state) {
  RegisterObjectMeta(state, kReadOnlyMeta, IgnoreWrite);
}

void RegisterConstantsMeta(lua_State* state) {
  RegisterObjectMeta(state, kConstantsMeta, WriteConstant);
}

void RegisterWeakValuesMeta(lua_State* state) {
  RegisterReadOnlyMeta(state);
  RegisterConstantsMeta(state);
  luaL_newmetatable(state, kWeakValuesMeta);
  // Weak values let a field's value be collected once nothing else holds it; its entry then
  // disappears from the object table.
  lua_pushliteral(state, "v");
  LuaRawSetField(state, -2, "__mode");
  lua_pop(state, 1);
}

int CreateObjectTable(lua_State* state) {
  // Stack [obj] becomes [obj, obj, T] and then, after the rawset, [obj] again.
  lua_pushvalue(state, -1);
  lua_newtable(state);
  luaL_getmetatable(state, kWeakValuesMeta);
  lua_setmetatable(state, -2);
  lua_rawset(state, LUA_REGISTRYINDEX);
  return 0;
}

void MakeReadOnly(lua_State* state) {
  luaL_getmetatable(state, kReadOnlyMeta);
  lua_setmetatable(state, -2);
  CreateObjectTable(state);
}

void ReleaseObject(lua_State* state) {
  // The metatable goes first, so no __index can reach the table that is cleared next.
  lua_pushnil(state);
  lua_setmetatable(state, -2);
  ClearObjectTable(state);
}

void ClearObjectTable(lua_State* state) {
  lua_pushvalue(state, -1);
  lua_pushnil(state);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

void GetObjectField(lua_State* state) {
  // Trace: [obj, key] becomes [obj, key, T], then [obj, T, key], then [obj, T, value], and finally
  // [obj, value].
  PushObjectTable(state, -2);
  lua_insert(state, -2);
  lua_rawget(state, -2);
  lua_remove(state, -2);
}

void SetObjectField(lua_State* state) {
  PushObjectTable(state, -3);
  // [obj, key, val] becomes [obj, T, key, val]. When there is no table, the key and value are
  // popped, which leaves nil above the object.
  lua_insert(state, -3);
  // The object's own table, whose metatable has no metamethod that writes.
  if (lua_istable(state, -3)) {
    lua_rawset(state, -3);
  } else {
    lua_pop(state, 2);
  }
}

void NewUserData(lua_State* state, void* pointer, TString metatableName, TTypeIdentity type) {
  auto* box = static_cast<TLuaObjectBox*>(lua_newuserdata(state, sizeof(TLuaObjectBox)));
  box->object = pointer;
  box->type = type;
  if (metatableName.HasText()) {
    luaL_getmetatable(state, metatableName.Data());
  } else {
    // On first use this creates the plain box metatable; later calls push the same one.
    luaL_newmetatable(state, kPlainBoxMeta);
  }
  // A name that has no metatable leaves the box without one (and so not an
  // engine object for CheckObjectArg).
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return;
  }
  // The mark goes on while the metatable is still on top, before setmetatable pops it.
  MarkEngineMetatable(state);
  lua_setmetatable(state, -2);
}

int IndexWithMethods(lua_State* state) {
  lua_pushvalue(state, 2);
  lua_rawget(state, lua_upvalueindex(1));
  // A method in M wins over any per-object field of the same name.
  if (!lua_isnil(state, -1)) return 1;
  lua_pop(state, 1);
  lua_pushvalue(state, 1);
  lua_rawget(state, lua_upvalueindex(1));
  // M has no entry for this object, so the nil is the result.
  if (lua_isnil(state, -1)) return 1;
  lua_pushvalue(state, 2);
  lua_rawget(state, -2);
  return 1;
}

void GetVec3(TVec3& vector, const TLuaTable& table) {
  // A missing field keeps the vector's current value, since that value is passed as the default.
  vector.x = static_cast<float>(table.GetNumber("x", vector.x));
  vector.y = static_cast<float>(table.GetNumber("y", vector.y));
  vector.z = static_cast<float>(table.GetNumber("z", vector.z));
}

void GetVec3Zeroed(const TLuaTable* table, TVec3& vector) {
  // A null table leaves the vector at zero.
  vector = TVec3(0, 0, 0);
  if (table != nullptr) GetVec3(vector, *table);
}

bool TryGetVec3(const TLuaTable* table, TVec3& vector) {
  if (table == nullptr) return false;
  GetVec3(vector, *table);
  return true;
}

void GetVec3Fields(const TLuaTable& table, TVec3& vector) {
  vector = TVec3(0, 0, 0);
  GetVec3(vector, table);
}

void GetVec2Fields(const TLuaTable& table, TVec2& vector) {
  vector.x = static_cast<float>(table.GetNumber("x", 0));
  vector.y = static_cast<float>(table.GetNumber("y", 0));
}

void GetVec3Arg(lua_State* state, TVec3& vector) {
  vector = TVec3(0, 0, 0);
  // Indexing anything else would raise past the wrapper's destructor.
  if (!lua_istable(state, 2)) return;
  lua_pushvalue(state, 2);
  TLuaTable table(state);
  GetVec3Fields(table, vector);
}

}  // namespace LuaUtils
}  // namespace VK50
