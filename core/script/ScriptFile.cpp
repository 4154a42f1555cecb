#include "core/script/ScriptFile.h"

#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/foundation/TFile.h"
#include "core/script/LuaScriptAccess.h"

namespace VK50 {

namespace {
// Far above any script; a larger file is not one.
constexpr int kMaxScriptFileBytes = 64 * 1024 * 1024;
}  // namespace

bool ReadScriptFile(const TString& name, std::string& bytes) {
  bytes.clear();
  TFile file;
  if (!file.Open(name, 0)) return false;
  const int length = file.GetLength();
  if (length < 0 || length > kMaxScriptFileBytes) {
    Log(FormatString("ERROR: script file %s is too large (%d bytes)", name, length));
    return false;
  }
  bytes.resize(static_cast<std::size_t>(length));
  if (file.Read(bytes.data(), static_cast<unsigned>(length)) != static_cast<unsigned>(length)) {
    bytes.clear();
    return false;
  }
  return true;
}

int LoadScriptFile(lua_State* state, const TString& name) {
  std::string bytes;
  if (!ReadScriptFile(name, bytes)) {
    lua_pushfstring(state, "cannot open %s", name.Data());
    return LUA_ERRFILE;
  }
  const TString chunkName = TString("@") + name;
  // A first line starting with "#" is skipped as Lua's own file loader does;
  // the newline stays so line numbers hold.
  std::size_t start = 0;
  if (!bytes.empty() && bytes[0] == '#') {
    start = bytes.find('\n');
    if (start == std::string::npos) start = bytes.size();
  }
  return luaL_loadbuffer(state, bytes.data() + start, bytes.size() - start, chunkName.Data());
}

namespace {

// Reads the name argument at index 1 into the caller's text; false when it
// is not a string (the caller raises, owning nothing).
bool NameArgument(lua_State* state, TString& name) {
  if (lua_type(state, 1) != LUA_TSTRING && lua_type(state, 1) != LUA_TNUMBER) return false;
  name = TString(lua_tostring(state, 1));
  return true;
}

int LoadFileFunction(lua_State* state) {
  int status = 0;
  {
    TString name;
    if (!NameArgument(state, name)) status = -1;
    else status = LoadScriptFile(state, name);
  }
  if (status < 0) return luaL_argerror(state, 1, "string expected");
  if (status == 0) return 1;
  lua_pushnil(state);
  lua_insert(state, -2);
  return 2;
}

int DoFileFunction(lua_State* state) {
  int status = 0;
  {
    TString name;
    if (!NameArgument(state, name)) status = -1;
    else status = LoadScriptFile(state, name);
  }
  if (status < 0) return luaL_argerror(state, 1, "string expected");
  if (status != 0) return lua_error(state);
  const int base = lua_gettop(state) - 1;
  lua_call(state, 0, LUA_MULTRET);
  return lua_gettop(state) - base;
}

// package.loaders[2]: tries every template of package.path with the module
// name ("." becoming "/") in place of each "?".
int PackageFileLoader(lua_State* state) {
  const char* module = luaL_checkstring(state, 1);
  LuaProtectedGetField(state, LUA_ENVIRONINDEX, "path");
  if (!lua_isstring(state, -1)) {
    LuaRawGetGlobal(state, "package");
    LuaProtectedGetField(state, -1, "path");
    lua_replace(state, -3);
    lua_pop(state, 1);
  }
  if (!lua_isstring(state, -1)) return luaL_error(state, "'package.path' must be a string");
  const char* path = lua_tostring(state, -1);
  const char* moduleName = luaL_gsub(state, module, ".", "/");
  lua_pushliteral(state, "");
  const int tried = lua_gettop(state);
  const char* position = path;
  for (;;) {
    while (*position == ';') ++position;
    if (*position == '\0') break;
    const char* end = position;
    while (*end != '\0' && *end != ';') ++end;
    lua_pushlstring(state, position, static_cast<std::size_t>(end - position));
    position = end;
    const char* fileName = luaL_gsub(state, lua_tostring(state, -1), "?", moduleName);
    lua_remove(state, -2);
    int status = 0;
    {
      const TString name(fileName);
      status = LoadScriptFile(state, name);
    }
    if (status == 0) return 1;
    if (status != LUA_ERRFILE) {
      // A file that is there but does not compile.
      return luaL_error(state, "error loading module '%s' from file '%s':\n\t%s", module,
                        lua_tostring(state, -2), lua_tostring(state, -1));
    }
    lua_pop(state, 1);
    lua_pushfstring(state, "\n\tno file '%s'", fileName);
    lua_remove(state, -2);
    lua_pushvalue(state, tried);
    lua_insert(state, -2);
    lua_concat(state, 2);
    lua_replace(state, tried);
  }
  lua_settop(state, tried);
  return 1;
}

}  // namespace

void ApplyPackagePath(lua_State* state, const TString& path) {
  LuaRawGetGlobal(state, "package");
  if (lua_istable(state, -1)) {
    lua_pushstring(state, path.Data());
    LuaProtectedSetField(state, -2, "path");
  }
  lua_pop(state, 1);
}

void RegisterScriptFileFunctions(lua_State* state) {
  lua_pushcfunction(state, LoadFileFunction);
  LuaRawSetGlobal(state, "loadfile");
  lua_pushcfunction(state, DoFileFunction);
  LuaRawSetGlobal(state, "dofile");
  LuaRawGetGlobal(state, "package");
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return;
  }
  LuaProtectedGetField(state, -1, "loaders");
  if (lua_istable(state, -1)) {
    // The loader reads package.path through its environment, the package
    // table, as Lua's own loaders do.
    lua_pushcfunction(state, PackageFileLoader);
    lua_pushvalue(state, -3);
    lua_setfenv(state, -2);
    lua_rawseti(state, -2, 2);
  }
  lua_pop(state, 2);
}

}  // namespace VK50
