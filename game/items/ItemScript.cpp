/*
 * Connects game items to the GUI Lua script. It finds windows below the game window, sets globals
 * through the game or the GUI script, and runs hook texts. It calls a global function with an item
 * name, builds items by calling a constructor and then MakeDialog with a description table,
 * registers UpdateItemCenter, plays sounds and looks up labels. Each function that touches the Lua
 * stack saves its top and restores it at the end, so results and error messages never stay behind.
 * Errors from protected calls are logged, never raised.
 */
#include "game/items/ItemScript.h"

#include <lua.hpp>

#include "core/foundation/Log.h"
#include "core/app/TApplication.h"
#include "core/app/TPlatform.h"
#include "core/script/LuaScriptAccess.h"
#include "core/script/ScriptValueLog.h"
#include "core/text/TStringTable.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowScript.h"
#include "core/script/LuaBinding.h"
#include "core/script/TScript.h"
#include "game/base/GameInfoHooks.h"
#include "game/base/GameSoundFunctions.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TGameBase.h"
#include "game/items/TGameItem.h"

using VK50::TString;
using VK50::TWindow;

TWindow* FindBelowGameWindow(const TString& name) {
  // Searches from the game window, or from the root window when there is no game; answers null
  // when neither exists.
  TWindow* root = TGameBase::Get();
  if (root == nullptr) root = GetRootWindow();
  return root != nullptr ? TWindow::FindChild(root, name, -1) : nullptr;
}

void SetItemLuaString(const char* name, const TString& value) {
  TGameBase* game = TGameBase::Get();
  if (game != nullptr && game->GetGameScript() != nullptr) {
    game->SetLuaString(name, value);
    // When the game's script is the GUI script, the game has already set the global there;
    // otherwise the GUI script gets it too, so both scripts hold the same value.
    if (game->GetGameScript() == VK50::GetGuiScript()) return;
  }
  if (VK50::TScript* script = VK50::GetGuiScript()) script->SetGlobalString(name, value);
}

void RunItemText(const TString& text) {
  // An empty text runs nothing.
  if (!text.HasText()) return;
  if (VK50::TScript* script = VK50::GetGuiScript()) VK50::DoLuaString(script, text.Data());
}

namespace {

// A protected call of the function below the arguments; an error is logged
// and leaves its message on the stack.
bool CallLogged(lua_State* state, int argCount, int resultCount) {
  // No message handler is given, so the logged message carries no traceback; a non-string error
  // object is logged as "(no message)".
  if (lua_pcall(state, argCount, resultCount, 0) == 0) return true;
  VK50::Log(TString("Lua error: ") +
            (lua_isstring(state, -1) != 0 ? VK50::LuaMessageForLog(state, -1) : TString("(no message)")));
  return false;
}

// Pushes the first of the globals that is a function; false, with nothing
// pushed, when none is.
bool PushFirstFunction(lua_State* state, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    VK50::LuaRawGetGlobal(state, name);
    if (lua_type(state, -1) == LUA_TFUNCTION) return true;
    // Each non-function value is popped before the next name is tried, so success leaves exactly
    // one value pushed.
    lua_pop(state, 1);
  }
  return false;
}

}  // namespace

void CallLuaWithItemName(VK50::TScript* script, const char* function, const TString& name) {
  if (script == nullptr) return;
  lua_State* state = script->GetState();
  if (state == nullptr) return;
  // Restoring this top removes the function when the call was skipped and the error message when
  // the call failed.
  const int top = lua_gettop(state);
  if (PushFirstFunction(state, {function})) {
    lua_pushlstring(state, name.Data(), static_cast<size_t>(name.ByteLength()));
    CallLogged(state, 1, 0);
  }
  lua_settop(state, top);
}

void RunPreClickHook() { RunItemText(kGameInfoPreClickText); }

void RunPostClickHook() { RunItemText(kGameInfoPostClickText); }

TWindow* MakeItemFromScript(TGameItem* item, std::initializer_list<const char*> constructors,
                            std::initializer_list<std::pair<const char*, TString>> texts,
                            std::initializer_list<std::pair<const char*, int>> numbers) {
  VK50::TWindowScript* script = VK50::GetGuiScript();
  if (script == nullptr || script->GetState() == nullptr || item == nullptr) return nullptr;
  lua_State* state = script->GetState();
  const int top = lua_gettop(state);
  // Called here, not run as text: the window is needed now, and a text run
  // while the script waits under another call would be queued as a command
  // for later.
  TString name;
  // MakeDialog stays on the stack below the constructor. Trace: [MakeDialog, ctor, desc] calls to
  // [MakeDialog, maker]; createtable gives [MakeDialog, maker, list]; insert gives [MakeDialog,
  // list, maker]; rawseti stores maker as list[1], leaving [MakeDialog, list] for the second call.
  // When MakeDialog is not a function, the constructors are never looked up.
  VK50::LuaRawGetGlobal(state, "MakeDialog");
  if (lua_type(state, -1) == LUA_TFUNCTION && PushFirstFunction(state, constructors)) {
    lua_newtable(state);
    for (const auto& [key, value] : texts) {
      // The "name" text also names the window answered at the end; with several "name" entries the
      // last one wins, and with none the answer is null.
      if (TString(key) == TString("name")) name = value;
      lua_pushlstring(state, value.Data(), static_cast<size_t>(value.ByteLength()));
      VK50::LuaRawSetField(state, -2, key);
    }
    for (const auto& [key, value] : numbers) {
      lua_pushnumber(state, value);
      VK50::LuaRawSetField(state, -2, key);
    }
    // constructor(description) answers the window's maker; MakeDialog takes
    // it in a list and makes the window below the current one.
    if (CallLogged(state, 1, 1)) {
      lua_createtable(state, 1, 0);
      lua_insert(state, -2);
      lua_rawseti(state, -2, 1);
      // The item's parent is the current window only for the MakeDialog call; it is popped whether
      // or not that call succeeded.
      script->PushWindow(item->GetParent());
      CallLogged(state, 1, 0);
      script->PopWindow();
    }
  }
  lua_settop(state, top);
  // The lookup runs whether or not the Lua calls succeeded, and answers any window of that name
  // below the game window.
  return name.HasText() ? FindBelowGameWindow(name) : nullptr;
}

void RegisterUpdateItemCenter() {
  VK50::TScript* script = VK50::GetGuiScript();
  if (script == nullptr || script->GetState() == nullptr) return;
  // Overwrites the global on each call, so registering again is harmless.
  VK50::LuaPushClosure(script->GetState(), &UpdateItemCenter);
  VK50::LuaRawSetGlobal(script->GetState(), "UpdateItemCenter");
}

void PlayItemSound(const char* path) { SoundApi::PlaySound(path, false); }

TString GetStringLabel(const TString& label) {
  VK50::TPlatform* platform = VK50::TApplication::GetPlatform();
  VK50::TStringTable* table = platform != nullptr ? platform->GetStringTable() : nullptr;
  // Answers the label unchanged when there is no platform or no string table.
  return table != nullptr ? table->GetString(label) : label;
}
