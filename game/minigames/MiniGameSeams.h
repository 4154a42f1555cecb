// What the mini-games ask of the game outside their own windows: the random
// sound of a placed piece, and the calls into the game's script that hand a
// window's name over as a Lua string value (never as source text).
//
// PlayRandomSound is recorded through the game items' seam record
// (ItemSeams.h, "PlayRandomSound(<pattern>)") until the game's sound
// functions take it over. Main thread only.
#pragma once

#include "core/foundation/TString.h"

namespace MiniGameSeams {

// Plays the sound named by the pattern with "%d" replaced by a number drawn
// from 1 to count.
void PlayRandomSound(const VK50::TString& pattern, int count);

}  // namespace MiniGameSeams

// Calls the global Lua function of the GUI script with the text as its one
// string argument (errors go to the script's "_ALERT"); nothing without a
// script.
void CallLuaWithName(const char* function, const VK50::TString& name);
