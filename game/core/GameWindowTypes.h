// The game's window types: the script type names the game's start registers,
// in order, with their creators. Main thread only.
#pragma once

#include "core/gui/TWindow.h"
#include "core/gui/TWindowScript.h"

struct TGameWindowType {
  const char* name;
  VK50::TWindowCreator creator;
};

// The 43 registrations in order; a repeated name replaces the earlier entry
// with the same creator.
inline constexpr int kGameWindowTypeCount = 43;
extern const TGameWindowType kGameWindowTypes[kGameWindowTypeCount];

// Registers every entry with the window manager, in order.
void RegisterGameWindowTypes();

// Creators of game windows whose identities the game core tests.
VK50::TWindow* Window3D();
VK50::TWindow* GameItem3D();
VK50::TWindow* Scene3D();
VK50::TWindow* Progress();
VK50::TWindow* GameJoinPieces();
VK50::TWindow* GameWheels();
