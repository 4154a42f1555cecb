/*
 * Registers five TGameState members as Lua globals through TLuaBinder; each closure stores the
 * gameState pointer and calls it directly, with no resolver.
 */
#include "core/script/GameStateScript.h"

#include "core/script/LuaBinding.h"

namespace VK50 {

void RegisterGameStateFunctions(lua_State* state, TGameState* gameState) {
  TLuaBinder bind(state);
  bind("GetState", gameState, &TGameState::GetState);
  // The cast picks the SetState overload taking two TStrings, so both Lua arguments are read as
  // text.
  bind("_SetState", gameState,
       static_cast<void (TGameState::*)(const TString&, const TString&)>(&TGameState::SetState));
  bind("QueryMuteGame", gameState, &TGameState::QueryMuteGame);
  bind("QueryRestartMode", gameState, &TGameState::QueryRestartMode);
  bind("QueryJumpToMenu", gameState, &TGameState::QueryJumpToMenu);
}

}  // namespace VK50
