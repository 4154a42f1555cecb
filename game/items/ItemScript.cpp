#include "game/items/ItemScript.h"

#include <lua.hpp>

#include "core/foundation/Log.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/gui/TStringTable.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/gui/TWindowScript.h"
#include "core/script/LuaBinding.h"
#include "core/script/TScript.h"
#include "game/core/GameSoundFunctions.h"
#include "game/core/GameWindowLookup.h"
#include "game/core/TGame.h"
#include "game/items/TGameItem.h"

using VK50::TString;
using VK50::TWindow;

TWindow* FindBelowGameWindow(const TString& name) {
  TWindow* root = TGame::Get();
  if (root == nullptr) root = GetRootWindow();
  return root != nullptr ? TWindow::FindChild(root, name, -1) : nullptr;
}

void SetItemLuaString(const char* name, const TString& value) {
  TGame* game = TGame::Get();
  if (game != nullptr && game->GetGameScript() != nullptr) {
    game->SetLuaString(name, value);
    if (game->GetGameScript() == GetGuiScript()) return;
  }
  if (VK50::TScript* script = GetGuiScript()) script->SetGlobalString(name, value);
}

void RunItemText(const TString& text) {
  if (!text.HasText()) return;
  if (VK50::TScript* script = GetGuiScript()) VK50::DoLuaString(script, text.Data());
}

void CallLuaWithItemName(VK50::TScript* script, const char* function, const TString& name) {
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  if (state == nullptr) return;
  const int top = lua_gettop(state);
  lua_getglobal(state, function);
  if (lua_type(state, -1) == LUA_TFUNCTION) {
    lua_pushlstring(state, name.Data(), static_cast<size_t>(name.ByteLength()));
    if (lua_pcall(state, 1, 0, 0) != 0) {
      VK50::Log(TString::Printf("Lua error: %s", lua_tostring(state, -1)));
    }
  }
  lua_settop(state, top);
}

void RunPreClickHook() { RunItemText("if GameInfo then GameInfo.gameItemPreClick() end"); }

void RunPostClickHook() { RunItemText("if GameInfo then GameInfo.gameItemPostClick() end"); }

TWindow* MakeItemFromScript(TGameItem* item, const char* constructor,
                            std::initializer_list<std::pair<const char*, TString>> texts,
                            std::initializer_list<std::pair<const char*, int>> numbers) {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  VK50::TScript* script = GetGuiScript();
  if (manager == nullptr || script == nullptr || item == nullptr) return nullptr;
  lua_State* state = script->GetState();
  TString name;
  lua_newtable(state);
  for (const auto& [key, value] : texts) {
    if (TString(key) == TString("name")) name = value;
    lua_pushlstring(state, value.Data(), static_cast<size_t>(value.ByteLength()));
    lua_setfield(state, -2, key);
  }
  for (const auto& [key, value] : numbers) {
    lua_pushnumber(state, value);
    lua_setfield(state, -2, key);
  }
  lua_setglobal(state, "gItemDescription");
  manager->RunLuaWithWindow(item->GetParent(),
                            TString::Printf("MakeDialog { %s(gItemDescription) }", constructor));
  lua_pushnil(state);
  lua_setglobal(state, "gItemDescription");
  return FindBelowGameWindow(name);
}

void RegisterUpdateItemCenter() {
  VK50::TScript* script = GetGuiScript();
  if (script == nullptr || script->GetState() == nullptr) return;
  VK50::LuaPushClosure(script->GetState(), &UpdateItemCenter);
  lua_setglobal(script->GetState(), "UpdateItemCenter");
}

void PlayItemSound(const char* path) { SoundApi::PlaySound(path, false); }

TString GetStringLabel(const TString& label) {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  VK50::TStringTable* table = platform != nullptr ? platform->GetStringTable() : nullptr;
  return table != nullptr ? table->GetString(label) : label;
}
