// The game's start-up and shutdown, handed to the engine's shell as one
// hooks struct (GameHooks, core/app/GameHooks.h): the engine defaults the game fixes
// before the engine starts, the game start inside the host window's creation
// (process-wide game objects, window types, global Lua functions, string
// tables, the main script), the game's part of shutdown, and the global Lua
// functions the start registers (StartupFunctions.cpp). Main thread only.
#pragma once

#include <lua.hpp>

#include <functional>

#include "core/app/GameHooks.h"
#include "core/foundation/TString.h"
#include "core/gui/TInputEvent.h"

// The hooks the executable hands to the shell: SetEngineDefaults, GameInit,
// GameShutdown and GameOnAppMessage below, and TGame::OnStopRequest.
VK50::TGameHooks GameHooks();

// The settings the game fixes before the engine starts.
void SetEngineDefaults();
// The game start inside the host window's creation; false makes the host
// window destroy itself.
bool GameInit(const VK50::TString& commandLine);
// The game's part of the host shutdown: loading screen, sound controller,
// player settings.
void GameShutdown();
// The game's event hook (TGame::OnAppMessage).
bool GameOnAppMessage(VK50::TInputEvent& event);
// Test hook: when set, sees every event reaching GameOnAppMessage and gives
// the answer in place of the game's own.
void SetGameEventHook(std::function<bool(const VK50::TInputEvent&)> hook);

// The main script and the loading screen's script, run by GameInit.
inline constexpr const char* kMainLoopScript = "scripts/base/mainloop.lua";
inline constexpr const char* kLoadingScreenScript = "scripts/levels/loadscreen/ingame.lua";

// Every asset name directly in "strings/" whose last four characters are
// ".xml" (case-sensitive) is read into the platform's string table.
void LoadStringTables();

// Shows the window "welcome" with the current player's greeting, or hides it
// when no player profile is current; nothing when there is no such window.
void SetWelcomeName();

// A global Lua function a library above the game adds (the developer tools):
// `push` pushes it. Registered after the game's own; adding a name again
// replaces it. Process-wide, for the process's life.
struct TStartupFunction {
  const char* name;
  void (*push)(lua_State* state);
};
void AddStartupFunction(const char* name, void (*push)(lua_State* state));

// The start-up's global Lua functions, in order, into the state's globals,
// then the added ones.
void RegisterStartupFunctions(lua_State* state);
// Their names, in registration order.
int GetStartupFunctionCount();
const char* GetStartupFunctionName(int index);

// "CopyFile": copies one engine file as "CopyPFile" does
// (GameFileFunctions.h), with its log lines. False when the source cannot be
// read whole or the destination cannot be written whole.
bool CopyGameFile(VK50::TString destination, VK50::TString source);
// "CopyFolder": copies the files directly in the source folder; true when at
// least one copy succeeded.
bool CopyGameFolder(VK50::TString destination, VK50::TString source);
