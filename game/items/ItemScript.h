// The Lua side of the game items: setting the item globals ("thisItem",
// "capturedItem", "clickItem") as values, running hook texts in the GUI
// script, calling a global function with an item name, the click hooks of
// the game's "GameInfo" table, making items through a script constructor
// called with its values in a table (no name or path is pasted into Lua
// source), and the items' sounds. Main thread only.
#pragma once

#include <initializer_list>
#include <utility>

#include "core/foundation/TString.h"
#include "core/gui/TWindowScript.h"
#include "game/base/GameWindowLookup.h"

namespace VK50 {
class TLuaFunction;
class TScript;
class TWindow;
}  // namespace VK50

class TGameItem;

// The window of the name at any depth below the game window (below the
// root without a game), or null.
VK50::TWindow* FindBelowGameWindow(const VK50::TString& name);
// Sets the Lua global through the game (TGame::SetLuaString), or straight in
// the GUI script without a game.
void SetItemLuaString(const char* name, const VK50::TString& value);
// Runs the text in the GUI script; a Lua error is logged.
void RunItemText(const VK50::TString& text);
// Calls the global function with the name as its only argument; nothing
// when the script is null or the global is not a function.
void CallLuaWithItemName(VK50::TScript* script, const char* function, const VK50::TString& name);
void RunPreClickHook();
void RunPostClickHook();

// Calls MakeDialog { constructor(description) } in the GUI script at once,
// with the parent of the item as the current window: the constructor is the
// first of the globals that is a function, the description a table of the
// texts and numbers. Answers the window then named by "name" below the game
// window (or the root), or null; a Lua error is logged.
VK50::TWindow* MakeItemFromScript(TGameItem* item, std::initializer_list<const char*> constructors,
                                  std::initializer_list<std::pair<const char*, VK50::TString>> texts,
                                  std::initializer_list<std::pair<const char*, int>> numbers);

// "UpdateItemCenter" in the GUI script (the same function each time).
void RegisterUpdateItemCenter();
// The localised text of the string label (the label itself without a
// string table).
VK50::TString GetStringLabel(const VK50::TString& label);
// Plays the sound once, without fade, through the game's PlaySound (which
// takes the script's one-shot "PlaySoundType").
void PlayItemSound(const char* path);
