/*
 * Resolves an item name to a search root and the nearest window of that name below it, by lookup
 * kind.
 */
#include "game/items/ItemLookups.h"

#include "core/gui/TWindow.h"
#include "game/base/GameWindowLookup.h"
#include "game/base/TGameBase.h"
#include "game/base/TImageWindow.h"

using VK50::TString;
using VK50::TWindow;

TImageWindow* TItemRef::GetScene() const { return TImageWindow::Cast(root); }

TItemRef LookUpItem(TItemLookup lookup, const TString& name) {
  TItemRef item;
  item.name = name;
  TWindow* game = TGameBase::Get();
  switch (lookup) {
    case kGameLookup:
    case kSceneOrGameRoot: {
      // item.name is passed here because for these kinds the name is searched without its scene
      // prefix.
      TWindow* scene = FindPrefixedWindow(item.name);
      item.root = scene != nullptr ? scene : game;
      break;
    }
    case kScreenLookup:
      item.root = GetRootWindow();
      break;
    case kSceneOrScreenRoot: {
      TWindow* scene = FindPrefixedWindow(item.name);
      item.root = scene != nullptr ? scene : GetRootWindow();
      break;
    }
    case kGameWindowLookup:
      item.root = game;
      break;
  }
  // A null root, as when there is no game, leaves window null; -1 searches at any depth.
  if (item.root != nullptr) item.window = TWindow::FindChild(item.root, item.name, -1);
  return item;
}
