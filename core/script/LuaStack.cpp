#include "core/script/LuaStack.h"
#include "core/script/LuaScriptAccess.h"

namespace VK50 {

namespace {

// Registry key of the set (metatable -> true) of metatables the engine
// gives its userdata; weak keys, so the set keeps nothing alive.
constexpr const char* kEngineMetatables = "LuaUtils:EngineMetatables";

void PushEngineMetatableSet(lua_State* state) {
  LuaRawGetField(state, LUA_REGISTRYINDEX, kEngineMetatables);
  if (lua_istable(state, -1)) return;
  lua_pop(state, 1);
  lua_newtable(state);
  lua_newtable(state);
  lua_pushliteral(state, "k");
  LuaRawSetField(state, -2, "__mode");
  lua_setmetatable(state, -2);
  lua_pushvalue(state, -1);
  LuaRawSetField(state, LUA_REGISTRYINDEX, kEngineMetatables);
}

constexpr const char* kArgumentText = "must be userdata or a table with a userdata member called __object";
constexpr const char* kNotEngineText = "is not an object of the engine";
constexpr const char* kWrongTypeText = "is an engine object of another kind";

// What argument 1 stands for; nullptr with *error set to the text of the
// argument error to raise. Raises nothing itself.
void* ResolveObjectArg(lua_State* state, bool checkType, TTypeIdentity type, const char** error) {
  *error = nullptr;
  const int kind = lua_type(state, 1);
  if (kind == LUA_TUSERDATA) {
    // The metatable proves the block is a box before a word of it is read.
    if (!LuaUtils::IsEngineUserdata(state, 1) || lua_objlen(state, 1) < sizeof(TLuaObjectBox)) {
      *error = kNotEngineText;
      return nullptr;
    }
    const auto* box = static_cast<const TLuaObjectBox*>(lua_touserdata(state, 1));
    if (checkType && box->type != type) {
      *error = kWrongTypeText;
      return nullptr;
    }
    return box->object;
  }
  if (kind != LUA_TTABLE) {
    *error = kArgumentText;
    return nullptr;
  }
  lua_pushliteral(state, "__object");
  lua_rawget(state, 1);
  void* result = nullptr;
  if (lua_islightuserdata(state, -1)) {
    // Only engine code makes light userdata, but scripts can copy one from
    // anywhere: its kind is unknown, so a typed check refuses it.
    if (checkType) *error = kWrongTypeText;
    else result = lua_touserdata(state, -1);
  } else if (lua_type(state, -1) == LUA_TUSERDATA) {
    if (!LuaUtils::IsEngineUserdata(state, -1)) {
      *error = kNotEngineText;
    } else if (!checkType) {
      result = lua_touserdata(state, -1);
    } else if (lua_objlen(state, -1) < sizeof(TLuaObjectBox) ||
               static_cast<const TLuaObjectBox*>(lua_touserdata(state, -1))->type != type) {
      *error = kWrongTypeText;
    } else {
      // A typed check deals in pointer boxes only: the object they hold.
      result = static_cast<const TLuaObjectBox*>(lua_touserdata(state, -1))->object;
    }
  } else {
    lua_pop(state, 1);
    *error = "";
    return nullptr;
  }
  lua_pop(state, 1);
  return result;
}

void* CheckObject(lua_State* state, bool checkType, TTypeIdentity type) {
  const char* error = nullptr;
  void* object = ResolveObjectArg(state, checkType, type, &error);
  if (error == nullptr) return object;
  if (*error == '\0') {
    luaL_error(state, "The table does not have a userdata member called __object.");
  } else {
    luaL_argerror(state, 1, error);
  }
  return nullptr;
}

}  // namespace

namespace LuaUtils {

TString ToString(lua_State* state, int index) {
  const int type = lua_type(state, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return TString();
  std::size_t length = 0;
  const char* bytes = lua_tolstring(state, index, &length);
  return TString(bytes, static_cast<int>(length));
}

void PushString(lua_State* state, TString text) {
  lua_pushstring(state, text.Data());
}

void PushUnsigned(lua_State* state, std::uint32_t value) {
  lua_pushnumber(state, static_cast<lua_Number>(value));
}

void PushFloat(lua_State* state, float value) {
  lua_pushnumber(state, static_cast<lua_Number>(value));
}

void* CheckObjectArg(lua_State* state) {
  return CheckObject(state, false, nullptr);
}

void* CheckObjectArg(lua_State* state, TTypeIdentity type) {
  return CheckObject(state, true, type);
}

bool IsEngineUserdata(lua_State* state, int index) {
  if (lua_type(state, index) != LUA_TUSERDATA) return false;
  const int top = lua_gettop(state);
  if (index < 0) index = top + index + 1;
  bool engine = false;
  if (lua_getmetatable(state, index)) {
    PushEngineMetatableSet(state);
    lua_pushvalue(state, -2);
    lua_rawget(state, -2);
    engine = lua_toboolean(state, -1) != 0;
  }
  lua_settop(state, top);
  return engine;
}

void MarkEngineMetatable(lua_State* state) {
  PushEngineMetatableSet(state);
  lua_pushvalue(state, -2);
  lua_pushboolean(state, 1);
  lua_rawset(state, -3);
  lua_pop(state, 1);
}

}  // namespace LuaUtils

int LuaAbsIndex(lua_State* state, int index) {
  return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(state) + index + 1;
}

TString LuaTextAt(lua_State* state, int index) {
  const int type = lua_type(state, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return TString();
  lua_pushvalue(state, index);
  std::size_t length = 0;
  const char* bytes = lua_tolstring(state, -1, &length);
  TString text(bytes, static_cast<int>(length));
  lua_pop(state, 1);
  return text;
}

void LuaPushVec2(lua_State* state, std::int32_t x, std::int32_t y) {
  lua_newtable(state);
  lua_pushnumber(state, x);
  LuaRawSetField(state, -2, "x");
  lua_pushnumber(state, y);
  LuaRawSetField(state, -2, "y");
}

}  // namespace VK50
