/*
 * Resolves window names for game scripts. A name is split at its colon into a scene prefix and a
 * rest. The prefix is looked up at any depth below the game window, and the rest is searched below
 * that scene, or else below a root the caller gives.
 */
#include "game/base/GameWindowLookup.h"

#include "core/gui/TModalWindow.h"
#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "core/video/TVideoWindow.h"
#include "game/base/TGameBase.h"

using VK50::TString;
using VK50::TWindow;

TWindow* GetRootWindow() {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  return manager != nullptr ? manager->GetScreen() : nullptr;
}

TString TakeNamePrefix(TString& name) {
  const int colon = name.FindChar(':');
  // A result below 1 covers both no colon and a colon at index 0. Example: "Kitchen:Cup" gives
  // "Kitchen" and leaves "Cup", while ":Cup" gives the empty text and stays ":Cup".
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
  // A scene that is not found falls back to the root, with the prefix still stripped: "Attic:Cup"
  // with no Attic searches the root for "Cup".
  TWindow* searchRoot = scene != nullptr ? scene : root;
  if (searchRoot == nullptr) return nullptr;
  return TWindow::FindChild(searchRoot, rest, -1);
}

TWindow* FindBelowScreen(const TString& name) {
  VK50::TWindowManager* manager = VK50::TWindowManager::Get();
  TWindow* screen = manager != nullptr ? manager->GetScreen() : nullptr;
  return screen != nullptr ? TWindow::FindChild(screen, name, -1) : nullptr;
}

TWindow* FindBelowGame(const TString& name) {
  TGameBase* game = TGameBase::Get();
  return game != nullptr ? TWindow::FindChild(game, name, -1) : nullptr;
}

VK50::TVideoWindow* FindVideoWindow(TWindow* game, const TString& name) {
  TWindow* window = FindWindowInGame(game, name);
  // The type check runs before the cast, so a window of another type answers null.
  if (window == nullptr || !window->IsA(VK50::TypeIdentityOf(&VK50::VideoWindow))) return nullptr;
  return dynamic_cast<VK50::TVideoWindow*>(window);
}
