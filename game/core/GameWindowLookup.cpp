/*
 * Resolves window names against the game's tree. A name of the form "prefix:rest" searches for
 * rest at any depth below the window named prefix inside the game window. A name without a prefix
 * searches below the given root.
 */
#include "game/core/GameWindowLookup.h"

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "game/core/TGameBase.h"

using VK50::TString;
using VK50::TWindow;

TWindow* GetRootWindow() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  return manager != nullptr ? manager->GetScreen() : nullptr;
}

TString TakeNamePrefix(TString& name) {
  const int colon = name.FindChar(':');
  // A missing colon, or one at position 0, gives no prefix and leaves name unchanged; ":a" stays
  // ":a". "Scene1:Door" returns "Scene1" and leaves "Door".
  if (colon < 1) return TString();
  TString prefix = name.Substring(0, colon);
  name = name.Substring(colon + 1);
  return prefix;
}

TWindow* FindPrefixedWindow(TString& name) {
  const TString prefix = TakeNamePrefix(name);
  if (!prefix.HasText()) return nullptr;
  TGameBase* game = TGameBase::Get();
  if (game == nullptr) return nullptr;
  return TWindow::FindChild(game, prefix, -1);
}

TWindow* FindWindowInGame(TWindow* root, const TString& name) {
  TString rest = name;
  TWindow* scene = FindPrefixedWindow(rest);
  // When the prefix names no window, or there is no game, the search falls back to root. It still
  // uses the rest after the colon, so "Nope:Door" looks for "Door" below root.
  TWindow* searchRoot = scene != nullptr ? scene : root;
  if (searchRoot == nullptr) return nullptr;
  return TWindow::FindChild(searchRoot, rest, -1);
}
