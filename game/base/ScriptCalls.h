// Calls the engine makes into the scripts' global functions (hooks) that a
// game's scripts may leave out: every such call goes through RunIfDefined,
// or PushGlobalFunction where it passes arguments, never through a text
// that names the hook (which logs a call error when the game has none).
#pragma once

#include <lua.hpp>

#include "core/script/LuaScriptAccess.h"
#include "core/script/TScript.h"

// Pushes the global function of the name and answers true, or leaves the
// stack as it was and answers false when there is none.
inline bool PushGlobalFunction(lua_State* state, const char* name) {
  VK50::LuaRawGetGlobal(state, name);
  if (lua_isfunction(state, -1)) return true;
  lua_pop(state, 1);
  return false;
}

// Runs the script's global function of that name, without arguments, when
// it has one; otherwise, or without a script, does nothing.
inline void RunIfDefined(VK50::TScript* script, const char* name) {
  if (script != nullptr && PushGlobalFunction(script->GetState(), name)) script->RunFunction(0, 0);
}
