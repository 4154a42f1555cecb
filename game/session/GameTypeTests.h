// Typed lookups of game windows: each finds the window of a name below the
// game (FindWindowInGame) and answers it only when it is of the class named,
// derived classes included; otherwise null. Main thread only.
#pragma once

#include "core/foundation/TString.h"
#include "game/base/GameWindowLookup.h"

namespace VK50 {
class TWindow;
}  // namespace VK50

class TCustomTextEdit;
class TGameItem;
class TGameItemEx;
class TWindowRGBA;

TGameItem* FindGameItem(VK50::TWindow* game, const VK50::TString& name);
TWindowRGBA* FindWindowRGBA(VK50::TWindow* game, const VK50::TString& name);
TGameItemEx* FindGameItemEx(VK50::TWindow* game, const VK50::TString& name);
TCustomTextEdit* FindCustomTextEdit(VK50::TWindow* game, const VK50::TString& name);
// The progress bar and the 3D game item are still windows of their identity
// only.
VK50::TWindow* FindProgress(VK50::TWindow* game, const VK50::TString& name);
VK50::TWindow* FindGameItem3D(VK50::TWindow* game, const VK50::TString& name);
