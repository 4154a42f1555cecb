/*
 * Typed lookups over game windows. Each one resolves a name with FindWindowInGame and then narrows
 * the result in one of two ways: through the class's own Cast, or, for classes known here only by
 * a creator, by testing the window against that creator's type identity. A missing window or a
 * failed test gives null.
 */
#include "game/session/GameTypeTests.h"

#include "core/video/TVideoWindow.h"
#include "game/ui/GameWidgets.h"
#include "game/base/GameWindowLookup.h"
#include "game/session/GameWindowTypes.h"
#include "game/base/TWindowRGBA.h"
#include "game/items/TGameItem.h"
#include "game/items/TGameItemEx.h"

using VK50::TString;
using VK50::TTypeIdentity;
using VK50::TWindow;

namespace {

// IsA is only reached when the lookup found a window. The test also passes for a window whose
// class derives from the one the identity names.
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
  // The identity test runs first, and the dynamic_cast then converts the TWindow to the text-edit
  // class; if either step fails, the answer is null.
  return dynamic_cast<TCustomTextEdit*>(FindOfType(game, name, VK50::TypeIdentityOf(&CustomTextEdit)));
}

TWindow* FindProgress(TWindow* game, const TString& name) {
  return FindOfType(game, name, VK50::TypeIdentityOf(&Progress));
}

TWindow* FindGameItem3D(TWindow* game, const TString& name) {
  return FindOfType(game, name, VK50::TypeIdentityOf(&GameItem3D));
}
