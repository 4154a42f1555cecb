/*
 * Pushes the named global function and then the window name as a Lua string, and runs the call
 * with one argument and no results. Because the name is passed as a value, it is never turned into
 * source text.
 */
#include "game/minigames/MiniGameScript.h"

#include <lua.hpp>

#include "core/gui/TWindowScript.h"
#include "core/script/LuaScriptAccess.h"
#include "game/base/GameWindowLookup.h"

void CallLuaWithName(const char* function, const VK50::TString& name) {
  VK50::TWindowScript* script = VK50::GetGuiScript();
  if (script == nullptr || script->GetState() == nullptr) return;
  lua_State* state = script->GetState();
  VK50::LuaRawGetGlobal(state, function);
  lua_pushlstring(state, name.Data(), static_cast<std::size_t>(name.ByteLength()));
  script->RunFunction(1, 0);
}
