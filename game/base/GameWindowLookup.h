// Game window names: a window name, optionally with a scene prefix (the scene
// window's name, a colon, the item's name). A colon at index 0, or none,
// means no prefix. Main thread only.
#pragma once

#include "core/foundation/TString.h"

namespace VK50 {
class TVideoWindow;
class TWindow;
}  // namespace VK50

// The window manager's root window, or null without a window manager.
VK50::TWindow* GetRootWindow();

// The prefix; the name keeps the rest. Without a prefix: the empty text, and
// the name is unchanged.
VK50::TString TakeNamePrefix(VK50::TString& name);

// The window named by the prefix, at any depth below the game window; the
// name keeps the part after the colon. Null without a prefix, without a game
// window or when no such window exists.
VK50::TWindow* FindPrefixedWindow(VK50::TString& name);

// The window of that name at any depth below the prefix's scene window when
// the name has a prefix and the scene exists, else below the root; null when
// none.
VK50::TWindow* FindWindowInGame(VK50::TWindow* root, const VK50::TString& name);

// The window of a name at any depth below the screen window, or below the
// game window; null without either.
VK50::TWindow* FindBelowScreen(const VK50::TString& name);
VK50::TWindow* FindBelowGame(const VK50::TString& name);

// The movie window of that name (FindWindowInGame below game), or null.
VK50::TVideoWindow* FindVideoWindow(VK50::TWindow* game, const VK50::TString& name);
