// The game state's Lua functions: "GetState", "_SetState", "QueryMuteGame",
// "QueryRestartMode" and "QueryJumpToMenu", bound to one TGameState.
//
// Rules for callers: the state must outlive the Lua state the functions are
// registered in. Numbers passed from Lua arrive as their text.
#pragma once

#include <lua.hpp>

#include "core/foundation/TGameState.h"

namespace VK50 {

void RegisterGameStateFunctions(lua_State* state, TGameState* gameState);

}  // namespace VK50
