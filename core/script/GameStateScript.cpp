#include "core/script/GameStateScript.h"

#include "core/script/LuaBinding.h"

namespace VK50 {

void RegisterGameStateFunctions(lua_State* state, TGameState* gameState) {
  LuaPushClosure(state, gameState, &TGameState::GetState);
  lua_setglobal(state, "GetState");
  LuaPushClosure(state, gameState,
                 static_cast<void (TGameState::*)(const TString&, const TString&)>(&TGameState::SetState));
  lua_setglobal(state, "_SetState");
  LuaPushClosure(state, gameState, &TGameState::QueryMuteGame);
  lua_setglobal(state, "QueryMuteGame");
  LuaPushClosure(state, gameState, &TGameState::QueryRestartMode);
  lua_setglobal(state, "QueryRestartMode");
  LuaPushClosure(state, gameState, &TGameState::QueryJumpToMenu);
  lua_setglobal(state, "QueryJumpToMenu");
}

}  // namespace VK50
