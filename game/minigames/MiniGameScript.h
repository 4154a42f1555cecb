// The mini-games' calls into the game's script that hand a window's name
// over as a Lua string value (never as source text). Main thread only.
#pragma once

#include "core/foundation/TString.h"

// Calls the global Lua function of the GUI script with the text as its one
// string argument (errors go to the script's "_ALERT"); nothing without a
// script.
void CallLuaWithName(const char* function, const VK50::TString& name);
