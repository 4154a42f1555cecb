// The hidden-object scene's calls into parts of the game that do not have
// their final form yet, each the least that lets the scene's steps run in
// order:
// - the debug overlay's line (TDebugWindow::AddLine): recorded through the
//   item seams as "TDebugWindow::AddLine(text)";
// - the item functions the scene calls directly: the display text of a list
//   item ("GetItemString": the string table's text of the item's name, the
//   name itself without a table), the fade of a HUD slot ("DisappearItem":
//   the fade-out visitor over the game window, or the scene without a game)
//   and the HUD image of the local item ("GetItemHudImage").
// Main thread only.
#pragma once

#include "core/foundation/TString.h"

namespace VK50 {
class TWindow;
}

void AddISpyDebugLine(const VK50::TString& text);
VK50::TString GetISpyItemString(const VK50::TString& name, const VK50::TString& prefix);
void DisappearISpyItem(VK50::TWindow* scene, const VK50::TString& name, float seconds);
VK50::TString GetISpyItemHudImage(const VK50::TString& name);
