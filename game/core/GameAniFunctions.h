// The game's animation functions on the global animation list (the one the
// game's frame task holds): "StopAni", "RemoveAni" and "IsAniActive" take a
// predicate table ({ type = ..., target = ... } or { type = "command",
// command = ... }), "DelayedCommand" (text, delay) and "RemoveDelayedCommand"
// (text) add and remove delayed Lua texts, "StartGlobalAction" (name) starts
// an action of the game's action table. Without a game every one does
// nothing and answers false. Main thread only.
#pragma once

#include "core/foundation/TString.h"

namespace VK50 {
class TLuaTable;
}

class TAniList;

// The frame task's list, or null without a game.
TAniList* GetGlobalAniList();

bool StopAniIn(TAniList* list, VK50::TLuaTable* table);
bool RemoveAniIn(TAniList* list, VK50::TLuaTable* table);
// An animation matches and is not finished.
bool IsAniActiveIn(TAniList* list, VK50::TLuaTable* table);

bool StopAni(VK50::TLuaTable* table);
bool RemoveAni(VK50::TLuaTable* table);
bool IsAniActive(VK50::TLuaTable* table);
void DelayedCommand(VK50::TString command, float delay);
bool RemoveDelayedCommand(VK50::TString command);
bool StartGlobalAction(VK50::TString name);
