// The game's window types: the script type names the game's start registers,
// in order, with their creators, then the types a library above the game
// added (the developer tools). Main thread only.
#pragma once

#include <vector>

#include "core/gui/TWindow.h"
#include "core/gui/TWindowScript.h"

struct TGameWindowType {
  const char* name;
  VK50::TWindowCreator creator;
};

// The game's 40 registrations in order; a repeated name replaces the earlier
// entry with the same creator.
inline constexpr int kGameWindowTypeCount = 40;
extern const TGameWindowType kGameWindowTypes[kGameWindowTypeCount];

// A type registered after the game's own; adding a name again replaces its
// creator. Process-wide, for the process's life.
void AddGameWindowType(const char* name, VK50::TWindowCreator creator);
const std::vector<TGameWindowType>& GetAddedGameWindowTypes();

// Registers every entry with the window manager, in order, then the added
// types in the order they were added.
void RegisterGameWindowTypes();

// Creators of game windows whose identities the game core tests.
VK50::TWindow* Window3D();
VK50::TWindow* GameItem3D();
VK50::TWindow* Scene3D();
VK50::TWindow* Progress();
VK50::TWindow* GameJoinPieces();
VK50::TWindow* GameWheels();
