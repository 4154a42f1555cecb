// The hidden-object scene's call into a part of the game that does not have
// its final form yet: the debug overlay's line (TDebugWindow::AddLine),
// recorded through the item seams as "TDebugWindow::AddLine(text)". Main
// thread only.
#pragma once

#include "core/foundation/TString.h"

void AddISpyDebugLine(const VK50::TString& text);
