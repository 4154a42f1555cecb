/*
 * Implements the visit steps of the game's window spiders. Each recurses through VisitChildren
 * itself, choosing the order with the second argument and whether a window is handled before or
 * after its children.
 */
#include "game/items/GameSpiders.h"

#include "core/gui/TWindow.h"
#include "core/gui/TWindowManager.h"
#include "game/base/TGameBase.h"
#include "game/items/TGameItem.h"

using VK50::TString;
using VK50::TWindow;

bool SetItemStateSpider::Visit(TWindow* window) {
  // Children come first, so a matching child changes before its matching parent.
  window->VisitChildren(*this, false);
  if (!(window->GetName() == mName)) return true;
  if (TWindowRGBA* item = TWindowRGBA::Cast(window)) item->ApplyItemStateBits(mBits, mMode);
  return true;
}

bool CheckOverlapItemSpider::Visit(TWindow* window) {
  if (!window->IsShown()) return true;
  // Children are searched before the window itself, so a child item is tried before its parent.
  window->VisitChildren(*this, true);
  // Once an item took the drop, every level answers false on the way up.
  if (mFound != nullptr) return false;
  // The walk ends at the layer, once its children were searched.
  if (window->GetName() == TString("WindowLayer")) return false;
  TGameItem* item = TGameItem::Cast(window);
  if (item == nullptr || window == mHeld) return true;
  const VK50::TRect screen = window->GetScreenRect();
  // Full-screen items never take a drop.
  if (screen.right - screen.left == 1024 && screen.bottom - screen.top == 768) return true;
  if (!VK50::TRect::Intersects(mRect, screen) || !item->HasState(itAvailable) || !item->HasState(itTrigger)) {
    return true;
  }
  // Each overlapping trigger item runs its click, even one that does not take the held item.
  item->RunOnClick();
  if (mGame != nullptr && mGame->TryUseCapturedItem(item)) {
    mFound = item;
    return false;
  }
  // The in-use table is called for each further item until one call answers true.
  if (!mInUseTable && mGame != nullptr) mInUseTable = mGame->CallItemInUseTable(item);
  return true;
}

bool GetEnabledChildSpider::Visit(TWindow* window) {
  if (!window->IsShown()) return true;
  // An equal depth replaces the earlier best, so the last match met wins. A matched window is not
  // searched below.
  if ((mBest == nullptr || mDepth >= mBestDepth) && window->GetName() == mName) {
    mBest = window;
    mBestDepth = mDepth;
    return true;
  }
  // A child spider one level deeper carries the current best, and the result is taken when it
  // found a new window at least as deep.
  GetEnabledChildSpider deeper(mBackToFront, mName, mDepth + 1, mBest, mBestDepth);
  window->VisitChildren(deeper, mBackToFront);
  if (deeper.mBest != mBest && deeper.mBestDepth >= mBestDepth) {
    mBest = deeper.mBest;
    mBestDepth = deeper.mBestDepth;
  }
  return true;
}

bool LoadChildImagesSpider::Visit(TWindow* window) {
  TGameItem* item = TGameItem::Cast(window);
  // A window that is not a game item ends the descent, so game items below it are not loaded.
  if (item == nullptr) return true;
  item->LoadImage();
  window->VisitChildren(*this, false);
  return true;
}

bool DestroyWindowSpider::Visit(TWindow* window) {
  // The subtree goes first, so each window is detached only after its children were.
  window->VisitChildren(*this, false);
  if (TWindow* parent = window->GetParent()) parent->RemoveChild(window);
  if (mManager != nullptr) mManager->SafeDestroyWindow(window);
  return true;
}
