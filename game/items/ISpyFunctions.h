// The hidden-object scene's global Lua functions, reaching a scene by its
// window name: the script texts (trigger, world item, item text, icon), the
// local item, the HUD redraw, the found count and the skip, and the constant
// "MaxISpyItemsCount". A name that is not a hidden-object scene makes a
// setter do nothing and a getter answer "" or 0. Main thread only.
#pragma once

#include <lua.hpp>

#include "core/foundation/TString.h"

// Installs the functions as globals of the state (the GUI script's).
void RegisterISpyFunctions(lua_State* state);

void SetISpyTrigger(VK50::TString scene, VK50::TString trigger);
void SetISpyWorldItem(VK50::TString scene, VK50::TString worldItem, VK50::TString itemText);
void SetISpyIcon(VK50::TString scene, VK50::TString icon);
void SetISpyList(VK50::TString scene);
VK50::TString GetISpyTrigger(VK50::TString scene);
VK50::TString GetISpyWorldItem(VK50::TString scene);
VK50::TString GetISpyLocalItem(VK50::TString scene);
VK50::TString GetISpyItemText(VK50::TString scene);
// The icon text; else the HUD image of the local item; else "image".
VK50::TString GetISpyIcon(VK50::TString scene);
int GetFoundISpyItemsCount(VK50::TString scene);
void SkipISpy(VK50::TString scene);
