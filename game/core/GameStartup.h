// The game's start-up and shutdown, plugged into the engine's shell through
// the hooks of core/app/GameSeams.h: the engine defaults the game fixes
// before the engine starts, the game start inside the host window's creation
// (process-wide game objects, window types, global Lua functions, string
// tables, the main script), the game's part of shutdown, and the global Lua
// functions the start registers (StartupFunctions.cpp). Main thread only.
#pragma once

#include <lua.hpp>

#include "core/foundation/TString.h"

// The main script and the loading screen's script, run by GameInit.
inline constexpr const char* kMainLoopScript = "scripts/base/mainloop.lua";
inline constexpr const char* kLoadingScreenScript = "scripts/levels/loadscreen/ingame.lua";

// Every asset name directly in "strings/" whose last four characters are
// ".xml" (case-sensitive) is read into the platform's string table.
void LoadStringTables();

// Shows the window "welcome" with the current player's greeting, or hides it
// when no player profile is current; nothing when there is no such window.
void SetWelcomeName();

// The start-up's global Lua functions, in order, into the state's globals.
void RegisterStartupFunctions(lua_State* state);
// Their names, in registration order.
int GetStartupFunctionCount();
const char* GetStartupFunctionName(int index);

// "CopyFile": copies one engine file. False when the source cannot be read
// whole or the destination cannot be written whole; a destination that was
// written only in part is removed.
bool CopyGameFile(VK50::TString destination, VK50::TString source);
// "CopyFolder": copies the files directly in the source folder; true when at
// least one copy succeeded.
bool CopyGameFolder(VK50::TString destination, VK50::TString source);
