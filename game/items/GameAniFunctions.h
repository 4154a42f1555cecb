// The game's animation functions for Lua: start, stop and query animation
// commands (TAni.h) by a predicate table, start the commands of one window
// by name, queue delayed Lua texts, run actions, and the quake made of
// delayed commands.
//
// Lists: a window's scene list is the list of the image window or
// hidden-object scene that holds it (GetSceneAniList); the active and the
// main scene lists come from the frame hooks (GameFrameHooks.h); the global
// list is the frame task's. A table's "owner" picks one: 0 the scene list of
// its "target" (game lookup), 1 the active scene, 2 the main scene, 3 the
// global list.
//
// The slot rule of the window starters: the first command of the scene list
// that targets the window is the window's slot. "Refuse" keeps a running
// one (the starter answers false) and replaces a finished one; "replace"
// replaces it whatever its state. A replaced command, and every command a
// function takes out of a list, is deleted by the list: at once, or at the
// end of the running pass when the list is being processed, so a command's
// own Lua may replace or remove it (TAniList::Discard).
//
// Attached items: a starter on a game item applies itself, with the
// arguments its row states, to each name of the item's "attach" list.
//
// Without a window, a list or a known kind a function answers false (or does
// nothing); nothing is logged. Main thread only.
#pragma once

#include "core/foundation/TString.h"
#include "game/items/ItemLookups.h"

namespace VK50 {
class TLuaFunction;
class TLuaTable;
class TWindow;
}  // namespace VK50

class TAniList;

// The frame task's list, or null without a game.
TAniList* GetGlobalAniList();
// The list a predicate table's "owner" selects, or null.
TAniList* GetOwnerAniList(VK50::TLuaTable* table);
// The active scene's list, else the main scene's, else null.
TAniList* GetActionAniList();

bool StopAniIn(TAniList* list, VK50::TLuaTable* table);
bool RemoveAniIn(TAniList* list, VK50::TLuaTable* table);
// The first matching command decides: it exists and is not finished.
bool IsAniActiveIn(TAniList* list, VK50::TLuaTable* table);

// A function command on the window, called every step with the function
// (which it takes), appended to the window's scene list; false (the
// function deleted) without a window or a list.
bool StartAniFunc(VK50::TWindow* window, VK50::TLuaFunction* function);

namespace AniApi {

bool StartAni(VK50::TLuaTable* table);
bool StopAni(VK50::TLuaTable* table);
bool RemoveAni(VK50::TLuaTable* table);
bool IsAniActive(VK50::TLuaTable* table);

bool StartAniMove(const TItemRef& item, float dx, float dy, float time);
bool StartAniAccMove(const TItemRef& item, float dx, float dy, float time, float acc);
void StartAniMoveTo(const TItemRef& item, float x, float y, float time);
void StartAniAccMoveTo(const TItemRef& item, float x, float y, float time, float acc);
bool StartAniRotate(const TItemRef& item, float degrees, float time);
bool StartAniAccRotate(const TItemRef& item, float degrees, float time);
bool StartAniZoom(const TItemRef& item, float zoom, float time);
bool StartAniZoomAcc(const TItemRef& item, float zoom, float time, float acc);
bool StartAniZoomFrom(const TItemRef& item, float from, float to, float time);
// Note the order: acc before time.
bool StartAniZoomFromAcc(const TItemRef& item, float from, float to, float acc, float time);
bool StartAniShake(const TItemRef& item, float rx, float ry, float speed);
bool StartAniPathMove(const TItemRef& item, VK50::TLuaTable* path);
bool StartAniFunction(const TItemRef& item, VK50::TString function);
bool StopAniFunction(const TItemRef& item);
void StopAniTransform(const TItemRef& item);
bool IsItemAniTransform(const TItemRef& item);
void StartAniAlpha(const TItemRef& item, float alpha, float time);
bool StartAniSize(const TItemRef& item, float scale, float time);
bool StartAniItemFound(const TItemRef& item, float time);
void StartAniColor(const TItemRef& item, float time, VK50::TLuaTable* colours);

// The quake: delayed commands in the main scene list that zoom the item a
// little, shake it, put it back and hide it (see the .cpp).
bool StartAniQuake(VK50::TString name, float amplitude, float rate, float time);
void StartAniQuakeMove(VK50::TString name, float cx, float cy, float amplitude, float rate, float t, float total);

void DelayedCommand(float time, VK50::TString command);
// Calls the game's hook of that name after the time, when the game defines
// it (not a script binding).
void DelayedHookCall(float time, const char* hook);
bool RemoveDelayedCommand(VK50::TString command);
void SceneDelayedCommand(float time, VK50::TString command);
bool RemoveSceneDelayedCommand(VK50::TString command);
bool StartAction(VK50::TString name);
bool StartGlobalAction(VK50::TString name);
bool StopAction(VK50::TString name);

}  // namespace AniApi
