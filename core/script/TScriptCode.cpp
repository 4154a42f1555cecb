#include "core/script/TScriptCode.h"

#include "core/foundation/FileSystem.h"
#include "core/foundation/FormatString.h"
#include "core/foundation/Log.h"
#include "core/render/AssetKinds.h"
#include "core/render/TAssetManager.h"
#include "core/script/LuaChunk.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/ScriptFile.h"
#include "core/script/TScript.h"

namespace VK50 {

TScriptCode::TScriptCode(int size, const char* bytes) : mCode(bytes, static_cast<std::size_t>(size > 0 ? size : 0)) {
  SetLoadState(kLoaded);
}

void RegisterScriptCodeKind() {
  SetAssetKind("lua", [](const TString& name) -> std::shared_ptr<TAsset> {
    return TScript::LoadScriptCode(name, TString(), nullptr);
  });
}

std::shared_ptr<TScriptCode> TScript::LoadScriptCode(const TString& name, const TString& packagePath,
                                                     TString* error) {
  if (!name.HasText()) return nullptr;
  TAssetManager* manager = GetAssetManager();
  if (manager) {
    if (std::shared_ptr<TScriptCode> cached = AssetCast<TScriptCode>(manager->FindAsset(name))) return cached;
  }

  const TString file = TAsset::StripOptions(name);
  std::shared_ptr<TScriptCode> code;
  // A state of its own: compiling runs nothing, and any thread may compile.
  lua_State* state = luaL_newstate();
  if (!state) {
    Log(FormatString("TScript::LoadScriptCode: no Lua state to compile %s", file));
    return nullptr;
  }
  lua_pushcfunction(state, luaopen_package);
  lua_pushstring(state, LUA_LOADLIBNAME);
  lua_call(state, 1, 0);
  ApplyPackagePath(state, packagePath.HasText() ? packagePath : GetDefaultPackagePath());
  if (LoadScriptFile(state, file) != 0) {
    if (error) *error = TString(lua_tostring(state, -1));
  } else {
    std::string chunk;
    if (DumpStrippedFunction(state, chunk)) {
      code = std::make_shared<TScriptCode>(static_cast<int>(chunk.size()), chunk.data());
    } else {
      Log(FormatString("TScript::LoadScriptCode: the compiled code of %s could not be written", file));
    }
  }
  lua_close(state);

  // Also a failure is registered: the entry then finds nothing.
  if (manager) manager->RegisterAsset(file, false, code);
  return code;
}

bool TScript::RunFile(const TString& name) {
  lua_State* state = GetState();
  const int top = lua_gettop(state);
  if (!name.HasText() || !FileExists(name)) return false;

  TString error;
  const std::shared_ptr<TScriptCode> code = LoadScriptCode(name, mPackagePath, &error);
  int status = LUA_ERRSYNTAX;
  if (code) {
    status = luaL_loadbuffer(state, code->GetSource().data(), code->GetSource().size(), name.Data());
    if (status != 0 && !error.HasText()) error = TString(lua_tostring(state, -1));
  }
  if (status != 0) {
    lua_settop(state, top);
    // Protected: an error inside the handler must not end the process.
    LuaRawGetGlobal(state, "_ALERT");
    lua_pushstring(state, error.Data());
    lua_pcall(state, 1, 0, 0);
    lua_settop(state, top);
    return false;
  }

  status = RunFunction(0, 1);
  if (status != 0) Log(FormatString("Failed to run script %s: %d", name, status));
  // A chunk that returned a function now runs as a child coroutine, whose
  // state is current; the calling state keeps its stack then.
  if (GetState() == state) lua_settop(state, top);
  return status == 0;
}

}  // namespace VK50
