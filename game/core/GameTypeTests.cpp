/*
 * Finds named game windows and returns them only when they are of the asked class. Every lookup
 * goes through FindWindowInGame, so a "scene:name" prefix narrows the search. An unknown name, or
 * a window of another type, gives null.
 */
#include "game/core/GameTypeTests.h"

#include "core/video/TVideoWindow.h"
#include "game/ui/GameWidgets.h"
#include "game/core/GameWindowLookup.h"
#include "game/core/GameWindowTypes.h"
#include "game/core/TWindowRGBA.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

using VK50::TString;
using VK50::TTypeIdentity;
using VK50::TWindow;

namespace {

// A typed lookup for classes reached by identity rather than by a Cast. IsA also answers true for
// classes that derive from the identity's class, so those pass too.
TWindow* FindOfType(TWindow* game, const TString& name, TTypeIdentity identity) {
  TWindow* window = FindWindowInGame(game, name);
  return window != nullptr && window->IsA(identity) ? window : nullptr;
}

}  // namespace

TGameItem* FindGameItem(TWindow* game, const TString& name) { return TGameItem::Cast(FindWindowInGame(game, name)); }

TWindowRGBA* FindWindowRGBA(TWindow* game, const TString& name) {
  return TWindowRGBA::Cast(FindWindowInGame(game, name));
}

TGameItemEx* FindGameItemEx(TWindow* game, const TString& name) {
  return TGameItemEx::Cast(FindWindowInGame(game, name));
}

TCustomTextEdit* FindCustomTextEdit(TWindow* game, const TString& name) {
  // The dynamic_cast after the identity test gives null when IsA matches but the object is not a
  // TCustomTextEdit.
  return dynamic_cast<TCustomTextEdit*>(FindOfType(game, name, VK50::TypeIdentityOf(&CustomTextEdit)));
}

// Only the identity is tested; the caller gets a plain window pointer.
TWindow* FindProgress(TWindow* game, const TString& name) {
  return FindOfType(game, name, VK50::TypeIdentityOf(&Progress));
}

VK50::TVideoWindow* FindVideoWindow(TWindow* game, const TString& name) {
  return dynamic_cast<VK50::TVideoWindow*>(FindOfType(game, name, VK50::TypeIdentityOf(&VK50::VideoWindow)));
}

TWindow* FindGameItem3D(TWindow* game, const TString& name) {
  return FindOfType(game, name, VK50::TypeIdentityOf(&GameItem3D));
}
